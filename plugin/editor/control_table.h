// The controls of a window written as a table in the shape of the window's
// layout (kind, identifier, position, size, caption, extra style) and created
// by one loop, in table order: that order is the tab order.
#pragma once

#include <windows.h>

#include <span>

namespace tarvex {

enum class ControlKind {
    Label,    // static text; a width of 0 sizes it to its text, as a label does
    Slider,   // horizontal trackbar
    Display,  // disabled edit field: shows a value, takes no input
    Button,   // push button, a tab stop
    LevelBar, // vertical progress bar
};

struct ControlEntry {
    ControlKind kind;
    int id;
    int left, top, width, height;
    const wchar_t* caption = L"";
};

// The dialog font of the plugin's windows.
HFONT dialogFont();

// Creates the control as a child of `parent` in the dialog font.
HWND createControl(HWND parent, const ControlEntry& entry);

// Creates every control of the table, in order.
void createControls(HWND parent, std::span<const ControlEntry> table);

// Sets a label's text; a label sized to its text follows it.
void setLabelText(HWND label, const wchar_t* text);

} // namespace tarvex
