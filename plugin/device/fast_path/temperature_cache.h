// A cache of temperature states (thermal_state.h) for the blocks evaluated
// last. A cached state is used only when every input it was computed from
// is bit for bit the same, so it gives exactly what a fresh computation
// gives, whatever the host rewrote meanwhile.
//
// The cache is shared by all threads without a lock (CalCompo takes none):
// each entry is a sequence lock. A reader computes with the entry's values
// where they lie and keeps the result only when the entry did not change
// while it read them; otherwise, and when no entry holds its inputs, it
// computes the state afresh (and caches it, unless another thread is
// writing the entry).
//
// For the fast path (unguarded_evaluation.h) only states inside the bounds
// of the screens (input_screens.h) are cached, so an unguarded evaluation
// computes with values inside them even while another thread rewrites the
// entry it reads (a value read meanwhile is the sum of the doubles of two
// cached values, which stays far inside; the bulk potential, a single
// double, is never mixed); the sequence check then discards the result.
// Other states, a failure among them, are computed afresh at every use.
#pragma once

#include "device/fast_path/cache_key.h"
#include "device/thermal_state.h"
#include "host_records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tarvex::device {

namespace cache {

using thermal::ValueIndex;

// A cached value: the 80-bit value as the sum of two doubles, `high` (the
// value rounded to 53 bits) and `low` (the rest, at most 11 bits). Two
// plain x87 loads and one addition at the 64-bit precision every reader
// runs at (the guard selects it, the fast path requires it) give the value
// back exactly, where one 80-bit load costs several times as much. Only
// states whose every value splits so are cached.
struct alignas(16) CachedValue {
    double high;
    double low;
};

// The values rounded to 32 bits have no low part and are loaded alone.
constexpr bool hasLowPart(ValueIndex n) {
    return n != thermal::Tk && n != thermal::Ut;
}

// A cached state's values, each loaded where it is used (in asm: the
// values may be rewritten by another thread meanwhile, which the sequence
// check then catches; each double is written by one instruction, so a
// value read meanwhile joins the parts of two cached values).
class CachedView {
  public:
    CachedView() = default;
    CachedView(const CachedValue* values, RelationFailure failure)
        : values_(values), failure_(failure) {}
    long double operator[](ValueIndex n) const {
        long double x;
        if (hasLowPart(n)) {
            asm("fldl %1\n\tfaddl %2" : "=&t"(x) : "m"(values_[n].high), "m"(values_[n].low));
        } else {
            asm("fldl %1" : "=t"(x) : "m"(values_[n].high));
        }
        return x;
    }
    RelationFailure failure() const { return failure_; }

  private:
    const CachedValue* values_ = nullptr;
    RelationFailure failure_ = RelationFailure::None;
};

// A state computed afresh, its values as they came (any 80-bit value).
struct FreshView {
    long double values[thermal::ValueCount];
    RelationFailure failed;
    long double operator[](ValueIndex n) const { return values[n]; }
    RelationFailure failure() const { return failed; }
};

// One entry, a sequence lock: the sequence is even while the entry is
// stable, odd while a writer fills it, 0 before it ever held a state. The
// key words and the failure are atomics; the values' doubles are read and
// written only by single x87 instructions in asm, so that no C++ access
// races, and a reader uses them only when the sequence did not change
// around its reads. The key comes first, on 16 bytes, for the comparison
// by SSE2 (holdsBySse2).
struct alignas(16) Entry {
    KeyWords key = {};
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint32_t> failure{0};
    CachedValue values[thermal::ValueCount] = {};
    std::uint8_t padding[16] = {}; // 256 bytes: an entry's address is a shift, not a product
};
static_assert(sizeof(Entry) == 256);
static_assert(offsetof(Entry, key) == 0 && sizeof(std::atomic<std::uint32_t>) == 4);
static_assert(alignof(Entry) == 16 && sizeof(Entry) % 16 == 0); // pcmpeqd reads the key in place

extern Entry entries[kEntries];

// Whether the processor has SSE2, found once at load.
extern const bool cpuHasSse2;

// The sequence of a stable entry that has held a state; false otherwise.
inline bool stableSequence(const Entry& e, std::uint32_t& sequence) {
    sequence = e.sequence.load(std::memory_order_acquire);
    return sequence != 0 && (sequence & 1) == 0;
}

// An open read of a cached state.
struct Reading {
    const Entry* entry = nullptr;
    std::uint32_t sequence = 0;
};

// Opens a read of entry e when it is stable and holds exactly these inputs.
inline bool beginReadAt(const Entry& e, const double* p, const Extended& celsius, Reading& reading,
                        CachedView& view) {
    if (!stableSequence(e, reading.sequence) ||
        !(cpuHasSse2 ? holdsBySse2(e.key, p, celsius) : holds(e.key, p, celsius))) {
        return false;
    }
    reading.entry = &e;
    view = CachedView(e.values,
                      static_cast<RelationFailure>(e.failure.load(std::memory_order_relaxed)));
    return true;
}

// Finds the entry that holds exactly these inputs; false when none does.
inline bool beginRead(const double* p, const Extended& celsius, Reading& reading,
                      CachedView& view) {
    unsigned place = placeOf(p, celsius);
    return beginReadAt(entries[place], p, celsius, reading, view) ||
           beginReadAt(entries[place ^ 1], p, celsius, reading, view);
}

// Whether the entry stayed as it was since beginRead.
inline bool endRead(const Reading& reading) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return reading.entry->sequence.load(std::memory_order_relaxed) == reading.sequence;
}

// Key slots the cache holds no state for while one is 0 (by its bits): the
// fast path leaves out their zero checks. Such a state would not be finite
// or inside the bounds anyway; the cache tests them all the same.
constexpr int kNonzeroKeySlots[] = {slot::Length, slot::Cox, slot::Ni};

constexpr bool isNonzeroKeySlot(int n) {
    for (int k : kNonzeroKeySlots) {
        if (k == n) {
            return true;
        }
    }
    return false;
}

// Computes the state and caches it where the fast path may use it.
void computeAndCache(const double* p, const Extended& celsius, FreshView& fresh);

} // namespace cache

// use(view) with the state of block `p` at the temperature `celsius` (an
// entry of the host's temperature vector), the view a cached one
// (CachedView) or a fresh one (FreshView). `use` must only compute: it may
// run twice.
template <typename Use> auto withThermalState(const double* p, const Extended& celsius, Use&& use) {
    cache::Reading reading;
    cache::CachedView view;
    if (cache::beginRead(p, celsius, reading, view)) {
        auto result = use(view);
        if (cache::endRead(reading)) {
            return result;
        }
    }
    cache::FreshView fresh;
    cache::computeAndCache(p, celsius, fresh);
    return use(std::as_const(fresh));
}

// The whole state through the cache (for tests and the operating point).
inline ThermalState thermalState(const double* p, const Extended& celsius) {
    using namespace thermal;
    return withThermalState(p, celsius, [](const auto& v) {
        ThermalState s;
        s.tk = v[Tk];
        s.relations = {v[Ut], v[Gamma], v[Root2Ut], v[Vt0], v.failure()};
        s.mobility = v[Mobility];
        s.beta = v[Beta];
        s.c0 = v[C0];
        return s;
    });
}

} // namespace tarvex::device
