// The floating-point state each call is made in, and what the call left.
// Masked: every exception masked (037F, MXCSR 1F80). The host's state: a
// Pascal-family host's x87 control word 1332 and MXCSR 1900, where invalid
// operation, division by zero and overflow trap.
#pragma once

#include "campaign.h"

#include <cstdint>
#include <string>

namespace campaign {

struct FpState {
    std::uint16_t control = 0;
    std::uint16_t status = 0;
    std::uint16_t tags = 0;
    std::uint32_t mxcsr = 0;
};

inline FpState readFpState() {
    FpState s;
    struct {
        std::uint16_t control, unused1, status, unused2, tags, unused3;
        std::uint32_t rest[4];
    } env;
    static_assert(sizeof(env) == 28);
    asm volatile("fnstenv %0" : "=m"(env) : : "memory");
    // fnstenv masks every exception; the control word goes back as it was.
    asm volatile("fldcw %0" : : "m"(env.control) : "memory");
    asm volatile("stmxcsr %0" : "=m"(s.mxcsr) : : "memory");
    s.control = env.control;
    s.status = env.status;
    s.tags = env.tags;
    return s;
}

inline void enterMode(int mode) {
    const std::uint16_t control = mode == HostState ? 0x1332 : 0x037F;
    const std::uint32_t mxcsr = mode == HostState ? 0x1900 : 0x1F80;
    asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr) : "memory");
}

// Back to the masked state the campaign's own code runs in.
inline void leaveMode() {
    enterMode(Masked);
}

// What a call changed that its caller would notice: the control words, an
// exception left pending that would trap at the caller's next instruction,
// or values left on the x87 stack. Empty when nothing.
inline std::string fpChange(const FpState& before, const FpState& after) {
    std::string what;
    if (after.control != before.control) {
        what += "x87 control word changed; ";
    }
    const std::uint16_t unmasked = static_cast<std::uint16_t>(~before.control & 0x3F);
    if ((after.status & unmasked) != 0 || (after.status & 0x80) != 0) {
        what += "x87 exception left pending; ";
    }
    if (after.tags != 0xFFFF) {
        what += "x87 stack not empty; ";
    }
    if ((after.mxcsr & ~0x3Fu) != (before.mxcsr & ~0x3Fu)) {
        what += "MXCSR control bits changed; ";
    }
    return what;
}

} // namespace campaign
