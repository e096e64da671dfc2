// The plugin as a host loads it for its tool menu: Tarvex.dll with the
// workbench's database and math libraries in a library table laid out byte
// for byte, registered with PElectro, and the tool-menu object from
// CreatePlugin. The database is a copy of the bundled one, in a folder of
// its own, so that exports never touch the original.
#pragma once

#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"
#include "tool_menu_interface.h"

#include <gtest/gtest.h>

#include <string>

namespace editor_test {

using namespace testing_support;

// The plugin's entry stands at 2: the help request's index. The basic
// elements follow, for the curve tracer's test circuit.
constexpr int kOwnEntry = 2;

// A plain top-level window: the H a host hands DoClick.
class OwnerWindow {
  public:
    OwnerWindow();
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND handle() const { return window_; }

  private:
    HWND window_ = nullptr;
};

class ToolMenuSession : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void registerPlugin(std::uint16_t language);
    // A tool-menu object from CreatePlugin (released at the end of the test).
    ToolMenuEntry* entry();
    // The host's tool-menu action, as the host calls it.
    void doClick();

    // The record of the copied database, read through kolvar.
    struct Record {
        std::wstring name;
        std::vector<double> fields;
    };
    Record readRecord(int record);
    std::int32_t recordCount();

    static std::wstring databaseFolder();

    Library plugin{L"Tarvex.dll"};
    Library kolvar{L"kolvar.dll"};
    Library zerbin{L"zerbin.dll"};
    HostWindow host;
    OwnerWindow owner;
    Library qx41{L"qx41.dll"};
    LibraryTable table{
        {L"kolvar.dll", 0, 0}, {L"zerbin.dll", 0, 0}, {L"Tarvex.DLL", 0, 0}, {L"qx41.dll", 0, 0}};
    GuardedHostArray<double> settings{10};

  private:
    ToolMenuEntry* entry_ = nullptr;
};

} // namespace editor_test
