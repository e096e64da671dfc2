// `editor`: the plugin's tool-menu entry in a menu of the host's own window,
// as a simulator's tool menu offers it: the entry's caption and bitmap come
// from the plugin's tool-menu object, and choosing the entry calls its
// DoClick, which opens the parameter editor over this window. It runs on the
// user's display until the window is closed.
#include "commands.h"
#include "console.h"
#include "options.h"
#include "tool_menu_interface.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace host {

namespace {

// Shows one plugin menu entry in a window and forwards its selection to the plugin. openEditor
// obtains the entry object, and MainWindow borrows it to build the menu, measure and draw the
// item, and handle the click. Windows drives everything after creation: the static procedure finds
// the MainWindow stored with the window handle and passes messages to onMessage. The entry must
// outlive the window, and destroying the window is what ends the message loop.
constexpr wchar_t kUsage[] = L"usage: tarvexhost editor";
constexpr wchar_t kClassName[] = L"TarvexWorkbenchMain";
constexpr wchar_t kTitle[] = L"Tarvex workbench";
constexpr wchar_t kHint[] = L"Tools > the plugin's entry opens the transistor parameter editor.";
// Identifies the plugin's item in the menu, in the measure and draw requests and in WM_COMMAND, so
// it must differ from the other command numbers.
constexpr UINT kEntryCommand = 100;
constexpr UINT kExitCommand = 101;
constexpr int kImageSize = 16;
constexpr int kEntryGap = 6;

// The entry is released through its own function table, since the plugin created it; a plain
// delete would bypass that.
struct ReleaseEntry {
    void operator()(ToolMenuEntry* e) const { e->vtbl->Release(e); }
};
using EntryReference = std::unique_ptr<ToolMenuEntry, ReleaseEntry>;

// The host's window: a menu bar with the plugin's entry under Tools.
class MainWindow {
  public:
    MainWindow(Session& session, ToolMenuEntry* entry) : session_(session), entry_(entry) {}
    // Destroys the window only if it still exists, for WM_DESTROY clears window_. The object is
    // still whole here, so the messages sent during the destruction can reach onMessage.
    ~MainWindow() {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool create();
    int run();

  private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT onMessage(UINT, WPARAM, LPARAM);
    HMENU buildMenu() const;
    void paint();
    void measureEntry(MEASUREITEMSTRUCT& item) const;
    void drawEntry(const DRAWITEMSTRUCT& item) const;
    void chooseEntry();

    Session& session_;
    // Borrowed from openEditor, which releases it after this object is gone.
    ToolMenuEntry* entry_;
    // Null until WM_NCCREATE and again after WM_DESTROY; procedure takes null to mean that
    // messages get the default handling.
    HWND window_ = nullptr;
    OwnedHostArray<AComposant> components_; // the host's circuit: empty here
};

bool MainWindow::create() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &MainWindow::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    // The last argument comes back to procedure in WM_NCCREATE, which is how the window finds its
    // object. The menu bar belongs to the window from here on and goes with it.
    window_ = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, 40, 40, 520, 140, nullptr,
                              buildMenu(), wc.hInstance, this);
    if (window_ == nullptr) {
        return false;
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    return true;
}

HMENU MainWindow::buildMenu() const {
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kExitCommand, L"E&xit");
    HMENU tools = CreatePopupMenu();
    // Drawn here, image and caption side by side, as a tool menu shows its
    // plugins' entries.
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    item.fType = MFT_OWNERDRAW;
    item.wID = kEntryCommand;
    // The structure declares a writable pointer because it also serves for reading items;
    // inserting one only reads the text.
    item.dwTypeData = const_cast<wchar_t*>(entry_->vtbl->Caption(entry_));
    // TRUE makes the 0 a position, the top of the menu, rather than a command number to insert
    // before.
    InsertMenuItemW(tools, 0, TRUE, &item);
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), L"&Tools");
    return bar;
}

