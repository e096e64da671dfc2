// The voltage links of a transistor's own elements: RDonne[1] to RDonne[4]
// are position offsets in R to the elements whose voltages control it.
// Inline: every evaluation follows three or four of them.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

// An exact whole number, read from its bits: the usual case, which needs no
// floating-point round trip through memory. False for anything else.
inline bool wholeNumber(double x, std::int32_t& n) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if ((bits << 1) == 0) {
        n = 0;
        return true;
    }
    if (exponent < 0 || exponent > 29) {
        return false;
    }
    std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int fraction = 52 - exponent;
    if ((mantissa & ((std::uint64_t{1} << fraction) - 1)) != 0) {
        return false;
    }
    auto magnitude = static_cast<std::int32_t>(mantissa >> fraction);
    n = (bits >> 63) != 0 ? -magnitude : magnitude;
    return true;
}

// V of link j (1 to 4) of element `self` at position i: the entry of Vm at
// the Indice of the element at i + RDonne[j] (rounded, ties to even), or 0
// when that Indice is negative. A link outside R or Vm is reported as a bad
// call of `exportName` and gives false.
inline bool linkedVoltage(const wchar_t* exportName, const RComposant& self,
                          HostArray<RComposant> r, HostArray<Extended> vm, std::int32_t i, int j,
                          long double& v) {
    // An offset beyond this cannot name an element of any host array.
    constexpr double kLargestOffset = 1073741824.0;
    double offset = self.RDonne[j];
    std::int32_t n;
    if (!wholeNumber(offset, n)) {
        if (!(std::fabs(offset) < kLargestOffset)) {
            reportBadLink(exportName, L"linked element of", i);
            return false;
        }
        n = nearestInteger(offset);
    }
    // i and |n| are below 2^31 and 2^30: the sum fits 32 unsigned bits, and
    // a negative one wraps beyond every count.
    std::uint32_t position = static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(n);
    if (position >= static_cast<std::uint32_t>(r.count())) {
        reportBadLink(exportName, L"linked element", static_cast<long long>(i) + n);
        return false;
    }
    std::int16_t indice = r.data()[position].Indice;
    if (indice < 0) {
        v = 0;
        return true;
    }
    if (indice >= vm.count()) {
        reportBadLink(exportName, L"Vm", indice);
        return false;
    }
    v = vm.data()[indice].load();
    return true;
}

} // namespace tarvex::device
