// The numbers of a model record's fields, which are also the slots of a
// placed transistor's parameter block Dp (67 doubles): slots 0 to 25 copy
// the record, except slot 17, which the record holds as the oxide
// permittivity Eox and the block, once set up, as the oxide capacitance
// per area Cox = Eox / d; slot 50 is the threshold scatter factor.
#pragma once

#include <cstdint>

namespace tarvex::device {

constexpr int kBlockSlots = 67;
constexpr std::uint16_t kBlockBytes = kBlockSlots * sizeof(double); // 536
constexpr int kModelSlots = 26; // fields 0 to 25 of the model record

constexpr double kNChannel = 1.0;
constexpr double kPChannel = 2.0;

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
constexpr int Eox = 17;              // oxide permittivity, in the model record
constexpr int Cox = Eox;             // oxide capacitance per area, in a set-up block
constexpr int Wm = 19;               // gate work function
constexpr int Xs = 20;               // electron affinity
constexpr int Nox = 21;              // oxide charge density
constexpr int Ni = 22;               // intrinsic carrier density
constexpr int Vx = 23;               // channel-length modulation voltage
constexpr int BulkTied = 24;         // 0: own bulk pin; otherwise bulk on the inner source
constexpr int GateLimit = 25;        // limit of the gate voltage
constexpr int Scatter = 50;          // threshold scatter factor
} // namespace slot

} // namespace tarvex::device
