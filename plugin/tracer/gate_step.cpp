/*
 * Turns a plain edit control into an overwrite mask and converts its text to and from a number.
 * The subclass procedure takes over typing, deleting and pasting: each handler lays the field's
 * text into the nine positions, changes that copy and writes it back with a new caret, so the
 * control itself holds all state between messages. Mask positions and caret offsets are the same
 * numbers, so the copy must keep its full length while it is edited. Formatting and reading work
 * on strings alone and need no window.
 */
#include "tracer/gate_step.h"

#include "editor/number_pattern.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace tarvex::tracer {

namespace {

enum class Slot { Digit, DigitOrSign, Separator, Exponent };

// Indexed by character offset in the field: offsets 1 and 6 hold the literals, offset 7 takes a
// digit or a sign, the others a digit.
constexpr Slot kMask[kGateStepPositions] = {Slot::Digit,    Slot::Separator,   Slot::Digit,
                                            Slot::Digit,    Slot::Digit,       Slot::Digit,
                                            Slot::Exponent, Slot::DigitOrSign, Slot::Digit};

bool isLiteral(int position) {
    return kMask[position] == Slot::Separator || kMask[position] == Slot::Exponent;
}

wchar_t literalAt(int position, wchar_t separator) {
    return kMask[position] == Slot::Separator ? separator : L'e';
}

bool fits(int position, wchar_t c) {
    bool digit = c >= L'0' && c <= L'9';
    return kMask[position] == Slot::Digit         ? digit
           : kMask[position] == Slot::DigitOrSign ? digit || c == L'+' || c == L'-'
                                                  : false;
}

bool isSeparator(wchar_t c) {
    return c == L',' || c == L'.';
}

std::wstring blankMask(wchar_t separator) {
    std::wstring text(kGateStepPositions, L' ');
    for (int p = 0; p < kGateStepPositions; ++p) {
        if (isLiteral(p)) {
            text[p] = literalAt(p, separator);
        }
    }
    return text;
}

constexpr UINT_PTR kSubclassId = 0x7456;

struct Selection {
    int start = 0, end = 0;
};

Selection selectionOf(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

std::wstring textOf(HWND edit) {
    wchar_t text[32] = L"";
    GetWindowTextW(edit, text, 32);
    return text;
}

void show(HWND edit, const std::wstring& text, int caret) {
    SetWindowTextW(edit, text.c_str());
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
}

// Keeps a separator already standing at offset 1, so that editing does not switch it; the locale's
// is used only when there is none.
wchar_t separatorIn(const std::wstring& text) {
    return text.size() > 1 && isSeparator(text[1]) ? text[1] : systemDecimalSeparator();
}

// The text laid into the mask's nine positions: literals in place,
// characters that fit no position left out.
std::wstring layIntoMask(const std::wstring& text, wchar_t separator) {
    std::wstring masked = blankMask(separator);
    std::size_t next = 0;
    // Mask and text advance separately. A literal the text lacks consumes no character, so "12"
    // becomes "1,2" followed by three blanks, the "e" and two blanks.
    for (int p = 0; p < kGateStepPositions && next < text.size(); ++p) {
        wchar_t c = text[next];
        if (isLiteral(p)) {
            if ((kMask[p] == Slot::Separator && isSeparator(c)) ||
                (kMask[p] == Slot::Exponent && (c == L'e' || c == L'E'))) {
                ++next;
            }
            continue;
        }
        // A blank ends the skipping and is stored as a blank, so empty positions keep their place
        // when a full mask is laid in again.
        while (next < text.size() && !fits(p, text[next]) && text[next] != L' ') {
            ++next;
        }
        if (next < text.size()) {
            masked[p] = text[next++];
        }
    }
    return masked;
}

// The field's text as a full mask (a text set from outside may not be one).
std::wstring current(HWND edit) {
    std::wstring text = textOf(edit);
    return layIntoMask(text, separatorIn(text));
}

void blankRange(std::wstring& text, int from, int to) {
    for (int p = from; p < to && p < kGateStepPositions; ++p) {
        if (!isLiteral(p)) {
            text[p] = L' ';
        }
    }
}

void typeCharacter(HWND edit, wchar_t c) {
    std::wstring text = current(edit);
    Selection s = selectionOf(edit);
    // Blanks only the local copy: a character refused below returns without show(), which leaves
    // the field's text and selection untouched.
    blankRange(text, s.start, s.end);
    int p = s.start;
    if (isSeparator(c) || c == L'e' || c == L'E') {
        // Typing a literal moves past the next literal of its kind.
        Slot wanted = isSeparator(c) ? Slot::Separator : Slot::Exponent;
        // With the caret at 3, typing "e" finds the literal at 6 and puts the caret at 7, ready
        // for the exponent's sign.
        while (p < kGateStepPositions && kMask[p] != wanted) {
            ++p;
        }
        if (p < kGateStepPositions) {
            show(edit, text, p + 1);
            return;
        }
        MessageBeep(MB_OK);
        return;
    }
    while (p < kGateStepPositions && isLiteral(p)) {
        ++p;
    }
    if (p >= kGateStepPositions || !fits(p, c)) {
        MessageBeep(MB_OK);
        return;
    }
    text[p] = c;
    ++p;
    // Skips a literal that follows at once: a digit typed at 0 leaves the caret at 2, behind the
    // separator.
    while (p < kGateStepPositions && isLiteral(p)) {
        ++p;
    }
    show(edit, text, p);
}

void eraseBackward(HWND edit) {
    std::wstring text = current(edit);
    Selection s = selectionOf(edit);
    if (s.end > s.start) {
        blankRange(text, s.start, s.end);
        show(edit, text, s.start);
        return;
    }
    // Steps back over literals to the nearest position that can be blanked: from caret 2 it passes
    // the separator at 1 and clears 0. At the start of the field nothing happens.
    int p = s.start - 1;
    while (p >= 0 && isLiteral(p)) {
        --p;
    }
    if (p < 0) {
        return;
    }
    text[p] = L' ';
    show(edit, text, p);
}

void eraseForward(HWND edit) {
    std::wstring text = current(edit);
    Selection s = selectionOf(edit);
    // Without a selection the range is the one position at the caret. blankRange stops at the
    // mask's end, so a caret at 9 changes nothing.
    blankRange(text, s.start, s.end > s.start ? s.end : s.start + 1);
    show(edit, text, s.start);
}

void paste(HWND edit) {
    if (!OpenClipboard(edit)) {
        return;
    }
    std::wstring pasted;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copied while the clipboard is open, since its data may be used only until it is
            // closed; at most 64 characters are taken. They then go through the same checks as
            // typed ones.
            pasted.assign(text, wcsnlen(text, 64));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    for (wchar_t c : pasted) {
        typeCharacter(edit, c);
    }
}

LRESULT CALLBACK maskProcedure(HWND edit, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_CHAR:
        if (wp == VK_BACK) {
            eraseBackward(edit);
            return 0;
        }
        // Control characters below the blank, such as those of Ctrl+C and Ctrl+V, go on to the
        // edit control, which turns them into copy and paste messages.
        if (wp >= L' ') {
            typeCharacter(edit, static_cast<wchar_t>(wp));
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wp == VK_DELETE) {
            eraseForward(edit);
            return 0;
        }
        break;
    case WM_PASTE:
        paste(edit);
        return 0;
    case WM_CUT:
        SendMessageW(edit, WM_COPY, 0, 0);
        eraseForward(edit);
        return 0;
    case WM_CLEAR:
        eraseForward(edit);
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, &maskProcedure, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, msg, wp, lp);
}

} // namespace

