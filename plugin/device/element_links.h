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

// The 0 a link with a negative Indice reads.
inline constexpr Extended kZeroVoltage{};

// R and Vm with their counts, read once for the three or four links of an
// evaluation.
struct LinkArrays {
    const RComposant* r;
    std::uint32_t rCount;
    const Extended* vm;
    std::uint32_t vmCount;

    LinkArrays(HostArray<RComposant> elements, HostArray<Extended> voltages)
        : r(elements.data()), rCount(static_cast<std::uint32_t>(elements.count())),
          vm(voltages.data()), vmCount(static_cast<std::uint32_t>(voltages.count())) {}
};

// |x| < 2^30, by the exponent of its bits (infinities and NaNs fail): no
// x87 load, which a signalling NaN would trap on under a host's control word.
inline bool isBelow2To30(const double& x) {
    std::uint32_t high; // sign, exponent and the top mantissa bits
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(&x) + 4, sizeof high);
    constexpr std::uint32_t kExponentOf2To30 = (1023u + 30u) << 20;
    return (high & 0x7FF00000u) < kExponentOf2To30;
}

// The Vm entry of link j (1 to 4) of element `self` at position i: the entry
// at the Indice of the element at i + RDonne[j] (rounded, ties to even), or
// kZeroVoltage when that Indice is negative. False for a link outside R or
// Vm, reported as a bad call of `exportName` unless that is nullptr.
// The entry is loaded where it is used: an 80-bit value kept in a local is
// spilled by 80-bit stores and loads, the slowest moves of the x87 unit.
inline bool linkedEntry(const wchar_t* exportName, const RComposant& self, const LinkArrays& arrays,
                        std::int32_t i, int j, const Extended*& entry) {
    // An offset beyond 2^30 cannot name an element of any host array.
    const double& offset = self.RDonne[j];
    if (!isBelow2To30(offset)) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"linked element of", i);
        }
        return false;
    }
    // Rounded by the x87 unit whole or not: for a whole number that gives
    // the number itself, and one fistp is cheaper here than decoding the bits.
    std::int32_t n = nearestInteger(offset);
    // i and |n| are below 2^31 and 2^30: the sum fits 32 unsigned bits, and
    // a negative one wraps beyond every count.
    std::uint32_t position = static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(n);
    if (position >= arrays.rCount) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"linked element", static_cast<long long>(i) + n);
        }
        return false;
    }
    std::int16_t indice = arrays.r[position].Indice;
    if (indice < 0) {
        entry = &kZeroVoltage;
        return true;
    }
    if (static_cast<std::uint32_t>(indice) >= arrays.vmCount) {
        if (exportName != nullptr) {
            reportBadLink(exportName, L"Vm", indice);
        }
        return false;
    }
    entry = arrays.vm + indice;
    return true;
}

// V of link j, the value of linkedEntry; false where that fails.
inline bool linkedVoltage(const wchar_t* exportName, const RComposant& self,
                          const LinkArrays& arrays, std::int32_t i, int j, long double& v) {
    const Extended* entry = nullptr;
    if (!linkedEntry(exportName, self, arrays, i, j, entry)) {
        return false;
    }
    v = entry->load();
    return true;
}

} // namespace tarvex::device
