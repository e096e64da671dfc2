// Masks every floating-point exception for the lifetime of the guard and
// restores the caller's x87 control word (and MXCSR) afterwards. Hosts built
// with Pascal-family toolchains run with exceptions unmasked; inside our code
// failures are detected from results and status flags, never by traps.
//
// A guard sits on every evaluation the solver makes, so it does only what is
// needed: a control word already masked is not loaded again, and the x87
// status flags are cleared on the way out only when one of them is unmasked
// by the caller's control word (it would trap at the caller's next
// floating-point instruction); flags the caller masks cannot trap and stay.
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
        asm volatile("fnstcw %0" : "=m"(savedControl_));
        if (savedControl_ != kAllMaskedExtended) {
            // A masking control word also settles the caller's pending
            // exceptions: nothing traps while the guard is in place.
            asm volatile("fldcw %0" : : "m"(kAllMaskedExtended));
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
        if (savedControl_ != kAllMaskedExtended) {
            if ((savedControl_ & kX87Exceptions) != kX87Exceptions) {
                // Into a register: a store beside the saved control word would
                // stall the fldcw that reads it back.
                std::uint16_t status = 0;
                asm volatile("fnstsw %0" : "=a"(status));
                if ((status & ~savedControl_ & kX87Exceptions) != 0) {
                    asm volatile("fnclex");
                }
            }
            asm volatile("fldcw %0" : : "m"(savedControl_));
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
    std::uint16_t savedControl_ = 0;
    std::uint32_t savedMxcsr_ = 0;
};

using FpuGuard = BasicFpuGuard<true>;
// For code that runs only our own x87 arithmetic (the device evaluation).
using X87Guard = BasicFpuGuard<false>;
