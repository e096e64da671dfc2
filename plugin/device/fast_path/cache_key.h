// The key of a cached temperature state (temperature_cache.h): the exact
// bits of the block slots and the temperature it was computed from, the
// entry it is cached in, and the comparison of a cached key with the inputs
// of an evaluation.
#pragma once

#include "device/parameter_block.h"
#include "host_records.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tarvex::device::cache {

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

// A cached key: atomics, as another thread may rewrite it meanwhile.
using KeyWords = std::atomic<std::uint32_t>[kKeyWords];

// Entries chosen by the key itself, two places for each key (placeOf and
// the one beside it): blocks of one model at one temperature share an
// entry, and a few models at a few temperatures do not evict each other at
// every call.
constexpr unsigned kEntries = 32;

// From the words that differ most between blocks and temperatures: the
// temperature and the upper halves of channel, Na, Cox, Nox and Ni. Pairs
// joined by xor and the pairs by addition, which the compiler cannot
// regroup into one chain: the evaluation waits for the entry's address.
inline unsigned placeOf(const double* p, const Extended& celsius) {
    auto word = [&](int w) { return keyWord(p, celsius, w); };
    std::uint32_t temperature = (word(kTemperatureWord) ^ word(kTemperatureWord + 1)) +
                                (word(kTemperatureWord + 2) ^ word(1));
    std::uint32_t slots = (word(3) ^ word(13)) + (word(19) ^ word(21));
    static_assert(kEntries == 1u << (32 - 27));
    return ((temperature ^ slots) * 0x9E3779B1u) >> 27;
}

// Whether the key words of a stable entry are these inputs, word by word.
inline bool holds(const KeyWords& key, const double* p, const Extended& celsius) {
    // All words, then one test: a hit (the common case) compares them all anyway.
    std::uint32_t difference = 0;
#pragma GCC unroll 32
    for (int w = 0; w < kKeyWords; ++w) {
        difference |= key[w].load(std::memory_order_relaxed) ^ keyWord(p, celsius, w);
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
// instruction. Only where the processor has SSE2; in asm, as the entry's
// words may be rewritten meanwhile (the sequence check then catches it). No floating-point
// instruction: the loads and comparisons are bitwise and raise nothing.
inline bool holdsBySse2(const KeyWords& key, const double* p, const Extended& celsius) {
    static_assert(kKeySlotCount == 11 && kTemperatureWord == 22 && kKeyWords == 25);
    using Block = const double[kBlockSlots];
    using Words = const std::uint32_t[kKeyWords];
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
        : [p] "r"(p), [t] "r"(celsius.bytes), [k] "r"(key), "m"(*reinterpret_cast<Block*>(p)),
          "m"(*reinterpret_cast<const std::uint8_t(*)[8]>(celsius.bytes)),
          "m"(*reinterpret_cast<Words*>(key)), [s0] "i"(8 * kKeySlots[0]),
          [s1] "i"(8 * kKeySlots[1]), [s2] "i"(8 * kKeySlots[2]), [s3] "i"(8 * kKeySlots[3]),
          [s4] "i"(8 * kKeySlots[4]), [s5] "i"(8 * kKeySlots[5]), [s6] "i"(8 * kKeySlots[6]),
          [s7] "i"(8 * kKeySlots[7]), [s8] "i"(8 * kKeySlots[8]), [s9] "i"(8 * kKeySlots[9]),
          [s10] "i"(8 * kKeySlots[10])
        : TARVEX_XMM_CLOBBERS);
    constexpr int kTopWord = kKeyWords - 1;
    return sameBytes == 0xFFFFu &&
           key[kTopWord].load(std::memory_order_relaxed) == keyWord(p, celsius, kTopWord);
}

} // namespace tarvex::device::cache
