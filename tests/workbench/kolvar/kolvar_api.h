// kolvar.dll as a caller sees it: loaded from the bin folder, every
// operation looked up by name.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kolvar_test {

using ReportFn = void(__stdcall*)(const wchar_t* text);

// Owns one load of kolvar.dll and the function pointers found in it. The destructor unloads the
// library, so the pointers must not be used after this object is gone, and complete() has to be
// true before a call through them.
struct KolvarApi {
    HMODULE module = nullptr;
    std::int32_t(__stdcall* LoadDB)(const wchar_t*, std::int32_t*) = nullptr;
    // The last argument is the highest field index, not a count: for fields 0 to 3 the buffer
    // holds four doubles and the call passes 3.
    void(__stdcall* ReadNumDB)(std::int32_t, double*, std::int32_t) = nullptr;
    void(__stdcall* ReadPCharDB)(std::int32_t, std::int32_t, wchar_t*) = nullptr;
    void(__stdcall* WriteNumDB)(std::int32_t, const double*, std::int32_t) = nullptr;
    void(__stdcall* SaveDB)(const wchar_t*) = nullptr;
    void(__stdcall* CloseDB)() = nullptr;
    void(__stdcall* SetDBReport)(ReportFn) = nullptr;

    KolvarApi() {
        module = ::LoadLibraryW(L"kolvar.dll");
        if (module == nullptr) {
            return;
        }
        find(LoadDB, "LoadDB");
        find(ReadNumDB, "ReadNumDB");
        find(ReadPCharDB, "ReadPCharDB");
        find(WriteNumDB, "WriteNumDB");
        find(SaveDB, "SaveDB");
        find(CloseDB, "CloseDB");
        find(SetDBReport, "SetDBReport");
    }
    ~KolvarApi() {
        if (module != nullptr) {
            ::FreeLibrary(module);
        }
    }
    // A copy would free the same module handle a second time.
    KolvarApi(const KolvarApi&) = delete;
    KolvarApi& operator=(const KolvarApi&) = delete;

    // Also false when the library did not load, because the constructor then returns with every
    // pointer still null.
    bool complete() const {
        return LoadDB && ReadNumDB && ReadPCharDB && WriteNumDB && SaveDB && CloseDB && SetDBReport;
    }

  private:
    // A missing export leaves `fn` null. The cast cannot check a signature, so the types declared
    // above must match the library's.
    template <typename Fn> void find(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(::GetProcAddress(module, name));
    }
};

} // namespace kolvar_test
