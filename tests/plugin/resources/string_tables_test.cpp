// The thirteen string tables as the host-facing code reads them: straight from
// the resources of the built Tarvex.dll, identifier = language code * 1000 + n.
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr std::array<unsigned, 13> kLanguages = {1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57};

// Every table holds these n and no other; 12 is left out on purpose.
constexpr std::array<unsigned, 42> kStrings = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 20, 21, 22,  23,  24,  25,  57,  58,
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 80, 81, 82, 83, 124, 130, 131, 132, 133, 134};

// Items of the host's ";"-separated value description: exactly these end with ";".
const std::set<unsigned> kSeparatedItems = {0, 20, 21, 22, 23, 24, 25, 59, 60};

// Button captions carry one accelerator marker; no other text has one.
const std::set<unsigned> kCaptionsWithAccelerator = {2, 3, 4, 5, 6, 7, 9, 10};

// Destruction texts sit between a component name and a number.
const std::set<unsigned> kEnclosedInBlanks = {124, 130, 131, 132};

class StringTables : public ::testing::Test {
  protected:
    // The resource text itself: with a zero capacity LoadStringW hands back a
    // pointer into the resource and its exact length, blanks included.
    std::optional<std::wstring> text(unsigned id) const {
        const wchar_t* resource = nullptr;
        int length = LoadStringW(plugin_.module(), id, reinterpret_cast<LPWSTR>(&resource), 0);
        if (length <= 0 || resource == nullptr) {
            return std::nullopt;
        }
        return std::wstring(resource, static_cast<std::size_t>(length));
    }

    std::wstring present(unsigned code, unsigned n) const {
        auto t = text(code * 1000 + n);
        return t.value_or(L"");
    }

    testing_support::Library plugin_{L"Tarvex.dll"};
};

TEST_F(StringTables, EveryLanguageHoldsEveryStringButTwelve) {
    for (unsigned code : kLanguages) {
        for (unsigned n : kStrings) {
            auto t = text(code * 1000 + n);
            EXPECT_TRUE(t.has_value() && !t->empty()) << "missing " << code * 1000 + n;
        }
        EXPECT_FALSE(text(code * 1000 + 12).has_value()) << code;
    }
}

TEST_F(StringTables, SeparatorsMatchTheValueDescription) {
    for (unsigned code : kLanguages) {
        for (unsigned n : kStrings) {
            std::wstring t = present(code, n);
            bool separated = !t.empty() && t.back() == L';';
            EXPECT_EQ(separated, kSeparatedItems.count(n) == 1) << code * 1000 + n;
        }
    }
}

TEST_F(StringTables, BlanksAroundTheDestructionTexts) {
    for (unsigned code : kLanguages) {
        for (unsigned n : kEnclosedInBlanks) {
            std::wstring t = present(code, n);
            ASSERT_GE(t.size(), 2u) << code * 1000 + n;
            EXPECT_EQ(t.front(), L' ') << code * 1000 + n;
            EXPECT_EQ(t.back(), L' ') << code * 1000 + n;
        }
        std::wstring prefix = present(code, 134);
        ASSERT_FALSE(prefix.empty()) << code * 1000 + 134;
        EXPECT_EQ(prefix.back(), L' ') << code * 1000 + 134;
    }
}

TEST_F(StringTables, UnitsOfTheDestructionTextsStay) {
    const std::array<std::pair<unsigned, const wchar_t*>, 4> units = {
        {{124, L"(V)"}, {130, L"(P)"}, {131, L"(I)"}, {132, L"(Tp)"}}};
    for (unsigned code : kLanguages) {
        for (auto [n, unit] : units) {
            EXPECT_NE(present(code, n).find(unit), std::wstring::npos) << code * 1000 + n;
        }
    }
}

TEST_F(StringTables, OneAcceleratorPerButtonCaption) {
    for (unsigned code : kLanguages) {
        for (unsigned n : kStrings) {
            std::wstring t = present(code, n);
            auto markers = std::count(t.begin(), t.end(), L'&');
            EXPECT_EQ(markers, kCaptionsWithAccelerator.count(n) == 1 ? 1 : 0) << code * 1000 + n;
        }
        EXPECT_EQ(present(code, 5).rfind(L"->", 0), 0u) << code * 1000 + 5;
    }
}

TEST_F(StringTables, GroupKeyIsTheSameInEveryLanguage) {
    for (unsigned code : kLanguages) {
        EXPECT_EQ(present(code, 0), L"PMOS;") << code;
    }
}

TEST_F(StringTables, TextsSurviveTheirEncoding) {
    const std::array<std::pair<unsigned, const wchar_t*>, 14> samples = {{
        {9004, L"I&nitialize"},
        {9005, L"->&Data"},
        {9060, L"Lead info;"},
        {9124, L" was destroyed (V) "},
        {9132, L" was destroyed (Tp) "},
        {9134, L"MOS "},
        {12004, L"&R\u00e9initialiser"},
        {12011, L"Temp\u00e9rature"},
        {12062, L"S\u00e9lectionner un fichier Transistors DBMos"},
        {12124, L" a \u00e9t\u00e9 d\u00e9truit (V) "},
        {12134, L"Le MOS "},
        {4011, L"\u6e29\u5ea6"},
        {25001, L"\u041a\u043e\u043c\u043f\u043e\u043d\u0435\u043d\u0442"},
        {17134, L"MOS "},
    }};
    for (auto [id, expected] : samples) {
        EXPECT_EQ(text(id).value_or(L"<absent>"), expected) << id;
    }
}

} // namespace
