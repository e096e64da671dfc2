// 80-bit values of the host's arrays read and written with one x87 load or
// store. Extended::load and ::store go through a copy of ten bytes, which
// the processor cannot forward to the 80-bit load that follows: that stall
// costs more than the arithmetic of an evaluation. The hot path uses these.
#pragma once

#include "host_records.h"

namespace tarvex::device {

inline long double loadExtended(const Extended& e) {
    long double value;
    asm("fldt %1" : "=t"(value) : "m"(e));
    return value;
}

inline void storeExtended(Extended& e, long double value) {
    asm("fstpt %0" : "=m"(e) : "t"(value) : "st");
}

} // namespace tarvex::device
