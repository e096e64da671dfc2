/*
 * Turns table entries into child windows: the kind picks the window class and styles, the entry
 * gives place, identifier and caption, and the controls share one stock font. A label entered with
 * width 0 is marked in its own window data when created, and setLabelText later reads that mark to
 * decide whether the label must be resized.
 */
#include "editor/control_table.h"

#include "host/plugin_state.h"
#include "win_handles.h"

#include <commctrl.h>

namespace tarvex {

namespace {

// Marks a label that follows its text (kept in the window's user data).
constexpr LONG_PTR kSizedToText = 1;

// The trackbar and progress bar classes have to be registered before CreateWindowExW can find
// them; the static's initialiser does this at the first call only.
void ensureCommonControls() {
    static const bool ready = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)ready;
}

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ClassAndStyle classFor(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
        return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Slider:
        return {TRACKBAR_CLASSW, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP, 0};
    case ControlKind::Display:
        return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_DISABLED, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::LevelBar:
        break;
    }
    // Reached by LevelBar through its break; standing after the switch, it gives every path a
    // return value.
    return {PROGRESS_CLASSW, PBS_VERTICAL, 0};
}

// A context from GetDC does not carry the control's font, so the dialog font is selected before
// measuring. The height is the font's line height, not the text's extent, so an empty text still
// keeps a full line.
SIZE textSize(HWND control, const wchar_t* text) {
    SIZE size{0, 0};
    TEXTMETRICW metrics{};
    HDC dc = GetDC(control);
    {
        // The inner block ends the guard before ReleaseDC gives the context back.
        SelectGuard font(dc, dialogFont());
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        GetTextMetricsW(dc, &metrics);
    }
    ReleaseDC(control, dc);
    size.cy = metrics.tmHeight;
    return size;
}

void fitToText(HWND label, const wchar_t* text) {
    SIZE size = textSize(label, text);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// A stock object is never deleted, so all controls can share it.
HFONT dialogFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND createControl(HWND parent, const ControlEntry& entry) {
    ensureCommonControls();
    ClassAndStyle cls = classFor(entry.kind);
    HWND control = CreateWindowExW(
        cls.exStyle, cls.className, entry.caption, WS_CHILD | WS_VISIBLE | cls.style, entry.left,
        entry.top, entry.width, entry.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), state().module, nullptr);
    if (control == nullptr) {
        return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
    if (entry.kind == ControlKind::Display) {
        SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
    }
    if (entry.kind == ControlKind::Label && entry.width == 0) {
        SetWindowLongPtrW(control, GWLP_USERDATA, kSizedToText);
        fitToText(control, entry.caption);
    }
    return control;
}

void createControls(HWND parent, std::span<const ControlEntry> table) {
    for (const ControlEntry& entry : table) {
        createControl(parent, entry);
    }
}

void setLabelText(HWND label, const wchar_t* text) {
    SetWindowTextW(label, text);
    if (GetWindowLongPtrW(label, GWLP_USERDATA) == kSizedToText) {
        fitToText(label, text);
    }
    InvalidateRect(label, nullptr, TRUE);
}

} // namespace tarvex
