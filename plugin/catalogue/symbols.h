// The small bitmap of a transistor: one of the resources "MOS1" to "MOS8",
// chosen by channel, bulk arrangement and the sign of the zero-bias threshold.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvex {

// Symbol of model record r (from 1; 0 is the default symbol). The handle is
// written only when a bitmap was loaded.
void ImagCompo(std::int32_t record, HBITMAP* bitmap);

// Symbol of a placed component, then its pin layout when `layOutPins`.
void DonneCompo(HBITMAP* bitmap, AComposant& c, bool layOutPins);

// Deletes the bitmap and sets the handle to 0.
void SupImage(HBITMAP* bitmap);

} // namespace tarvex
