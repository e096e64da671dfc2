#include "continuation.h"

#include "short_vectors.h"
#include "x87_bit_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace zerbin {

namespace {
// Steps count as the same within this fraction (a sum of equal steps
// carries rounding).
constexpr double kSameStep = 1e-6;
// Bit tests under the caller's control word (x87_masks.h): the data that
// moved, so that a step between two stays below 2^1001; the steps compared,
// so that their difference fits a double; the potentials extrapolated from,
// which then give a start below 2^68.
constexpr std::uint32_t kDataLog2Bound = 1000;
constexpr std::uint32_t kStepLog2Bound = 1022;
constexpr std::uint32_t kPotentialLog2Bound = 64;

bool allBelowPotentialBound(const std::vector<long double>& u) {
    bool below = true;
    for (const long double& x : u) {
        below &= x87_bits::isOrdinaryBelow<kPotentialLog2Bound>(&x);
    }
    return below;
}

// Byte for byte, 16 bytes at a time: the C library's memcmp compares a
// byte at a time, and every solve compares every element's data and the
// voltages it gave back.
inline bool sameBytes(const void* a, const void* b, std::size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    __m128i difference = _mm_setzero_si128();
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) {
        __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at));
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + at));
        difference = _mm_or_si128(difference, _mm_xor_si128(u, v));
    }
    unsigned rest = 0;
    if (at < n && n >= 16) {
        // The last 16 bytes, overlapping those compared already.
        __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + n - 16));
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + n - 16));
        difference = _mm_or_si128(difference, _mm_xor_si128(u, v));
    } else {
        for (; at < n; ++at) {
            rest |= static_cast<unsigned>(x[at] ^ y[at]);
        }
    }
    return rest == 0 &&
           _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128())) == 0xFFFF;
}

// n >= 16 bytes, 16 at a time, the last 16 overlapping those copied already:
// a few instructions for the voltages an entry at a time took three moves.
inline void copyBytes(void* to, const void* from, std::size_t n) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
    }
    if (at < n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16)));
    }
}

// The count voltages at `from` into `to`.
void keepVoltages(std::vector<Extended>& to, const Extended* from, std::size_t count) {
    if (count * sizeof(Extended) < 16) {
        copyInto(to, from, count);
        return;
    }
    to.resize(count);
    copyBytes(to.data(), from, count * sizeof(Extended));
}

// An element's data as pairs of doubles, each pair compared in one SSE
// instruction.
constexpr std::size_t kDataPairs = kElementDataCount / 2;

// Bit i set where byte i of the two doubles at a and the two at b agree. In
// SSE registers: through general ones, the compiler hands a value that
// differs on to the x87 unit by the stack, half by half, which stalls its
// load.
inline unsigned sameBytesMask(const double* a, const double* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

bool sameVoltages(const Extended* a, const Extended* b, std::size_t count) {
    return sameBytes(a, b, count * sizeof(Extended));
}
} // namespace

void Continuation::readData(const TBlockPar& block, bool compare, DeferredX87Masks& masks) {
    const RComposant* elements = *block.PR;
    const std::size_t count = watched_.size();
    constexpr std::size_t kBytes = sizeof elements[0].RDonne;
    step_.clear();
    dataCompared_ = compare && lastData_.size() == count * kElementDataCount;
    if (!dataCompared_) {
        return;
    }
    static_assert(kBytes == 16 * kDataPairs);
    for (std::size_t k = 0; k < count; ++k) {
        const double* now = elements[watched_[k]].RDonne;
        const double* before = &lastData_[k * kElementDataCount];
        // Two data at a time, by their bits: a datum stays the same when its
        // bits do (a NaN too), and the x87 unit compares only what moved.
        for (std::size_t pair = 0; pair < kDataPairs; ++pair) {
            const unsigned same = sameBytesMask(now + 2 * pair, before + 2 * pair);
            if (same == 0xFFFFu) {
                continue;
            }
            for (std::size_t half = 0; half < 2; ++half) {
                const std::size_t d = 2 * pair + half;
                if (((same >> (8 * half)) & 0xFFu) != 0xFFu) {
                    masks.maskUnless([&] {
                        return x87_bits::isBelow<kDataLog2Bound>(now[d]) &&
                               x87_bits::isBelow<kDataLog2Bound>(before[d]);
                    });
                    step_.push_back({k * kElementDataCount + d, now[d] - before[d], now[d]});
                }
            }
        }
    }
}

