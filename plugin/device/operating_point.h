// CalOpera: the equivalent value of one of a transistor's own elements at the
// present operating point, a resistance for the drain-current element and a
// capacitance for a gate-capacitance element, written into the host's
// operating-point record. Runs under PluginLock; writes nothing else.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

// Byte offsets in the host's operating-point record.
namespace opera {
constexpr int Resistance = 0;   // double: drain-current element
constexpr int Capacitance = 8;  // double: gate-capacitance element
constexpr int ZeroDoubles = 16; // six doubles, 16 to 63
constexpr int ZeroDoubleCount = 6;
constexpr int Zero16 = 64;       // 16-bit
constexpr int ZeroDouble72 = 72; // double
constexpr int MinusOne80 = 80;   // 32-bit signed
constexpr int ZeroDouble88 = 88; // double
constexpr int MinusOne96 = 96;   // 32-bit signed
} // namespace opera

struct OperaCall {
    HostArray<AComposant> A;
    HostArray<RComposant> R;
    HostArray<Extended> Vm; // element voltages
    std::uint16_t langCode = 0;
    std::int32_t i = 0;               // the element in R
    std::uint8_t* record = nullptr;   // the record to fill
    HostArray<Extended> temperatures; // degrees C, by component
};

// Always false. The record is cleared first; a check that fails is reported
// and leaves it cleared (the capacitance then reads 1e-20).
bool CalOpera(const OperaCall& call);

} // namespace tarvex::device
