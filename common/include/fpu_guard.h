// Masks every floating-point exception for the lifetime of the guard and
// restores the caller's x87 control word and MXCSR afterwards. Hosts built
// with Pascal-family toolchains run with exceptions unmasked; inside our code
// failures are detected from results and status flags, never by traps.
#pragma once

#include <cstdint>

class FpuGuard {
  public:
    FpuGuard() {
        asm volatile("fnstcw %0" : "=m"(savedControl_));
        asm volatile("stmxcsr %0" : "=m"(savedMxcsr_));
        std::uint16_t control = kAllMaskedExtended;
        asm volatile("fnclex\n\tfldcw %0" : : "m"(control));
        std::uint32_t mxcsr = kSseAllMasked;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
    }
    ~FpuGuard() {
        // Pending flags must go before an unmasking control word returns,
        // or the host's next floating-point instruction would trap.
        asm volatile("fnclex\n\tfldcw %0" : : "m"(savedControl_));
        std::uint32_t mxcsr = savedMxcsr_ & ~kSseFlags;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
    }
    FpuGuard(const FpuGuard&) = delete;
    FpuGuard& operator=(const FpuGuard&) = delete;

    // 64-bit mantissa, round to nearest, all six exceptions masked.
    static constexpr std::uint16_t kAllMaskedExtended = 0x037F;
    static constexpr std::uint32_t kSseAllMasked = 0x1F80;
    static constexpr std::uint32_t kSseFlags = 0x003F;

  private:
    std::uint16_t savedControl_ = 0;
    std::uint32_t savedMxcsr_ = 0;
};
