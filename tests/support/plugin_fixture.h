// Loading the built plugin and laying out the host's library table, as a
// host does before it calls PElectro.
#pragma once

#include "export_signatures.h"
#include "host_records.h"
#include "support/guarded_memory.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace testing_support {

// A loaded DLL whose exports are called by name.
class Library {
  public:
    explicit Library(const wchar_t* fileName) : module_(LoadLibraryW(fileName)) {
        if (module_ == nullptr) {
            std::string name(fileName, fileName + wcslen(fileName));
            throw std::runtime_error("cannot load " + name);
        }
    }
    ~Library() { FreeLibrary(module_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE module() const { return module_; }
    std::uint32_t handle() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(module_));
    }

    template <typename Fn> Fn get(const char* name) const {
        auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        if (fn == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return fn;
    }

  private:
    HMODULE module_;
};

struct LibraryEntry {
    std::wstring name;
    std::uint32_t handle;
    std::uint32_t kind;
};

// The host's TabDll, ending at a guard page.
class LibraryTable {
  public:
    LibraryTable(std::initializer_list<LibraryEntry> entries)
        : array_(static_cast<int>(entries.size())) {
        int k = 0;
        for (const auto& e : entries) {
            set(k++, e);
        }
    }
    void set(int k, const LibraryEntry& e) {
        TabLibDll& entry = array_[k];
        std::memset(&entry, 0, sizeof entry);
        for (std::size_t c = 0; c < e.name.size() && c < kLibraryNameWidth; ++c) {
            entry.Name[c] = e.name[c];
        }
        entry.Handle = e.handle;
        entry.Composant = e.kind;
    }
    TabLibDll* const* ref() const { return array_.ref(); }
    TabLibDll& operator[](int k) const { return array_[k]; }

  private:
    GuardedHostArray<TabLibDll> array_;
};

// The kind code our host gives the transistor plugin in its table.
constexpr std::uint32_t kTarvexKind = 0x1A2B3C4D;

} // namespace testing_support
