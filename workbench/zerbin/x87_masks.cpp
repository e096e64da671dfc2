#include "x87_masks.h"

namespace zerbin {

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

void DeferredX87Masks::engage() {
    guard_.emplace();
}

} // namespace zerbin