std::wstring formatGateStep(long double value, wchar_t separator) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? L"NAN" : value < 0 ? L"-INF" : L"INF";
    }
    if (value == 0) {
        value = 0; // no "-0.0000e+0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4Le", value);
    std::wstring result;
    const char* c = text;
    for (; *c != '\0' && *c != 'e'; ++c) {
        result += *c == '.' ? separator : static_cast<wchar_t>(*c);
    }
    // printf pads the exponent to at least two digits; parsing it as a number drops the padding.
    // 0.0025 is printed as "2.5000e-03" and ends as "2.5000e-3", with the requested separator.
    long exponent = *c == 'e' ? std::strtol(c + 1, nullptr, 10) : 0;
    result += exponent < 0 ? L"e-" : L"e+";
    result += std::to_wstring(exponent < 0 ? -exponent : exponent);
    return result;
}

std::wstring maskedGateStep(const std::wstring& text, wchar_t separator) {
    if (text.empty()) {
        return blankMask(separator);
    }
    // A text of other positions (a negative step, a three-digit exponent)
    // is kept as it stands, separator apart: a mask would change its value.
    std::wstring shown = text;
    for (wchar_t& c : shown) {
        c = isSeparator(c) ? separator : c;
    }
    return shown;
}

std::optional<long double> readGateStep(const std::wstring& text) {
    std::wstring plain;
    for (wchar_t c : text) {
        // Blanks become zeros before parsing: "1,5", three blanks and "e-3" read as "1.5000e-3",
        // which is 0.0015. A blank mask therefore reads as 0, while an empty text gives nothing.
        plain += c == L' ' ? L'0' : isSeparator(c) ? L'.' : c;
    }
    if (plain.empty()) {
        return std::nullopt;
    }
    wchar_t* end = nullptr;
    long double value = std::wcstold(plain.c_str(), &end);
    // The number must use up the whole text. The finite check also refuses "INF" and "NAN", which
    // wcstold accepts and formatGateStep can produce.
    if (end == plain.c_str() || *end != L'\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void applyGateStepMask(HWND edit) {
    // The limit holds for user input, not for SetWindowTextW, so a longer text set by the program
    // stays whole.
    SendMessageW(edit, EM_LIMITTEXT, kGateStepPositions, 0);
    SetWindowSubclass(edit, &maskProcedure, kSubclassId, 0);
}

} // namespace tarvex::tracer
