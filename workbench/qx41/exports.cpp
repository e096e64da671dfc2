// The library's exports: thin stdcall entries with the device plugins'
// signatures. Floating-point exceptions are masked inside and no C++
// exception gets back to the caller. 16-bit and Boolean arguments arrive in
// 32-bit slots; only their low bits are used.
#include "component.h"
#include "evaluation.h"
#include "expansion.h"
#include "fpu_guard.h"
#include "host_array.h"
#include "host_records.h"
#include "report.h"

#include <windows.h>

#include <cstdint>

using namespace qx41;

namespace {

// The evaluation runs only x87 arithmetic: its guard leaves MXCSR alone.
template <typename Guard = FpuGuard, typename Body>
std::uint8_t guarded(std::uint8_t failure, Body&& body) noexcept {
    Guard fpu;
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

// True when the component was described. The parameter block is not used
// (and may be 0).
__stdcall std::uint8_t MakeCompo(HWND window, std::uint32_t i, PTAcRef a, TabDllRef, PTPaRef,
                                 double*, std::uint32_t) {
    return guarded(0, [&]() -> std::uint8_t {
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            report(window,
                   L"MakeCompo: component " + std::to_wstring(low16(i)) + L" outside the array",
                   errors::kBadComponent);
            return 0;
        }
        if (!describeComponent(*c)) {
            report(window, L"MakeCompo: unknown type " + std::to_wstring(c->RNumCompo),
                   errors::kUnknownType);
            return 0;
        }
        return 1;
    });
}

// True when the component's elements were written.
__stdcall std::uint8_t InitParCompo(HWND window, std::uint32_t i, std::uint16_t* cursor, PTAcRef a,
                                    PTRcRef r, TabDllRef, std::uint16_t* counter, PTPaRef,
                                    std::uint32_t, double*, std::uint32_t) {
    return guarded(0, [&]() -> std::uint8_t {
        return expandComponent(window, low16(i), HostArray<AComposant>::fromRef(a),
                               HostArray<RComposant>::fromRef(r), cursor, counter)
                   ? 1
                   : 0;
    });
}

// True when the evaluation failed. The arguments as one record in place
// (the solver calls this at every iteration).
__stdcall std::uint8_t CalCompo(CalCompoArguments arguments) {
    return guarded<X87Guard>(1,
                             [&]() -> std::uint8_t { return evaluateElement(arguments) ? 1 : 0; });
}

} // extern "C"
