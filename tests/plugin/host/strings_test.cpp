// LoadLangStr over the library's string tables, linked directly so that
// LangCode can be seen.
#include "host/plugin_state.h"
#include "host/strings.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// LoadLangStr runs inside the test program here, so its state must be pointed at the loaded
// library before any text is read. TearDown clears the handle while plugin_ still exists; the
// state outlives each fixture and would otherwise keep a stale module.
class LangStr : public ::testing::Test {
  protected:
    void SetUp() override { tarvex::state().module = plugin_.module(); }
    void TearDown() override { tarvex::state().module = nullptr; }
    testing_support::Library plugin_{L"Tarvex.dll"};
};

TEST_F(LangStr, AnUnknownCodeBecomesEnglishAndStays) {
    // The fallback is written back into the state: after the call langCode holds 9, not 3.
    tarvex::state().langCode = 3;
    EXPECT_EQ(tarvex::LoadLangStr(80), L"N channel MOSFET");
    EXPECT_EQ(tarvex::state().langCode, 9);
}

TEST_F(LangStr, FrenchTextsKeepTheirAccentsAndBlanks) {
    tarvex::state().langCode = 12;
    EXPECT_EQ(tarvex::LoadLangStr(4), L"&R\u00e9initialiser");
    // The blanks at both ends belong to the text, so a loader that trims would fail here.
    EXPECT_EQ(tarvex::LoadLangStr(124), L" a \u00e9t\u00e9 d\u00e9truit (V) ");
    EXPECT_EQ(tarvex::LoadLangStr(134), L"Le MOS ");
    EXPECT_EQ(tarvex::state().langCode, 12);
}

TEST_F(LangStr, EnglishTextsKeepTheirSeparatorsAndBlanks) {
    tarvex::state().langCode = 9;
    EXPECT_EQ(tarvex::LoadLangStr(0), L"PMOS;");
    EXPECT_EQ(tarvex::LoadLangStr(20), L"Vx tolerance;");
    EXPECT_EQ(tarvex::LoadLangStr(132), L" was destroyed (Tp) ");
    EXPECT_EQ(tarvex::LoadLangStr(134), L"MOS ");
}

TEST_F(LangStr, TwelveIsEmptyInEveryLanguage) {
    // Checking that the code is unchanged separates a language's own empty text from a fallback to
    // English, which would also give an empty text but leave 9 behind.
    for (std::uint16_t code : {1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57}) {
        tarvex::state().langCode = code;
        EXPECT_EQ(tarvex::LoadLangStr(12), L"") << code;
        EXPECT_EQ(tarvex::state().langCode, code);
    }
}

} // namespace
