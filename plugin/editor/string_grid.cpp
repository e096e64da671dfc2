/*
 * Draws and runs a two-column text grid as a child control. Keys and clicks become a call of
 * select, which clamps the cell, notifies the parent, stores the selection and scrolls it into
 * view; wheel and scroll bar go straight to scrollTo. Both rest on topRow_, the first row shown,
 * from which cellRect, paint and onClick convert between rows and pixels. Changes only invalidate,
 * and the drawing happens in WM_PAINT. The methods use the window handle, so create comes first.
 */
#include "editor/string_grid.h"

#include "editor/control_table.h"
#include "win_handles.h"

#include <windowsx.h>

#include <algorithm>

namespace tarvex {

namespace {

// With CS_DBLCLKS the second press of a quick pair arrives as WM_LBUTTONDBLCLK, which onMessage
// treats as an ordinary click.
constexpr WindowClass kGridClass{L"TarvexStringGrid", COLOR_WINDOW, CS_DBLCLKS};
constexpr int kLineWidth = 1;
// The distance from one row's top to the next: 24 pixels of cell and 1 of line make 25.
constexpr int kPitch = StringGrid::kRowHeight + kLineWidth;
constexpr int kTextMargin = 2;
constexpr COLORREF kLineColour = RGB(192, 192, 192);
// The limit for stored and returned texts; with the terminating zero it fills the 256-character
// buffer of kGetCellText.
constexpr std::size_t kCellChars = 255;

} // namespace

bool StringGrid::create(HWND parent, int id, int left, int top, int width, int height) {
    return createWindow(kGridClass, WS_EX_CLIENTEDGE,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, L"",
                        RECT{left, top, left + width, top + height}, parent, id);
}

void StringGrid::clear() {
    cells_.clear();
    // The selection goes back to the first cell without a notification; only select tells the
    // parent.
    row_ = column_ = topRow_ = 0;
    updateScrollBar();
    InvalidateRect(handle(), nullptr, TRUE);
}

void StringGrid::setRowCount(int rows) {
    cells_.resize(static_cast<std::size_t>(std::max(rows, 0)));
    // Keeps the selected row inside the grid: with row_ at 5, shrinking to 3 rows selects row 2,
    // and an empty grid holds 0.
    row_ = std::min(row_, std::max(rowCount() - 1, 0));
    updateScrollBar();
    InvalidateRect(handle(), nullptr, TRUE);
}

void StringGrid::setCell(int row, int column, std::wstring text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) {
        return;
    }
    if (text.size() > kCellChars) {
        text.resize(kCellChars);
    }
    cells_[row].text[column] = std::move(text);
    // For a row scrolled out of view this rectangle lies outside the client area, so nothing is
    // repainted.
    RECT r = cellRect(row, column);
    InvalidateRect(handle(), &r, TRUE);
}

int StringGrid::visibleRows() const {
    RECT client;
    GetClientRect(handle(), &client);
    // Counts whole rows only: 240 pixels at a pitch of 25 give 9. At least 1 is returned, so
    // paging still moves in a very low window.
    return std::max(1, static_cast<int>(client.bottom / kPitch));
}

RECT StringGrid::cellRect(int row, int column) const {
    RECT client;
    GetClientRect(handle(), &client);
    // With topRow_ at 2, row 4 starts at 50 and its cell ends at 74, where the separating line is
    // drawn. Rows above topRow_ get negative coordinates.
    int top = (row - topRow_) * kPitch;
    int left = column == 0 ? 0 : kFirstColumnWidth;
    int right = column == 0 ? kFirstColumnWidth : client.right;
    return RECT{left, top, right, top + kRowHeight};
}

void StringGrid::updateScrollBar() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive and Windows stops the thumb at nMax - nPage + 1. For 30 rows with 9
    // visible that is 21, the same last top row as in scrollTo.
    info.nMax = std::max(rowCount() - 1, 0);
    info.nPage = static_cast<UINT>(visibleRows());
    info.nPos = topRow_;
    SetScrollInfo(handle(), SB_VERT, &info, TRUE);
    // Without more rows than fit, the bar goes (a grid scrolled to the end keeps its place).
    ShowScrollBar(handle(), SB_VERT, rowCount() > visibleRows());
}

void StringGrid::scrollTo(int topRow) {
    int last = std::max(rowCount() - visibleRows(), 0);
    topRow = std::clamp(topRow, 0, last);
    if (topRow != topRow_) {
        topRow_ = topRow;
        updateScrollBar();
        InvalidateRect(handle(), nullptr, TRUE);
    }
}

void StringGrid::select(int row, int column) {
    if (rowCount() == 0) {
        return;
    }
    row = std::clamp(row, 0, rowCount() - 1);
    column = std::clamp(column, 0, kColumns - 1);
    SelectCellNotify notify{};
    notify.header.hwndFrom = handle();
    notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(handle()));
    notify.header.code = kSelectCell;
    notify.row = row;
    notify.column = column;
    // SendMessageW returns only after the parent has handled the notification, so the record can
    // live on the stack. A parent that sends kGetSelection meanwhile still gets the previous cell;
    // the new one is in the record.
    SendMessageW(GetParent(handle()), WM_NOTIFY, notify.header.idFrom,
                 reinterpret_cast<LPARAM>(&notify));
    row_ = row;
    column_ = column;
    if (row_ < topRow_) {
        scrollTo(row_);
    } else if (row_ >= topRow_ + visibleRows()) {
        // Makes the chosen row the last whole one shown: row 12 with 9 visible rows gives topRow_
        // 4, showing rows 4 to 12.
        scrollTo(row_ - visibleRows() + 1);
    }
    // Needed even without scrolling, since the highlight has left one cell for another.
    InvalidateRect(handle(), nullptr, TRUE);
}

