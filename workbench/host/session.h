// The workbench host's libraries: the plugin, the model database, the math
// library and the basic elements, loaded from the program's folder, listed in
// a library table in the host's format and registered with the plugin.
#pragma once

#include "host_array.h"
#include "host_records.h"
#include "host_window.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace host {

// Kind codes the host gives its plugins' components and elements.
constexpr std::uint32_t kTarvexKind = 0x2E808430;
constexpr std::uint32_t kQx41Kind = kBasicElementKind;

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HMODULE plugin() const { return plugin_; }
    HMODULE database() const { return database_; }
    HMODULE math() const { return math_; }
    HMODULE basics() const { return basics_; }
    HostWindow& window() { return window_; }
    TabLibDll* const* libraryTable() const { return table_.ref(); }
    double* const* settings() const { return settings_.ref(); }
    std::uint16_t language() const { return language_; }
    // How many different failures the database has reported so far.
    std::size_t databaseFailures() const;

    // An export of a loaded library, or nullptr.
    template <typename Fn> static Fn find(HMODULE module, const char* name) {
        return module == nullptr
                   ? nullptr
                   : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

  private:
    void buildTable();
    void registerPlugin();

    HostWindow window_;
    HMODULE plugin_ = nullptr;
    HMODULE database_ = nullptr;
    HMODULE math_ = nullptr;
    HMODULE basics_ = nullptr;
    OwnedHostArray<TabLibDll> table_;
    OwnedHostArray<double> settings_;
    std::uint16_t language_ = 9;
};

} // namespace host
