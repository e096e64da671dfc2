#include "x87_masks.h"

namespace zerbin {

namespace {

// Bits 8-11: precision and rounding; 1, 4 and 5: the denormal, underflow
// and precision masks.
constexpr std::uint16_t kUnmaskedRunMask = 0x0F32;
constexpr std::uint16_t kUnmaskedRun = 0x0332;
constexpr std::uint16_t kExceptionMasks = 0x003F;
constexpr std::uint16_t kErrorSummary = 0x0080;

// An exception flag the word unmasks, which the next x87 instruction
// (other than the non-waiting stores) would raise.
bool pending(std::uint16_t control, std::uint16_t status) {
    return (status & kErrorSummary) != 0 || (status & ~control & kExceptionMasks) != 0;
}

} // namespace

DeferredX87Masks::DeferredX87Masks() {
    std::uint16_t status = 0;
    asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(callerControl_), "=m"(status));
    // With every exception masked already there is nothing to defer, and
    // the guard leaves such a word alone at the cost of reading it.
    if ((callerControl_ & kUnmaskedRunMask) != kUnmaskedRun ||
        (callerControl_ & kExceptionMasks) == kExceptionMasks || pending(callerControl_, status)) {
        engage();
    }
}

DeferredX87Masks::~DeferredX87Masks() {
    guard_.reset();
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    if (control != callerControl_) {
        // An evaluator changed the word (no flag is pending: the guard
        // cleared them, or none was raised).
        asm volatile("fldcw %0" : : "m"(callerControl_));
    }
}

void DeferredX87Masks::afterCall() {
    if (guard_) {
        return;
    }
    std::uint16_t control = 0, status = 0;
    asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(control), "=m"(status));
    if (control != callerControl_ || pending(control, status)) {
        engage();
    }
}

void DeferredX87Masks::engage() {
    guard_.emplace();
}

} // namespace zerbin
