/*
 * Plays the host for the plugin's tool menu. SetUp copies the database into its own folder, names
 * that folder in an environment variable, fills the library table and then registers the plugin,
 * so the table is complete by then. doClick obtains the menu object through entry(), which creates
 * it once, and calls it with the owner window, table and settings. readRecord and recordCount open
 * and close the database themselves.
 */
#include "editor_fixture.h"

#include "basic_elements.h"
#include "export_signatures.h"

namespace editor_test {

namespace {
constexpr wchar_t kOwnerClass[] = L"EditorTestOwner";

constexpr wchar_t kDatabaseFolder[] = L"editor_test_db";
} // namespace

OwnerWindow::OwnerWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kOwnerClass;
    // Fails from the second window in a process on, because the class is registered already. The
    // result is ignored: the name is enough to create the window.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kOwnerClass, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, wc.hInstance, nullptr);
}

OwnerWindow::~OwnerWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

std::wstring ToolMenuSession::databaseFolder() {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(kDatabaseFolder, MAX_PATH, full, nullptr);
    return full;
}

void ToolMenuSession::SetUp() {
    std::wstring folder = databaseFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    // FALSE lets the copy replace one left by an earlier test.
    ASSERT_TRUE(CopyFileW(L"DBMos.xml", (folder + L"\\DBMos.xml").c_str(), FALSE));
    SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder.c_str());
    table.set(0, {L"kolvar.dll", kolvar.handle(), 0});
    table.set(1, {L"zerbin.dll", zerbin.handle(), 0});
    table.set(2, {L"Tarvex.DLL", plugin.handle(), kTarvexKind});
    table.set(3, {L"qx41.dll", qx41.handle(), kBasicElementKind});
    settings[3] = 1.0;
    settings[5] = 1e-9;
    registerPlugin(9);
}

void ToolMenuSession::TearDown() {
    if (entry_ != nullptr) {
        // Must happen here, while Tarvex.dll is loaded: the library members are destroyed after
        // TearDown.
        entry_->vtbl->Release(entry_);
        entry_ = nullptr;
    }
    SetEnvironmentVariableW(L"TARVEX_DB_DIR", nullptr);
}

void ToolMenuSession::registerPlugin(std::uint16_t language) {
    plugin.get<PElectroFn>("PElectro")(owner.handle(), host.handle(), language, table.ref(), 0);
}

ToolMenuEntry* ToolMenuSession::entry() {
    if (entry_ == nullptr) {
        plugin.get<CreatePluginFn>("CreatePlugin")(&entry_);
    }
    return entry_;
}

void ToolMenuSession::doClick() {
    ToolMenuEntry* e = entry();
    e->vtbl->DoClick(e, owner.handle(), 0, nullptr, table.ref(), settings.ref(), L"Mos");
}

std::int32_t ToolMenuSession::recordCount() {
    std::int32_t fields = 0;
    std::int32_t n = kolvar.get<LoadDBFn>("LoadDB")(L"DBMos.xml", &fields);
    kolvar.get<CloseDBFn>("CloseDB")();
    return n;
}

ToolMenuSession::Record ToolMenuSession::readRecord(int record) {
    std::int32_t fields = 0;
    kolvar.get<LoadDBFn>("LoadDB")(L"DBMos.xml", &fields);
    Record r;
    r.fields.assign(static_cast<std::size_t>(fields > 0 ? fields : 0), 0.0);
    if (fields > 0) {
        // Takes the highest index of the array, one less than the field count.
        kolvar.get<ReadNumDBFn>("ReadNumDB")(record, r.fields.data(), fields - 1);
    }
    wchar_t name[512] = {};
    kolvar.get<ReadPCharDBFn>("ReadPCharDB")(record, 1, name);
    r.name = name;
    kolvar.get<CloseDBFn>("CloseDB")();
    return r;
}

} // namespace editor_test
