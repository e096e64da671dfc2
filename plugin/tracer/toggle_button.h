// The face of the start/stop toggle button, owner-drawn: a colour of its
// own, a bevel raised when up and sunk when down, the caption with its
// mnemonic underlined and the focus rectangle.
#pragma once

#include <windows.h>

namespace tarvex::tracer {

void drawToggleButton(const DRAWITEMSTRUCT& item, bool isDown, HFONT font, COLORREF face,
                      int border);

} // namespace tarvex::tracer
