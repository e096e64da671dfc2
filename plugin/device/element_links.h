// The voltage links of a transistor's own elements: RDonne[1] to RDonne[4]
// are position offsets in R to the elements whose voltages control it.
// Inline: every evaluation follows three or four of them.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cmath>
#include <cstdint>

namespace tarvex::device {

// Reports a link that leads outside R or Vm (a bad call of `exportName`).
[[gnu::cold]] void reportBadLink(const wchar_t* exportName, const wchar_t* what, long long index);

// x rounded by the control word, which rounds to the nearest integer, ties
// to even, inside the exports' guards (and by default). No library call.
inline std::int32_t nearestInteger(double x) {
    std::int32_t n;
    long double extended = x;
    asm("fistpl %0" : "=m"(n) : "t"(extended) : "st");
    return n;
}

// The 0 a link with a negative Indice reads.
inline constexpr Extended kZeroVoltage{};

// The Vm entry of link j (1 to 4) of element `self` at position i: the entry
// at the Indice of the element at i + RDonne[j] (rounded, ties to even), or
// kZeroVoltage when that Indice is negative. A link outside R or Vm gives
// nullptr, reported as a bad call of `exportName` unless that is nullptr. The entry is
// loaded where it is used: an 80-bit value kept in a local is spilled by
// 80-bit stores and loads, the slowest moves of the x87 unit.
inline const Extended* linkedEntry(const wchar_t* exportName, const RComposant& self,
                                   HostArray<RComposant> r, HostArray<Extended> vm, std::int32_t i,
                                   int j) {
    // An offset beyond this cannot name an element of any host array.
    constexpr double kLargestOffset = 1073741824.0;
    const double& offset = self.RDonne[j];
    // Rounded by the x87 unit whole or not: for a whole number that gives
    // the number itself, and one fistp is cheaper here than decoding the bits.
    if (!(std::fabs(offset) < kLargestOffset)) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"linked element of", i);
        }
        return nullptr;
    }
    std::int32_t n = nearestInteger(offset);
    // i and |n| are below 2^31 and 2^30: the sum fits 32 unsigned bits, and
    // a negative one wraps beyond every count.
    std::uint32_t position = static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(n);
    if (position >= static_cast<std::uint32_t>(r.count())) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"linked element", static_cast<long long>(i) + n);
        }
        return nullptr;
    }
    std::int16_t indice = r.data()[position].Indice;
    if (indice < 0) {
        return &kZeroVoltage;
    }
    if (indice >= vm.count()) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"Vm", indice);
        }
        return nullptr;
    }
    return vm.data() + indice;
}

// V of link j, the value of linkedEntry; false where that gives nullptr.
inline bool linkedVoltage(const wchar_t* exportName, const RComposant& self,
                          HostArray<RComposant> r, HostArray<Extended> vm, std::int32_t i, int j,
                          long double& v) {
    const Extended* entry = linkedEntry(exportName, self, r, vm, i, j);
    if (entry == nullptr) {
        return false;
    }
    v = entry->load();
    return true;
}

} // namespace tarvex::device
