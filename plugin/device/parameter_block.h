// The device parameter block Dp of one placed transistor: 67 doubles owned by
// the caller, reached through AComposant::RPtr. The slots the model record
// fills and the scatter factor: mos/model_slots.h; here the set-up's own
// bookkeeping in otherwise unused slots.
#pragma once

#include "host_records.h"
#include "mos/model_slots.h"

#include <cstdint>

namespace tarvex::device {

namespace slot {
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

// The block of a component: the low 32 bits of RPtr, or nullptr.
inline double* parameterBlock(const AComposant& c) {
    auto address = static_cast<std::uintptr_t>(c.RPtr & 0xFFFFFFFFull);
    return reinterpret_cast<double*>(address);
}

} // namespace tarvex::device
