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

#include "device/parameter_block.h"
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

// The slots the state is computed from; the temperature comes last.
constexpr int kKeySlots[] = {slot::Channel, slot::Na,   slot::Wi,  slot::Width,
                             slot::Length,  slot::EpsR, slot::Cox, slot::Wm,
                             slot::Xs,      slot::Nox,  slot::Ni};
constexpr int kKeySlotCount = sizeof kKeySlots / sizeof kKeySlots[0];
// The exact bits of the inputs as 32-bit words, the temperature's ten bytes
// in the last three (its two padding bytes 0): -0 and +0, or two NaNs, are
// different keys.
constexpr int kTemperatureWord = 2 * kKeySlotCount;
constexpr int kKeyWords = kTemperatureWord + 3;

inline std::uint32_t wordAt(const void* p, int byte) {
    std::uint32_t w;
    std::memcpy(&w, static_cast<const std::uint8_t*>(p) + byte, sizeof w);
    return w;
}

inline std::uint32_t keyWord(const double* p, const Extended& celsius, int w) {
    if (w < kTemperatureWord) {
        return wordAt(p + kKeySlots[w / 2], 4 * (w % 2));
    }
    if (w < kKeyWords - 1) {
        return wordAt(celsius.bytes, 4 * (w - kTemperatureWord));
    }
    std::uint16_t top;
    std::memcpy(&top, celsius.bytes + 8, sizeof top);
    return top;
}

// One entry, a sequence lock: the sequence is even while the entry is
// stable, odd while a writer fills it, 0 before it ever held a state. The
// key words and the failure are atomics; the values' doubles are read and
// written only by single x87 instructions in asm, so that no C++ access
// races, and a reader uses them only when the sequence did not change
// around its reads. The key comes first, on 16 bytes, for the comparison
// by SSE2 (holdsBySse2).
struct alignas(16) Entry {
    std::atomic<std::uint32_t> key[kKeyWords] = {};
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint32_t> failure{0};
    CachedValue values[thermal::ValueCount] = {};
    std::uint8_t padding[16] = {}; // 256 bytes: an entry's address is a shift, not a product
};
static_assert(sizeof(Entry) == 256);
static_assert(offsetof(Entry, key) == 0 && sizeof(std::atomic<std::uint32_t>) == 4);
static_assert(alignof(Entry) == 16 && sizeof(Entry) % 16 == 0); // pcmpeqd reads the key in place

// Entries chosen by the key itself, two places for each key: blocks of one
// model at one temperature share an entry, and a few models at a few
// temperatures do not evict each other at every call.
constexpr unsigned kEntries = 32;
extern Entry entries[kEntries];

// Whether the processor has SSE2, found once at load.
extern const bool cpuHasSse2;

// From the words that differ most between blocks and temperatures: the
// temperature and the upper halves of channel, Na, Cox, Nox and Ni. Pairs
// joined by xor and the pairs by addition, which the compiler cannot
// regroup into one chain: the evaluation waits for the entry's address.
inline unsigned placeOf(const double* p, const Extended& celsius) {
    auto word = [&](int w) { return keyWord(p, celsius, w); };
    std::uint32_t temperature = (word(kTemperatureWord) ^ word(kTemperatureWord + 1)) +
                                (word(kTemperatureWord + 2) ^ word(1));
    std::uint32_t slots = (word(3) ^ word(13)) + (word(19) ^ word(21));
    return ((temperature ^ slots) * 0x9E3779B1u) >> 27 & (kEntries - 1);
}

// The sequence of a stable entry that has held a state; false otherwise.
inline bool stableSequence(const Entry& e, std::uint32_t& sequence) {
    sequence = e.sequence.load(std::memory_order_acquire);
    return sequence != 0 && (sequence & 1) == 0;
}

// Whether the key of a stable entry is these inputs, word by word.
inline bool holds(const Entry& e, const double* p, const Extended& celsius) {
    // All words, then one test: a hit (the common case) compares them all anyway.
    std::uint32_t difference = 0;
#pragma GCC unroll 32
    for (int w = 0; w < kKeyWords; ++w) {
        difference |= e.key[w].load(std::memory_order_relaxed) ^ keyWord(p, celsius, w);
    }
    return difference == 0;
}