void Continuation::keepData(const TBlockPar& block) {
    if (dataCompared_) {
        for (const Move& m : step_) {
            lastData_[m.at] = m.to;
        }
        return;
    }
    const RComposant* elements = *block.PR;
    const std::size_t count = watched_.size();
    lastData_.resize(count * kElementDataCount);
    for (std::size_t k = 0; k < count; ++k) {
        std::memcpy(&lastData_[k * kElementDataCount], elements[watched_[k]].RDonne,
                    sizeof elements[0].RDonne);
    }
}

bool Continuation::sameStep(DeferredX87Masks& masks) const {
    if (step_.empty() || step_.size() != lastStep_.size()) {
        return false;
    }
    masks.maskUnless([&] {
        bool below = true;
        for (std::size_t k = 0; k < step_.size(); ++k) {
            below &= x87_bits::isBelow<kStepLog2Bound>(step_[k].by) &&
                     x87_bits::isBelow<kStepLog2Bound>(lastStep_[k].by);
        }
        return below;
    });
    for (std::size_t k = 0; k < step_.size(); ++k) {
        if (step_[k].at != lastStep_[k].at ||
            !(std::fabs(step_[k].by - lastStep_[k].by) <= kSameStep * std::fabs(lastStep_[k].by))) {
            return false;
        }
    }
    return true;
}

bool Continuation::begin(const TBlockPar& block, std::size_t nodes, std::vector<long double>& u,
                         DeferredX87Masks& masks) {
    continues_ = haveLast_ && lastVm_.size() <= static_cast<std::size_t>(block.j) + 1 &&
                 sameVoltages(lastVm_.data(), block.Vm, lastVm_.size()) &&
                 last_.size() == nodes + 1;
    readData(block, continues_, masks);
    sameStep_ = false;
    if (!continues_) {
        return false;
    }
    copyInto(u, last_); // exactly what was given back, not re-derived from Vm
    sameStep_ = sameStep(masks);
    // The solutions the start is worked out from: the last, and those the
    // extrapolation below takes.
    const unsigned used = sameStep_ ? (2u << std::min(even_, 3)) - 1 : 1u;
    masks.maskUnless([&] { return (boundedSolutions_ & used) == used; });
    if (!sameStep_) {
        return true;
    }
    for (std::size_t k = 1; k < u.size(); ++k) {
        u[k] = even_ >= 3   ? 4 * last_[k] - 6 * previous_[k] + 4 * third_[k] - fourth_[k]
               : even_ == 2 ? 3 * last_[k] - 3 * previous_[k] + third_[k]
               : even_ == 1 ? 2 * last_[k] - previous_[k]
                            : last_[k];
    }
    return true;
}

void Continuation::giveBackStart(Extended* vm) const {
    std::copy(lastVm_.begin(), lastVm_.end(), vm);
}

void Continuation::succeeded(const TBlockPar& block, const std::vector<long double>& u) {
    keepData(block); // while step_ still holds this call's moves
    if (continues_) {
        // even_ counts the earlier solutions that lie on one even sweep with u.
        even_ = sameStep_ ? std::min(even_ + 1, 3) : 1;
        fourth_.swap(third_);
        third_.swap(previous_);
        previous_.swap(last_);
        lastStep_.swap(step_);
        boundedSolutions_ = (boundedSolutions_ << 1) & 0xFu;
    } else {
        even_ = 0;
        boundedSolutions_ = 0;
    }
    copyInto(last_, u);
    boundedSolutions_ |= allBelowPotentialBound(u) ? 1u : 0u;
    keepVoltages(lastVm_, block.Vm, static_cast<std::size_t>(block.j) + 1);
    haveLast_ = true;
}

} // namespace zerbin
