// Plugin-wide state of the curve tracer: the private test circuit in the
// host's record formats, the transistor's parameter block and the inputs of
// a trace. Touched on the host's user-interface thread, and by the
// measurement thread while a trace runs (the window then changes nothing).
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tarvex::tracer {

constexpr std::int32_t kTestComponents = 4; // two sources, the transistor, the ground
constexpr std::int32_t kTestElements = 14;  // 2 + 2 + 9 + 1
constexpr int kParTestSlots = 67;           // 536 bytes

struct TracerState {
    OwnedHostArray<AComposant> TestAc;
    OwnedHostArray<RComposant> TestRc;
    std::uint16_t NbrCompoTest = 0; // component being added; 3 once complete
    std::uint16_t JNbrTest = 0;     // element cursor; 13 once complete
    // The transistor's device parameter block, owned here.
    std::unique_ptr<std::array<double, kParTestSlots>> ParTest;
    std::uint32_t transistorKind = 0; // the kind code of this plugin's table entry
    bool complete = false;            // the last construction ran to its end

    // Inputs of a trace, written by the window before the thread starts.
    long double ValTempera = 0;
    long double ValIdMx = 0;
    long double ValVdMx = 0;
    long double ValIncVg = 0;
    long double ValVgsMax = 0;

    // Written by the measurement thread.
    std::int32_t NbSommet = 0;
    std::int32_t NbIter = 0;

    double* parTest() const { return ParTest ? ParTest->data() : nullptr; }
};

TracerState& tracerState();

// The test circuit emptied and the parameter block released (window close,
// library unload). The trace inputs keep their values.
void releaseTestCircuit();

} // namespace tarvex::tracer
