#include "device/fast_path/temperature_cache.h"

#include "device/fast_path/input_screens.h"

#include <cpuid.h>

#include <cmath>

namespace tarvex::device::cache {

Entry entries[kEntries];

namespace {

using namespace thermal;

bool processorHasSse2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}

// The state's values in the order of ValueIndex.
void valuesOf(const ThermalState& s, long double (&x)[ValueCount]) {
    x[Tk] = s.tk;
    x[Ut] = s.relations.Ut;
    x[Gamma] = s.relations.gamma;
    x[Root2Ut] = s.relations.root2Ut;
    x[Vt0] = s.relations.Vt0;
    x[Mobility] = s.mobility;
    x[Beta] = s.beta;
    x[C0] = s.c0;
}

// x rounded to a double through memory: the compiler may otherwise keep a
// converted value in an x87 register at its full precision.
double roundedToDouble(long double x) {
    double d;
    asm("fstpl %0" : "=m"(d) : "t"(x) : "st");
    return d;
}

// x as high + low, true when that sum gives x back exactly (and low is 0
// where a view reads no low part).
bool split(long double x, ValueIndex n, CachedValue& parts) {
    parts.high = roundedToDouble(x);
    parts.low = roundedToDouble(x - parts.high);
    long double back =
        hasLowPart(n) ? static_cast<long double>(parts.high) + parts.low : parts.high;
    return back == x && (hasLowPart(n) || parts.low == 0);
}

// Every value split into `parts`; false when one does not split exactly.
bool splitsExactly(const long double (&x)[ValueCount], CachedValue (&parts)[ValueCount]) {
    for (int n = 0; n < ValueCount; ++n) {
        if (!split(x[n], static_cast<ValueIndex>(n), parts[n])) {
            return false;
        }
    }
    return true;
}

void writeDouble(double& to, double x) {
    asm volatile("fstpl %0" : "=m"(to) : "t"(x) : "st", "memory");
}

void fill(CachedValue* values, const CachedValue (&parts)[ValueCount]) {
    for (int n = 0; n < ValueCount; ++n) {
        writeDouble(values[n].high, parts[n].high);
        writeDouble(values[n].low, parts[n].low);
    }
}

// Caches the state unless another thread is writing the entry.
void write(Entry& e, const double* p, const Extended& celsius, RelationFailure failure,
           const CachedValue (&parts)[ValueCount]) {
    std::uint32_t before = e.sequence.load(std::memory_order_relaxed);
    if ((before & 1) != 0 ||
        !e.sequence.compare_exchange_strong(before, before + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
        return;
    }
    std::atomic_thread_fence(std::memory_order_release);
    for (int w = 0; w < kKeyWords; ++w) {
        e.key[w].store(keyWord(p, celsius, w), std::memory_order_relaxed);
    }
    e.failure.store(static_cast<std::uint32_t>(failure), std::memory_order_relaxed);
    fill(e.values, parts);
    std::uint32_t after = before + 2 == 0 ? 2 : before + 2; // never back to "empty"
    e.sequence.store(after, std::memory_order_release);
}

// Inside the bounds of the screens (input_screens.h): every value the
// evaluation reads below 2^1000, the bulk potential at least 2^-1000.
bool isInsideScreenBounds(const ThermalState& s) {
    constexpr long double kLimit = 0x1p1000L;
    auto bounded = [](long double x) { return std::fabs(x) < kLimit; }; // false for a NaN
    const BiasFree& r = s.relations;
    return r.failure == RelationFailure::None && bounded(r.Ut) && r.Ut >= 1 / kLimit &&
           bounded(r.gamma) && bounded(r.root2Ut) && bounded(r.Vt0) && bounded(s.beta) &&
           bounded(s.c0);
}

bool hasNonzeroKeySlots(const double* p) {
    bool nonzero = true;
    for (int n : kNonzeroKeySlots) {
        nonzero &= screens::isNonzero(p[n]);
    }
    return nonzero;
}

} // namespace

const bool cpuHasSse2 = processorHasSse2();

void computeAndCache(const double* p, const Extended& celsius, FreshView& fresh) {
    ThermalState s = computeThermalState(p, celsius.load());
    valuesOf(s, fresh.values);
    fresh.failed = s.relations.failure;
    CachedValue parts[ValueCount];
    if (!isInsideScreenBounds(s) || !hasNonzeroKeySlots(p) || !splitsExactly(fresh.values, parts)) {
        return; // computed afresh at every use
    }
    unsigned place = placeOf(p, celsius);
    Entry& first = entries[place];
    Entry& second = entries[place ^ 1];
    // The less used of the two places gives way.
    bool firstLessUsed = first.sequence.load(std::memory_order_relaxed) <=
                         second.sequence.load(std::memory_order_relaxed);
    write(firstLessUsed ? first : second, p, celsius, s.relations.failure, parts);
}

} // namespace tarvex::device::cache
