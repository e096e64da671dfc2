// GetValCompo and CtlValCompo: the description of the six data fields in two
// languages and its cut, and the correction of entered values.
#include "placed_fixture.h"

using namespace placed_test;

namespace {

class ValueText : public PlacedPlugin {
  protected:
    std::wstring description(int capacity, std::uint16_t lang) {
        GuardedText buffer(capacity, L'\x7F');
        get<GetValCompoFn>("GetValCompo")(buffer.data(), capacity, 0, lang);
        std::wstring text = buffer.text();
        // Without a zero in the buffer the text runs to the full capacity, so a shorter length
        // proves that the terminator was written in bounds.
        EXPECT_LT(static_cast<int>(text.size()), capacity) << "no terminating zero";
        return text;
    }
    // The buffer is both input and output: CtlValCompo corrects the text in place, and the result
    // may be longer than the input.
    std::wstring corrected(const std::wstring& input, int capacity = 64) {
        GuardedText buffer(capacity, L'\x7F');
        // copy writes at most capacity characters and adds no terminator.
        input.copy(buffer.data(), static_cast<std::size_t>(capacity));
        // An input that fills the buffer gets no zero at all, which is how a test passes
        // unterminated text.
        if (static_cast<int>(input.size()) < capacity) {
            buffer.data()[input.size()] = L'\0';
        }
        get<CtlValCompoFn>("CtlValCompo")(buffer.data(), capacity, 0, 9, 0, 0, 0);
        std::wstring text = buffer.text();
        EXPECT_LT(static_cast<int>(text.size()), capacity) << "no terminating zero";
        return text;
    }
};

// Six fields of three items, each item closed by ";". What follows "st" and "ft" here, DGSB and 0,
// is also what CtlValCompo falls back to for a wrong entry.
const std::wstring kEnglish = L"Pins;stDGSB;Lead info;"
                              L"Vx tolerance;ft0;%;Vt tolerance;ft0;%;Cox tolerance;ft0;%;"
                              L"l tolerance;ft0;%;L2 tolerance;ft0;%;";
const std::wstring kFrench = L"Brochages;stDGSB;Broches;"
                             L"Tolérance Vx;ft0;%;Tolérance Vt;ft0;%;Tolérance Cox;ft0;%;"
                             L"Tolérance l;ft0;%;Tolérance L2;ft0;%;";

TEST_F(ValueText, DescriptionInEnglishAndFrench) {
    const std::pair<std::uint16_t, std::wstring> cases[] = {
        {9, kEnglish}, {12, kFrench}, {3, kEnglish} /* unknown code: English */};
    for (const auto& [lang, expected] : cases) {
        EXPECT_EQ(description(300, lang), expected) << "language " << lang;
    }
    EXPECT_TRUE(host.texts().empty());
    EXPECT_EQ(db->log(), L"");
}

TEST_F(ValueText, DescriptionIsCutAtTheCapacity) {
    // A capacity of n gives the first n - 1 characters, even in the middle of a word: 20 gives the
    // 19 of "Pins;stDGSB;Lead in". A capacity equal to the text's length loses the last ";", and
    // one more holds it all.
    const std::pair<int, std::wstring> cases[] = {
        {1, L""},
        {4, L"Pin"},
        {6, L"Pins;"},
        {13, L"Pins;stDGSB;"},
        {20, L"Pins;stDGSB;Lead in"},
        {static_cast<int>(kEnglish.size()), kEnglish.substr(0, kEnglish.size() - 1)},
        {static_cast<int>(kEnglish.size()) + 1, kEnglish},
    };
    for (const auto& [capacity, expected] : cases) {
        EXPECT_EQ(description(capacity, 9), expected) << "capacity " << capacity;
    }
    EXPECT_EQ(description(11, 12), L"Brochages;");
}

// An item counts only once a ";" closes it. In "gdbs;7;8" the 8 is open and becomes 0, and "tail"
// after the fifth number is dropped, while closed items beyond the fifth stay.
TEST_F(ValueText, EnteredValuesAreCorrected) {
    // The pin order must use each of D, G, S and B once, in any order or case; otherwise it
    // becomes DGSB. A number must be plain digits from 0 to 100; otherwise it becomes 0. A sign,
    // space, point or exponent is refused, but "05" is kept as typed.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"DGSB;5;0;10;0;0;", L"DGSB;5;0;10;0;0;"},
        {L"gdbs;1;2;3;4;5;", L"gdbs;1;2;3;4;5;"},  // case is kept
        {L"sBdG;0;0;0;0;0;", L"sBdG;0;0;0;0;0;"},  // any order, mixed case
        {L"DGS;1;2;3;4;5;", L"DGSB;1;2;3;4;5;"},   // three letters
        {L"DGSD;1;2;3;4;5;", L"DGSB;1;2;3;4;5;"},  // a repeated letter
        {L"dgsD;1;2;3;4;5;", L"DGSB;1;2;3;4;5;"},  // repeated, case ignored
        {L"DGSBB;1;2;3;4;5;", L"DGSB;1;2;3;4;5;"}, // five letters
        {L"DGSX;1;2;3;4;5;", L"DGSB;1;2;3;4;5;"},  // another letter
        {L";1;2;3;4;5;", L"DGSB;1;2;3;4;5;"},      // empty
        {L"DGSB;100;0;0;0;0;", L"DGSB;100;0;0;0;0;"},
        {L"DGSB;101;-1;5.5;;x;", L"DGSB;0;0;0;0;0;"},
        {L"DGSB; 5;+5;05;1e1;99;", L"DGSB;0;0;05;0;99;"},
        {L"DGSB;1;2;3;4;5;tail", L"DGSB;1;2;3;4;5;"},         // after the last ";"
        {L"DGSB;1;2;3;4;5;7;abc;", L"DGSB;1;2;3;4;5;7;abc;"}, // items beyond 5 kept
        {L"DGSB;1;2;3;4;5;;", L"DGSB;1;2;3;4;5;;"},
        {L"DGSB;5;", L"DGSB;5;0;0;0;0;"}, // a short text takes the defaults
        {L"gdbs;7;8", L"gdbs;7;0;0;0;0;"},
        {L"DGSB", L"DGSB;0;0;0;0;0;"}, // no ";": no item at all
        {L"", L"DGSB;0;0;0;0;0;"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(corrected(input), expected) << "input " << testing::PrintToString(input);
    }
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(ValueText, CorrectedTextIsCutAtTheCapacity) {
    // The missing numbers are filled in first and the result is cut after that: "DGSB;0;0;0;0;0;"
    // keeps its first seven characters.
    EXPECT_EQ(corrected(L"DGSB;", 8), L"DGSB;0;");
    EXPECT_EQ(corrected(L"DGSB;", 1), L"");
}

TEST_F(ValueText, InputWithoutZeroIsReadUpToCapacityLessOne) {
    // Eleven characters fill the buffer to the guard page: the last one is
    // not part of the input.
    EXPECT_EQ(corrected(L"gdbs;100;7;", 11), L"gdbs;100;0");
    // The last ";" is not read, so the 3 is left open and becomes 0. The full result
    // "DGSB;1;2;0;0;0;" is then cut to ten characters.
    EXPECT_EQ(corrected(L"DGSB;1;2;3;", 11), L"DGSB;1;2;0");
}

TEST_F(ValueText, NoBufferIsReported) {
    GuardedText buffer(4, L'x');
    // A real buffer with capacity 0 and a null buffer with capacity 10 are both refused under the
    // same error number; the text shows the capacity passed in.
    get<CtlValCompoFn>("CtlValCompo")(buffer.data(), 0, 0, 9, 0, 0, 0);
    get<GetValCompoFn>("GetValCompo")(nullptr, 10, 0, 9);
    EXPECT_EQ(buffer.text(), L"xxxx");
    EXPECT_EQ(host.texts(),
              (std::vector<std::wstring>{
                  L"0101;Tarvex.dll; CtlValCompo: text buffer capacity 0, error = 102",
                  L"0101;Tarvex.dll; GetValCompo: text buffer capacity 10, error = 102"}));
}

} // namespace
