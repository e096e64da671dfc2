// Masks every floating-point exception for the lifetime of the guard and
// restores the caller's x87 control word (and MXCSR) afterwards. Hosts built
// with Pascal-family toolchains run with exceptions unmasked; inside our code
// failures are detected from results and status flags, never by traps.
//
// A guard sits on every solve and evaluation, so it does only what is
// needed: a control word that already masks everything at 64-bit precision
// and rounding to nearest is left alone; one that masks everything at
// another precision or rounding is loaded and given back (a cheap change);
// and when exceptions are unmasked, the x87 environment is stored (which
// masks every exception in one instruction) and loaded back with its status
// flags cleared. Changing the exception masks by loading a control word
// costs about twice as much on current processors. The environment holds
// the register tags too, so a guard may only sit in a function that returns
// no x87 value.
#pragma once

#include <cstdint>

inline std::uint16_t callerControlWord() {
    std::uint16_t controlWord;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    return controlWord;
}

// WithSse: also mask the SSE exceptions inside, for code that may run SSE
// instructions (library calls); our own arithmetic is x87 only.
template <bool WithSse> class BasicFpuGuard {
  public:
    BasicFpuGuard() {
        std::uint16_t control;
        asm volatile("fnstcw %0" : "=m"(control));
        if ((control & kPrecisionRoundingMasks) == kExtendedNearestMasked) {
            restore_ = Restore::Nothing;
        } else if ((control & kX87Exceptions) == kX87Exceptions) {
            // Masked already: only precision or rounding change, which a
            // control-word load does cheaply, and no flag can trap later.
            restore_ = Restore::ControlWord;
            saved_.control = control;
            loadMasked();
        } else {
            // Stores the caller's environment and masks every exception,
            // which also settles the caller's pending ones.
            restore_ = Restore::Environment;
            asm volatile("fnstenv %0" : "=m"(saved_));
            if ((control & kPrecisionRounding) != kExtendedNearest) {
                loadMasked();
            }
        }
        if constexpr (WithSse) {
            asm volatile("stmxcsr %0" : "=m"(savedMxcsr_));
            if ((savedMxcsr_ & kSseMasks) != kSseMasks) {
                std::uint32_t mxcsr = savedMxcsr_ | kSseMasks;
                asm volatile("ldmxcsr %0" : : "m"(mxcsr));
            }
        }
    }
    ~BasicFpuGuard() {
        if (restore_ == Restore::ControlWord) {
            asm volatile("fldcw %0" : : "m"(saved_.control));
        } else if (restore_ == Restore::Environment) {
            // The caller's control word and tags come back, its status
            // word without exception flags: none is left to trap.
            saved_.status &= static_cast<std::uint16_t>(~kStatusFlags);
            asm volatile("fldenv %0" : : "m"(saved_));
        }
        if constexpr (WithSse) {
            // SSE exceptions trap only at the instruction that raises them:
            // the caller's MXCSR simply comes back as it was.
            std::uint32_t mxcsr = 0;
            asm volatile("stmxcsr %0" : "=m"(mxcsr));
            if (mxcsr != savedMxcsr_) {
                asm volatile("ldmxcsr %0" : : "m"(savedMxcsr_));
            }
        }
    }
    BasicFpuGuard(const BasicFpuGuard&) = delete;
    BasicFpuGuard& operator=(const BasicFpuGuard&) = delete;

    // 64-bit mantissa, round to nearest, all six exceptions masked.
    static constexpr std::uint16_t kAllMaskedExtended = 0x037F;
    static constexpr std::uint16_t kX87Exceptions = 0x003F;
    static constexpr std::uint32_t kSseMasks = 0x1F80;

  private:
    // Precision and rounding (bits 8 to 11) and the six masks.
    static constexpr std::uint16_t kPrecisionRounding = 0x0F00;
    static constexpr std::uint16_t kExtendedNearest = 0x0300;
    static constexpr std::uint16_t kPrecisionRoundingMasks = kPrecisionRounding | kX87Exceptions;
    static constexpr std::uint16_t kExtendedNearestMasked = kExtendedNearest | kX87Exceptions;
    // The six exception flags, the stack fault, the summary and busy bits.
    static constexpr std::uint16_t kStatusFlags = 0x80FF;

    // The x87 environment as fnstenv stores it in 32-bit protected mode.
    struct Environment {
        std::uint16_t control;
        std::uint16_t unused1;
        std::uint16_t status;
        std::uint16_t unused2;
        std::uint32_t rest[5]; // tags, instruction and operand pointers
    };
    static_assert(sizeof(Environment) == 28);

    static void loadMasked() {
        std::uint16_t masked = kAllMaskedExtended;
        asm volatile("fldcw %0" : : "m"(masked));
    }

    enum class Restore : std::uint8_t { Nothing, ControlWord, Environment };
    Environment saved_; // only the control word with Restore::ControlWord
    Restore restore_ = Restore::Nothing;
    std::uint32_t savedMxcsr_ = 0;
};

using FpuGuard = BasicFpuGuard<true>;
// For code that runs only our own x87 arithmetic (the device evaluation).
using X87Guard = BasicFpuGuard<false>;