int MainWindow::run() {
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on both,
    // where a plain truth test would keep running on -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

void MainWindow::chooseEntry() {
    // As the simulator calls it: its window, the selected component (none),
    // the circuit, the library table and settings, the element's name.
    entry_->vtbl->DoClick(entry_, window_, 0, components_.ref(), session_.libraryTable(),
                          session_.settings(), entry_->vtbl->Caption(entry_));
}

void MainWindow::paint() {
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, kHint, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(window_, &ps);
}

// The caption is measured in the font that drawEntry uses, so that the reserved width fits the
// drawn text.
void MainWindow::measureEntry(MEASUREITEMSTRUCT& item) const {
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const wchar_t* caption = entry_->vtbl->Caption(entry_);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &text);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    // Gap, image, gap, caption and a double gap on the right: a caption 100 pixels wide gives 6 +
    // 16 + 6 + 100 + 12 = 140. The height is at least 20, so text 13 high still leaves 2 pixels
    // above and below the image.
    item.itemWidth =
        static_cast<UINT>(kEntryGap + kImageSize + kEntryGap + text.cx + 2 * kEntryGap);
    item.itemHeight = static_cast<UINT>(std::max<LONG>(kImageSize + 4, text.cy + 4));
}

void MainWindow::drawEntry(const DRAWITEMSTRUCT& item) const {
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    // The whole rectangle is refilled first, since the same item is drawn again over its old look
    // whenever the selection changes.
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    // The image keeps its own white ground, framed when the entry is selected.
    int top = r.top + (r.bottom - r.top - kImageSize) / 2;
    HDC image = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(image, entry_->vtbl->Bitmap(entry_));
    BitBlt(dc, r.left + kEntryGap, top, kImageSize, kImageSize, image, 0, 0, SRCCOPY);
    // The plugin's bitmap must be out of the memory context before that is deleted; the bitmap
    // itself is not deleted here.
    SelectObject(image, oldImage);
    DeleteDC(image);
    RECT text = r;
    // The caption starts 28 pixels in, matching the first three terms of the width in
    // measureEntry.
    text.left += kEntryGap + kImageSize + kEntryGap;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, entry_->vtbl->Caption(entry_), -1, &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

LRESULT MainWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (item->CtlType == ODT_MENU && item->itemID == kEntryCommand) {
            measureEntry(*item);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlType == ODT_MENU && item->itemID == kEntryCommand) {
            drawEntry(*item);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == kEntryCommand) {
            chooseEntry();
        } else if (LOWORD(wp) == kExitCommand) {
            // DestroyWindow sends WM_DESTROY before it returns, so Exit and the window's close
            // button end the loop the same way.
            DestroyWindow(window_);
        }
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_DESTROY:
        // Cleared so that the destructor does not destroy the window a second time, and so that
        // the messages still to come go to the default handling.
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, msg, wp, lp);
    }
}

LRESULT CALLBACK MainWindow::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        // Set here because CreateWindowExW sends further messages before it returns the handle,
        // and onMessage already needs window_ for them.
        self->window_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no object is stored yet.
    if (self == nullptr || self->window_ == nullptr) {
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->onMessage(msg, wp, lp);
}

} // namespace

int openEditor(Session& session, const Arguments& args) {
    ParsedOptions parsed;
    if (!commandArguments(L"editor", args, {}, 0, 0, kUsage, parsed)) {
        return 2;
    }
    auto createPlugin = Session::find<CreatePluginFn>(session.plugin(), "CreatePlugin");
    if (createPlugin == nullptr) {
        printErrorLine(L"host: the plugin has no CreatePlugin");
        return 1;
    }
    // Starts as null so that a plugin that writes nothing is recognised as offering no entry.
    ToolMenuEntry* raw = nullptr;
    createPlugin(&raw);
    if (raw == nullptr) {
        printErrorLine(L"host: the plugin offers no tool-menu entry");
        return 1;
    }
    EntryReference entry(raw);
    // Declared after the entry, so it is destroyed first and the entry is released only once no
    // window can use it.
    MainWindow window(session, entry.get());
    if (!window.create()) {
        printErrorLine(L"host: editor: no display to show the editor on (the other commands "
                       L"run without one)");
        return 1;
    }
    return window.run();
}

} // namespace host
