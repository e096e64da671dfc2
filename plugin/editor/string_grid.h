// A grid of texts in two columns (the model picker's list): rows of a fixed
// height with lines between them and none between the columns, a vertical
// scroll bar when the rows do not fit, one focused cell drawn selected, text
// left-aligned. Cells are chosen with the mouse or the arrow, page, Home and
// End keys; each choice is told to the parent (WM_NOTIFY, kSelectCell).
#pragma once

#include "editor/plugin_window.h"

#include <string>
#include <vector>

namespace tarvex {

class StringGrid : public PluginWindow {
  public:
    static constexpr int kColumns = 2;
    static constexpr int kRowHeight = 24;
    static constexpr int kFirstColumnWidth = 64;

    // WM_NOTIFY code of a cell selection; the selection is always allowed.
    static constexpr UINT kSelectCell = 0x0A01;
    struct SelectCellNotify {
        NMHDR header;
        int row;
        int column;
    };

    // Messages for whoever holds only the window handle.
    static constexpr UINT kGetRowCount = WM_USER + 1; // result: the number of rows
    // wParam = MAKEWPARAM(column, row), lParam = buffer of 256 characters;
    // result: the text's length (cut to 255), or -1 outside the grid.
    static constexpr UINT kGetCellText = WM_USER + 2;
    static constexpr UINT kGetSelection = WM_USER + 3; // result: MAKELRESULT(column, row)

    bool create(HWND parent, int id, int left, int top, int width, int height);

    void clear();
    void setRowCount(int rows);
    void setCell(int row, int column, std::wstring text);
    int rowCount() const { return static_cast<int>(cells_.size()); }

  protected:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    struct Row {
        std::wstring text[kColumns];
    };

    void paint(HDC dc);
    RECT cellRect(int row, int column) const;
    int visibleRows() const;
    void select(int row, int column);
    void scrollTo(int topRow);
    void updateScrollBar();
    void onKey(WPARAM key);
    void onClick(int x, int y);

    std::vector<Row> cells_;
    int row_ = 0;
    int column_ = 0;
    int topRow_ = 0;
};

} // namespace tarvex
