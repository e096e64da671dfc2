// The host runs with the x87 exceptions of a Pascal-built host unmasked, so
// that a plugin which forgets its own guard shows it. The host's own
// arithmetic on values from outside (netlists, model records) runs under this
// guard instead: masked, judged by its results, its flags cleared before the
// caller's control word comes back. Unlike the plugin's FpuGuard it leaves
// the x87 register tags alone, so values may stay on the stack across it.
// Its instructions clobber memory, so that operands are loaded inside; write
// the guarded results to volatile variables, so that they are computed inside.
#pragma once

#include <cstdint>

namespace host {

class MaskedArithmetic {
  public:
    MaskedArithmetic() {
        asm volatile("fnstcw %0" : "=m"(control_));
        asm volatile("stmxcsr %0" : "=m"(mxcsr_));
        const std::uint16_t masked = control_ | 0x3F;
        const std::uint32_t mxcsrMasked = mxcsr_ | 0x1F80;
        asm volatile("fldcw %0" : : "m"(masked) : "memory");
        asm volatile("ldmxcsr %0" : : "m"(mxcsrMasked) : "memory");
    }
    ~MaskedArithmetic() {
        const std::uint32_t mxcsr = mxcsr_ & ~0x3Fu; // no SSE flag left set
        asm volatile("fnclex\n\tfldcw %0" : : "m"(control_) : "memory");
        asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
    }
    MaskedArithmetic(const MaskedArithmetic&) = delete;
    MaskedArithmetic& operator=(const MaskedArithmetic&) = delete;

  private:
    std::uint16_t control_ = 0;
    std::uint32_t mxcsr_ = 0;
};

} // namespace host
