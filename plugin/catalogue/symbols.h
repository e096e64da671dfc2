// The small bitmap of a transistor: one of the resources "MOS1" to "MOS8",
// chosen by channel, bulk arrangement and the sign of the zero-bias threshold.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvex {

// Why a zero-bias threshold could not be computed.
enum class ThresholdFailure { DopingRatio, NegativeRoot, NotFinite };

struct ZeroBiasThreshold {
    long double value = 0;
    std::optional<ThresholdFailure> failure;
};

// Vt0 of a model record (Cox already in field 17) at 298.15 K, in 80-bit
// arithmetic, without body effect or scatter factor.
ZeroBiasThreshold zeroBiasThreshold(const std::vector<double>& fields);

// Symbol of model record r (from 1; 0 is the default symbol). The handle is
// written only when a bitmap was loaded.
void ImagCompo(std::int32_t record, HBITMAP* bitmap);

// Symbol of a placed component, then its pin layout when `layOutPins`.
void DonneCompo(HBITMAP* bitmap, AComposant& c, bool layOutPins);

// Deletes the bitmap and sets the handle to 0.
void SupImage(HBITMAP* bitmap);

} // namespace tarvex
