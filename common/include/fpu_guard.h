// Masks every floating-point exception for the lifetime of the guard and
// restores the caller's x87 control word and MXCSR afterwards. Hosts built
// with Pascal-family toolchains run with exceptions unmasked; inside our code
// failures are detected from results and status flags, never by traps.
//
// The guard sits on every evaluation the solver makes, so it does only what
// is needed: a control word already masked is not loaded again, and the
// x87 status flags are cleared on the way out when one of them is unmasked by
// the caller's control word (it would trap at the caller's next instruction).
#pragma once

#include <cstdint>

class FpuGuard {
  public:
    FpuGuard() {
        asm volatile("fnstcw %0" : "=m"(savedControl_));
        asm volatile("stmxcsr %0" : "=m"(savedMxcsr_));
        if (savedControl_ != kAllMaskedExtended) {
            // Loading a masking control word also settles the caller's pending
            // exceptions: nothing traps while the guard is in place.
            std::uint16_t control = kAllMaskedExtended;
            asm volatile("fldcw %0" : : "m"(control));
        }
        if ((savedMxcsr_ & kSseMasks) != kSseMasks) {
            std::uint32_t mxcsr = savedMxcsr_ | kSseMasks;
            asm volatile("ldmxcsr %0" : : "m"(mxcsr));
        }
    }
    ~FpuGuard() {
        std::uint16_t status = 0;
        asm volatile("fnstsw %0" : "=m"(status));
        std::uint16_t unmasked = static_cast<std::uint16_t>(~savedControl_ & kX87Exceptions);
        if ((status & unmasked) != 0) {
            asm volatile("fnclex");
        }
        if (savedControl_ != kAllMaskedExtended) {
            asm volatile("fldcw %0" : : "m"(savedControl_));
        }
        // Our code uses no SSE arithmetic: the caller's MXCSR comes back as it was.
        std::uint32_t mxcsr = 0;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        if (mxcsr != savedMxcsr_) {
            asm volatile("ldmxcsr %0" : : "m"(savedMxcsr_));
        }
    }
    FpuGuard(const FpuGuard&) = delete;
    FpuGuard& operator=(const FpuGuard&) = delete;

    // 64-bit mantissa, round to nearest, all six exceptions masked.
    static constexpr std::uint16_t kAllMaskedExtended = 0x037F;
    static constexpr std::uint16_t kX87Exceptions = 0x003F;
    static constexpr std::uint32_t kSseMasks = 0x1F80;
    // Kept for callers that load the masked state themselves.
    static constexpr std::uint32_t kSseAllMasked = 0x1F80;

  private:
    std::uint16_t savedControl_ = 0;
    std::uint32_t savedMxcsr_ = 0;
};
