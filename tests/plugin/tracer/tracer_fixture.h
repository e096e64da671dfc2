// The curve tracer's code linked directly, with the built libraries loaded as
// a host loads them: the real zerbin.dll, kolvar.dll and qx41.dll, and
// Tarvex.dll itself for its resources (strings, MOSHAUT) and for the
// evaluator CalCompo that the test circuit's transistor elements name. The
// plugin-wide state is set as registration and the tool-menu object leave
// it, and the editor value set as the model picker leaves it after an import.
#pragma once

#include "export_signatures.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tracer_test {

using namespace testing_support;

// Records of the tests' database (tests/plugin/tracer/DBMos.xml).
enum Record : int {
    TRN10 = 1,    // N channel, own bulk pin, power limit 1 W, thermal resistance 0
    TRP10 = 2,    // P channel, own bulk pin, power limit 1 W, thermal resistance 0
    TVN10 = 3,    // N channel, thermal resistance 150 K/W
    TRN10NP = 4,  // N channel without power limit
    TRN10VX0 = 5, // N channel with Vx = 0: every drain-current evaluation reports
    TVN400P = 6,  // N channel, bulk tied to the source
    TRP10NP = 7,  // P channel without power limit
};

struct LibrarySet {
    Library zerbin{L"zerbin.dll"};
    Library kolvar{L"kolvar.dll"};
    Library qx41{L"qx41.dll"};
    Library tarvex{L"Tarvex.dll"};
};

class TracerEnvironment {
  public:
    explicit TracerEnvironment(std::uint16_t langCode = 9);
    ~TracerEnvironment();
    TracerEnvironment(const TracerEnvironment&) = delete;
    TracerEnvironment& operator=(const TracerEnvironment&) = delete;

    // ParMos, NomCompo and NumEnreg as an import of the record leaves them.
    void importModel(int record);
    // A library table of these entries in place of the usual one.
    void useTable(const std::vector<LibraryEntry>& entries);

    std::wstring number(long double v) const; // FloatToStrQorv's text
    long double parse(const std::wstring& text) const;
    // Texts shown by the host that begin with `prefix`.
    std::vector<std::wstring> texts(const std::wstring& prefix) const;
    int count(const std::wstring& prefix, const std::wstring& containing) const;

    HostWindow host;
    LibrarySet libs;
    std::unique_ptr<LibraryTable> table;
    std::unique_ptr<GuardedHostArray<TabLibDll>> customTable;
    GuardedHostArray<double> settings{10};
    std::uint16_t langCode;
};

// The usual table: the four libraries, the plugin under its kind code.
std::unique_ptr<LibraryTable> usualTable(const LibrarySet& libs);

// Pumps this thread's messages (keyboard through the dialog manager of
// `dialog`) until `done` or `timeoutMs`; true when done.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog = nullptr);
void pumpFor(DWORD ms, HWND dialog = nullptr);

} // namespace tracer_test
