// The x87 exception masks of a solve, put on only where they are needed.
//
// A Pascal-family host calls with invalid operation, division by zero and
// overflow unmasked. Masking them (storing the x87 environment and loading
// it back) costs about 230 cycles, a tenth of a solve that continues a
// sweep, and a control-word load that changes the masks costs twice that.
// So a solve starts under the caller's own control word, and the masks go
// on (mask()) before any x87 operation that is not shown unable to raise
// those three exceptions. Every function that runs before them keeps one
// invariant:
//
//   Under the caller's word, an x87 instruction only ever loads a value
//   that passed a bit test (x87_bit_tests.h) or that was worked out from
//   such values within the bounds the tests set: nothing it computes
//   overflows its destination, nothing it compares or converts is a NaN,
//   no divisor is zero. The bits are those a masked solve gives.
//
// What the tests do not cover (a circuit read for the first time, a start
// from the host's voltages, a Jacobian formed anew, a damped step, a
// failure) runs masked, as the whole solve once did.
#pragma once

#include "fpu_guard.h"

#include <cstdint>
#include <optional>

namespace zerbin {

class DeferredX87Masks {
  public:
    // Masked at once when the caller's word does not select 64-bit
    // precision and rounding to nearest with the denormal, underflow and
    // precision exceptions masked (ordinary arithmetic raises them), when it
    // masks every exception already (nothing to defer), or when the caller
    // left an exception pending that its word unmasks.
    DeferredX87Masks();
    // The caller's control word comes back, and no flag it unmasks is left.
    ~DeferredX87Masks();
    DeferredX87Masks(const DeferredX87Masks&) = delete;
    DeferredX87Masks& operator=(const DeferredX87Masks&) = delete;

    bool masked() const { return guard_.has_value(); }
    // Every exception masked from here to the end of the solve.
    void mask() {
        if (!guard_) {
            engage();
        }
    }
    // Masks unless `safe()`, a bit test of what the next operations load
    // (skipped once masked).
    template <typename Test> void maskUnless(Test&& safe) {
        if (!guard_ && !safe()) {
            engage();
        }
    }
    // After an evaluator returned: it may have left the control word
    // changed or an exception pending. Inline: a sweep's solve passes here
    // at every evaluation.
    void afterCall() {
        if (guard_) {
            return;
        }
        // The memory clobber keeps the loads of what the evaluator returned
        // after the test.
        std::uint16_t control = 0, status = 0;
        asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(control), "=m"(status) : : "memory");
        if (control != callerControl_ || pending(control, status)) {
            engage();
        }
    }

  private:
    // Bits 8-11: precision and rounding; 1, 4 and 5: the denormal,
    // underflow and precision masks.
    static constexpr std::uint16_t kUnmaskedRunMask = 0x0F32;
    static constexpr std::uint16_t kUnmaskedRun = 0x0332;
    static constexpr std::uint16_t kExceptionMasks = 0x003F;
    static constexpr std::uint16_t kErrorSummary = 0x0080;

    // An exception flag the word unmasks, which the next x87 instruction
    // (other than the non-waiting stores) would raise.
    static bool pending(std::uint16_t control, std::uint16_t status) {
        return (status & kErrorSummary) != 0 || (status & ~control & kExceptionMasks) != 0;
    }

    // Out of line, so that the x87 stack is empty when the environment is
    // stored (the registers' tags come back with it at the end).
    [[gnu::noinline]] void engage();

    std::optional<X87Guard> guard_;
    std::uint16_t callerControl_ = 0;
};

} // namespace zerbin
