// The device parameter block Dp of one placed transistor: 67 doubles owned by
// the caller, reached through AComposant::RPtr. Slots 0 to 25 copy the model
// record (slot 17 holds Cox = Eox / d), slot 50 is the threshold scatter
// factor; the set-up keeps its own bookkeeping in otherwise unused slots.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

constexpr int kBlockSlots = 67;
constexpr std::uint16_t kBlockBytes = kBlockSlots * sizeof(double); // 536

namespace slot {
constexpr int Channel = 0;     // exactly 1: N channel, exactly 2: P channel
constexpr int Na = 1;          // substrate doping
constexpr int Wi = 2;          // band-gap energy term
constexpr int Width = 3;       // l, channel width
constexpr int Thickness = 4;   // d, oxide thickness
constexpr int Length = 5;      // L, channel length
constexpr int EpsR = 6;        // relative permittivity of the substrate
constexpr int DrainBulk = 7;   // value of the drain-bulk element
constexpr int SourceBulk = 8;  // value of the source-bulk element
constexpr int DrainSource = 9; // value of the drain-source element
constexpr int Rs = 10;         // source series resistance
constexpr int Rd = 11;         // drain series resistance
constexpr int CurrentLimit = 12;
constexpr int VoltageLimit = 13; // of the element's own voltage
constexpr int PowerLimit = 14;
constexpr int ThermalResistance = 15;
constexpr int TemperatureLimit = 16; // degrees C
constexpr int Cox = 17;              // oxide capacitance per area (Eox / d)
constexpr int Wm = 19;               // gate work function
constexpr int Xs = 20;               // electron affinity
constexpr int Nox = 21;              // oxide charge density
constexpr int Ni = 22;               // intrinsic carrier density
constexpr int Vx = 23;               // channel-length modulation voltage
constexpr int BulkTied = 24;         // 0: own bulk pin; otherwise bulk on the inner source
constexpr int GateLimit = 25;        // limit of the gate voltage
constexpr int Scatter = 50;          // threshold scatter factor

// The set-up's memory of the nominal (unscattered) values, in slots that the
// creation and the model change never write. SetupMark holds kSetupMark once
// a set-up has run; for each scattered slot the pair (nominal, written) keeps
// the value before scattering and the value the set-up left in the slot.
constexpr int SetupMark = 26;
constexpr int NominalWidth = 27;
constexpr int WrittenWidth = 28;
constexpr int NominalLength = 29;
constexpr int WrittenLength = 30;
constexpr int NominalCox = 31;
constexpr int WrittenCox = 32;
constexpr int NominalVx = 33;
constexpr int WrittenVx = 34;
} // namespace slot

// Bit pattern of the set-up mark ("TARVEX" and a version), compared by bits.
constexpr std::uint64_t kSetupMark = 0x5441525645580001ull;

constexpr double kNChannel = 1.0;
constexpr double kPChannel = 2.0;

// The block of a component: the low 32 bits of RPtr, or nullptr.
inline double* parameterBlock(const AComposant& c) {
    auto address = static_cast<std::uintptr_t>(c.RPtr & 0xFFFFFFFFull);
    return reinterpret_cast<double*>(address);
}

} // namespace tarvex::device