// The SSE registers an asm block overwrites are named only where the
// compiler may use them itself: the plugin is built for the x87 unit alone,
// where the compiler keeps nothing in them (and refuses their names).
#ifdef __SSE__
#define TARVEX_XMM_CLOBBERS "xmm0", "xmm1"
#else
#define TARVEX_XMM_CLOBBERS
#endif

// holds() by 16 bytes at a time, about a tenth of an evaluation faster: the
// key words 4k to 4k + 3 are the slots kKeySlots[2k] and kKeySlots[2k + 1]
// (the temperature's first eight bytes after the last slot), each chunk
// loaded as two 8-byte halves and compared with the entry's words in one
// instruction. Only where the processor has SSE2 (cpuHasSse2); in asm, as
// the entry's words may be rewritten meanwhile (the sequence check then
// catches it). No floating-point instruction: the loads and comparisons are
// bitwise and raise nothing.
inline bool holdsBySse2(const Entry& e, const double* p, const Extended& celsius) {
    static_assert(kKeySlotCount == 11 && kTemperatureWord == 22 && kKeyWords == 25);
    using Block = const double[kBlockSlots];
    using KeyWords = const std::uint32_t[kKeyWords];
    std::uint32_t sameBytes;
    asm("movq %c[s0](%[p]), %%xmm0\n\t"
        "movhps %c[s1](%[p]), %%xmm0\n\t"
        "pcmpeqd 0(%[k]), %%xmm0\n\t"
        "movq %c[s2](%[p]), %%xmm1\n\t"
        "movhps %c[s3](%[p]), %%xmm1\n\t"
        "pcmpeqd 16(%[k]), %%xmm1\n\t"
        "pand %%xmm1, %%xmm0\n\t"
        "movq %c[s4](%[p]), %%xmm1\n\t"
        "movhps %c[s5](%[p]), %%xmm1\n\t"
        "pcmpeqd 32(%[k]), %%xmm1\n\t"
        "pand %%xmm1, %%xmm0\n\t"
        "movq %c[s6](%[p]), %%xmm1\n\t"
        "movhps %c[s7](%[p]), %%xmm1\n\t"
        "pcmpeqd 48(%[k]), %%xmm1\n\t"
        "pand %%xmm1, %%xmm0\n\t"
        "movq %c[s8](%[p]), %%xmm1\n\t"
        "movhps %c[s9](%[p]), %%xmm1\n\t"
        "pcmpeqd 64(%[k]), %%xmm1\n\t"
        "pand %%xmm1, %%xmm0\n\t"
        "movq %c[s10](%[p]), %%xmm1\n\t"
        "movhps (%[t]), %%xmm1\n\t"
        "pcmpeqd 80(%[k]), %%xmm1\n\t"
        "pand %%xmm1, %%xmm0\n\t"
        "pmovmskb %%xmm0, %[same]"
        : [same] "=r"(sameBytes)
        : [p] "r"(p), [t] "r"(celsius.bytes), [k] "r"(e.key), "m"(*reinterpret_cast<Block*>(p)),
          "m"(*reinterpret_cast<const std::uint8_t(*)[8]>(celsius.bytes)),
          "m"(*reinterpret_cast<KeyWords*>(e.key)), [s0] "i"(8 * kKeySlots[0]),
          [s1] "i"(8 * kKeySlots[1]), [s2] "i"(8 * kKeySlots[2]), [s3] "i"(8 * kKeySlots[3]),
          [s4] "i"(8 * kKeySlots[4]), [s5] "i"(8 * kKeySlots[5]), [s6] "i"(8 * kKeySlots[6]),
          [s7] "i"(8 * kKeySlots[7]), [s8] "i"(8 * kKeySlots[8]), [s9] "i"(8 * kKeySlots[9]),
          [s10] "i"(8 * kKeySlots[10])
        : TARVEX_XMM_CLOBBERS);
    constexpr int kTopWord = kKeyWords - 1;
    return sameBytes == 0xFFFFu &&
           e.key[kTopWord].load(std::memory_order_relaxed) == keyWord(p, celsius, kTopWord);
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
        !(cpuHasSse2 ? holdsBySse2(e, p, celsius) : holds(e, p, celsius))) {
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
