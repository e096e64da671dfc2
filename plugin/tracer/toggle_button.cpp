/*
 * Draws the whole face of the button in layers, each over the one before: the fill, the bevel, the
 * caption and last the focus rectangle. The caption is read from the window at each drawing, so
 * nothing has to be kept in step with it here.
 */
#include "tracer/toggle_button.h"

#include "win_handles.h"

#include <string>

namespace tarvex::tracer {

namespace {

std::wstring captionOf(HWND button) {
    int n = GetWindowTextLengthW(button);
    // One character more than the length makes room for the terminator that GetWindowTextW writes;
    // the resize below takes it off again.
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    GetWindowTextW(button, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

} // namespace

void drawToggleButton(const DRAWITEMSTRUCT& item, bool isDown, HFONT font, COLORREF face,
                      int border) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    UniqueHandle<HBRUSH, deleteGdiObject> brush(CreateSolidBrush(face));
    FillRect(dc, &r, brush.get());
    // A bevel, raised when up and sunk when down (or while pressed).
    bool down = isDown || (item.itemState & ODS_SELECTED) != 0;
    // Each pass draws a ring one pixel further in. With a border of 2 on a 73 x 25 button, the
    // rings are 73 x 25 and 71 x 23, the outer one with the darker shadow.
    for (int k = 0; k < border; ++k) {
        RECT edge{r.left + k, r.top + k, r.right - k, r.bottom - k};
        HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        HBRUSH dark = GetSysColorBrush(k == 0 ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
        HBRUSH topLeft = down ? dark : light, bottomRight = down ? light : dark;
        RECT top{edge.left, edge.top, edge.right, edge.top + 1};
        RECT left{edge.left, edge.top, edge.left + 1, edge.bottom};
        RECT bottom{edge.left, edge.bottom - 1, edge.right, edge.bottom};
        RECT right{edge.right - 1, edge.top, edge.right, edge.bottom};
        FillRect(dc, &top, topLeft);
        FillRect(dc, &left, topLeft);
        // Drawn after the top and left edges, so the bottom and right colour takes the two corners
        // they share.
        FillRect(dc, &bottom, bottomRight);
        FillRect(dc, &right, bottomRight);
    }
    std::wstring caption = captionOf(item.hwndItem);
    RECT text = r;
    if (down) {
        OffsetRect(&text, 1, 1);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, (item.itemState & ODS_DISABLED) != 0 ? GetSysColor(COLOR_GRAYTEXT)
                                                          : RGB(255, 255, 255));
    SelectGuard select(dc, font);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = r;
        // One pixel inside the bevel: a border of 2 insets the rectangle by 3 on each side.
        InflateRect(&focus, -(border + 1), -(border + 1));
        DrawFocusRect(dc, &focus);
    }
}

} // namespace tarvex::tracer
