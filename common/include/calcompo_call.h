// Calls a TCalCompo with its arguments laid out beforehand as one record:
// the 116 bytes are copied onto the stack 16 at a time, and only the three
// that change from call to call (i, iq, i1) are written on their own. The
// callee finds the stack exactly as after 29 separate pushes (stdcall, the
// first argument lowest) and pops it itself. A solver calls this for every
// branch at every iteration; the pushes, with the three 80-bit arguments
// moved through the x87 unit, cost more than the copy.
#pragma once

#include "host_records.h"

#include <cstdint>

// What changes between the calls of one solve.
struct CalCompoTarget {
    std::int32_t i;  // the element
    Extended* iq;    // where the current goes
    std::int32_t i1; // its entry in the arrays of voltages and currents
};

inline std::uint8_t callCalCompo(TCalCompo evaluate, const CalCompoArguments& fixed,
                                 const CalCompoTarget& target) {
    // The record's layout is fixed in host_records.h; the copy below moves
    // seven 16-byte blocks and one last word.
    static_assert(sizeof(CalCompoArguments) == 7 * 16 + 4);
    std::uint32_t result;
    // eax, ecx and edx, the x87 and SSE registers and the flags are the
    // callee's to change (the platform's calling convention); the inputs sit
    // in registers it preserves, so none is addressed relative to esp.
    asm volatile(
        "subl %[size], %%esp\n\t"
        "movdqu 0(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 0(%%esp)\n\t"
        "movdqu 16(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 16(%%esp)\n\t"
        "movdqu 32(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 32(%%esp)\n\t"
        "movdqu 48(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 48(%%esp)\n\t"
        "movdqu 64(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 64(%%esp)\n\t"
        "movdqu 80(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 80(%%esp)\n\t"
        "movdqu 96(%[fixed]), %%xmm0\n\t"
        "movdqu %%xmm0, 96(%%esp)\n\t"
        "movl 112(%[fixed]), %%eax\n\t"
        "movl %%eax, 112(%%esp)\n\t"
        "movl 0(%[target]), %%eax\n\t"
        "movl %%eax, %c[iAt](%%esp)\n\t"
        "movl 4(%[target]), %%eax\n\t"
        "movl %%eax, %c[iqAt](%%esp)\n\t"
        "movl 8(%[target]), %%eax\n\t"
        "movl %%eax, %c[i1At](%%esp)\n\t"
        "call *%[evaluate]\n\t" // pops the record
        : "=a"(result)
        : [fixed] "b"(&fixed), [target] "S"(&target), [evaluate] "D"(evaluate),
          [size] "i"(sizeof(CalCompoArguments)), [iAt] "i"(offsetof(CalCompoArguments, i)),
          [iqAt] "i"(offsetof(CalCompoArguments, iq)), [i1At] "i"(offsetof(CalCompoArguments, i1))
        : "ecx", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
          "xmm7", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    return static_cast<std::uint8_t>(result);
}
