// The boundary guard of CalCompo, the export the solver calls for every
// element at every iteration. It does what FpuGuard does for the other
// exports (a definite control word with every exception masked inside, the
// caller's control word back on return, no flag left that the caller's
// control word would trap on, no C++ exception across the boundary), at a
// fraction of the cost: fnclex alone takes longer than a whole evaluation on
// some processors, so the flags are cleared only when one of them is set
// that the caller's control word leaves unmasked, and the status is not
// even read when the caller masks everything. Flags that the caller masks
// cannot trap and are left as they are.
#pragma once

#include "export_guard.h"

#include <cstdint>

namespace tarvex::device {

class EvaluationFpuGuard {
  public:
    EvaluationFpuGuard() {
        asm volatile("fnstcw %0" : "=m"(savedControl_));
        if (savedControl_ != kInside) {
            asm volatile("fldcw %0" : : "m"(kInside));
        }
#ifdef __SSE_MATH__
        // Only a build that does its floating-point arithmetic in SSE needs
        // the SSE control register too.
        asm volatile("stmxcsr %0" : "=m"(savedMxcsr_));
        std::uint32_t mxcsr = FpuGuard::kSseAllMasked;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
    }
    ~EvaluationFpuGuard() {
        if (savedControl_ != kInside) {
            // A mask bit of 0 in the control word means: that exception traps.
            // Into a register: a status store next to the saved control word
            // stalls the fldcw that reads it back.
            if ((savedControl_ & kExceptionBits) != kExceptionBits) {
                std::uint16_t status = 0;
                asm volatile("fnstsw %0" : "=a"(status));
                if ((status & ~savedControl_ & kExceptionBits) != 0) {
                    asm volatile("fnclex");
                }
            }
            asm volatile("fldcw %0" : : "m"(savedControl_));
        }
#ifdef __SSE_MATH__
        std::uint32_t mxcsr = savedMxcsr_ & ~FpuGuard::kSseFlags;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
    }
    EvaluationFpuGuard(const EvaluationFpuGuard&) = delete;
    EvaluationFpuGuard& operator=(const EvaluationFpuGuard&) = delete;

  private:
    // 64-bit mantissa, round to nearest, all exceptions masked, as FpuGuard.
    static constexpr std::uint16_t kInside = FpuGuard::kAllMaskedExtended;
    static constexpr std::uint16_t kExceptionBits = 0x3F;
    std::uint16_t savedControl_ = 0;
#ifdef __SSE_MATH__
    std::uint32_t savedMxcsr_ = 0;
#endif
};

// guarded() of export_guard.h with the evaluation's guard.
template <typename Result, typename Body>
Result guardedEvaluation(const wchar_t* exportName, Result failure, Body&& body) noexcept {
    EvaluationFpuGuard fpu;
    try {
        return body();
    } catch (...) {
        try {
            reportException(exportName);
        } catch (...) {
        }
        return failure;
    }
}

} // namespace tarvex::device