void StringGrid::onKey(WPARAM key) {
    // No bounds are checked here, because select clamps: page up from row 3 with 9 visible rows
    // asks for -6 and lands on row 0. The parent is notified even if the cell stays the same.
    switch (key) {
    case VK_UP:
        select(row_ - 1, column_);
        break;
    case VK_DOWN:
        select(row_ + 1, column_);
        break;
    case VK_LEFT:
        select(row_, column_ - 1);
        break;
    case VK_RIGHT:
        select(row_, column_ + 1);
        break;
    case VK_PRIOR:
        select(row_ - visibleRows(), column_);
        break;
    case VK_NEXT:
        select(row_ + visibleRows(), column_);
        break;
    case VK_HOME:
        select(0, column_);
        break;
    case VK_END:
        select(rowCount() - 1, column_);
        break;
    default:
        break;
    }
}

void StringGrid::onClick(int x, int y) {
    SetFocus(handle());
    // With topRow_ at 3, y = 60 gives 60 / 25 = 2 and so row 5. A click below the last row takes
    // the focus but leaves the selection alone.
    int row = topRow_ + y / kPitch;
    if (y < 0 || row >= rowCount()) {
        return;
    }
    select(row, x < kFirstColumnWidth ? 0 : 1);
}

void StringGrid::paint(HDC dc) {
    RECT client;
    GetClientRect(handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // Declared before the guards and so destroyed after them: a pen must not be deleted while it
    // is selected into a device context.
    UniqueHandle<HPEN, deleteGdiObject> linePen(CreatePen(PS_SOLID, kLineWidth, kLineColour));
    SelectGuard font(dc, dialogFont());
    SelectGuard pen(dc, linePen.get());
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == handle();
    for (int row = topRow_; row < rowCount(); ++row) {
        int top = (row - topRow_) * kPitch;
        // A row cut off by the lower edge is still drawn, although visibleRows does not count it.
        if (top >= client.bottom) {
            break;
        }
        for (int column = 0; column < kColumns; ++column) {
            RECT cell = cellRect(row, column);
            bool selected = row == row_ && column == column_;
            if (selected) {
                FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT text = cell;
            text.left += kTextMargin;
            const std::wstring& s = cells_[row].text[column];
            DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (selected && focused) {
                DrawFocusRect(dc, &cell);
            }
        }
        MoveToEx(dc, 0, top + kRowHeight, nullptr);
        LineTo(dc, client.right, top + kRowHeight);
    }
}

LRESULT StringGrid::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle(), &ps);
        paint(dc);
        EndPaint(handle(), &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_SIZE:
        updateScrollBar();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(handle(), nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog the arrow keys would otherwise move the focus between controls; Tab is
        // left to the dialog.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        onKey(wp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        onClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_MOUSEWHEEL:
        // A wheel step of 120 moves three rows, upwards when positive; scrollTo stops at both
        // ends.
        scrollTo(topRow_ - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
        return 0;
    case WM_VSCROLL: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(handle(), SB_VERT, &info);
        switch (LOWORD(wp)) {
        case SB_LINEUP:
            scrollTo(topRow_ - 1);
            break;
        case SB_LINEDOWN:
            scrollTo(topRow_ + 1);
            break;
        case SB_PAGEUP:
            scrollTo(topRow_ - visibleRows());
            break;
        case SB_PAGEDOWN:
            scrollTo(topRow_ + visibleRows());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position comes from GetScrollInfo because the one in wParam has only 16 bits.
            scrollTo(info.nTrackPos);
            break;
        case SB_TOP:
            scrollTo(0);
            break;
        case SB_BOTTOM:
            // One past the last row on purpose; scrollTo clamps it to the last possible top row.
            scrollTo(rowCount());
            break;
        default:
            break;
        }
        return 0;
    }
    case kGetRowCount:
        return rowCount();
    case kGetCellText: {
        int column = LOWORD(wp);
        int row = HIWORD(wp);
        auto* buffer = reinterpret_cast<wchar_t*>(lp);
        if (row >= rowCount() || column >= kColumns || buffer == nullptr) {
            return -1;
        }
        const std::wstring& s = cells_[row].text[column];
        std::size_t n = std::min(s.size(), kCellChars);
        s.copy(buffer, n);
        // The zero goes behind at most 255 characters, so the caller's buffer must hold 256.
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case kGetSelection:
        // The column is in the low word and the row in the high word, as in the wParam of
        // kGetCellText. An empty grid also reports row 0, so the row count tells the two cases
        // apart.
        return MAKELRESULT(column_, row_);
    default:
        return PluginWindow::onMessage(msg, wp, lp);
    }
}

} // namespace tarvex
