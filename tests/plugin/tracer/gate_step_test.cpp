// The gate-step field: the default step's pattern in either separator, the
// text laid into the mask, reading it in any locale, and typing into a real
// edit control under the mask.
#include "tracer/gate_step.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace tarvex::tracer;

TEST(GateStep, DefaultStepPattern) {
    struct Case {
        long double value;
        wchar_t separator;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0.95L, L'.', L"9.5000e-1"},    {0.95L, L',', L"9,5000e-1"},
        {1, L'.', L"1.0000e+0"},        {12345.678L, L'.', L"1.2346e+4"},
        {0, L'.', L"0.0000e+0"},        {-0.0L, L',', L"0,0000e+0"},
        {9.99996L, L'.', L"1.0000e+1"}, {2.5e-12L, L'.', L"2.5000e-12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatGateStep(c.value, c.separator), c.text);
    }
}

TEST(GateStep, TextsLaidIntoTheMask) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        const wchar_t* masked;
    };
    const Case cases[] = {
        {L"9.5000e-1", L'.', L"9.5000e-1"},
        {L"9.5000e-1", L',', L"9,5000e-1"}, // the field shows its own separator
        {L"", L'.', L" .    e  "},
        {L" ,    e  ", L',', L" ,    e  "},
        {L"2.5000e-12", L'.', L"2.5000e-12"}, // kept: a mask would change the value
        {L"-1,0000e+0", L'.', L"-1.0000e+0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskedGateStep(c.text, c.separator), c.masked) << c.text;
    }
}

TEST(GateStep, ReadsEitherSeparatorAndBlankPositions) {
    struct Case {
        const wchar_t* text;
        long double value;
    };
    const Case cases[] = {
        {L"9.5000e-1", 0.95L}, {L"9,5000e-1", 0.95L},   {L" ,    e  ", 0},
        {L"2,5   e+ ", 2.5L},  {L"1.2   e-3", 1.2e-3L},
    };
    for (const Case& c : cases) {
        auto v = readGateStep(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    for (const wchar_t* bad : {L"", L"x", L"1.0e+0x", L"1e99999"}) {
        EXPECT_FALSE(readGateStep(bad).has_value()) << bad;
    }
}

TEST(GateStep, TypingFollowsTheMask) {
    HWND edit = CreateWindowExW(0, L"EDIT", L" .    e  ", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 80, 20,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    applyGateStepMask(edit);
    auto text = [&] {
        wchar_t t[32] = L"";
        GetWindowTextW(edit, t, 32);
        return std::wstring(t);
    };
    auto type = [&](const wchar_t* keys) {
        for (const wchar_t* k = keys; *k != L'\0'; ++k) {
            SendMessageW(edit, WM_CHAR, *k, 0);
        }
    };
    SendMessageW(edit, EM_SETSEL, 0, 0);
    type(L"12x,3e-4");
    // Letters are refused, the separator and "e" step over their literals.
    EXPECT_EQ(text(), L"1.23  e-4");
    type(L"\b\b");
    EXPECT_EQ(text(), L"1.23  e  ");
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(text(), L" .23  e  ");
    DestroyWindow(edit);
}

} // namespace
