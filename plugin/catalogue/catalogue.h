// The catalogue of models for the host's palette: string 0, then
// "I" + name + ";" for every record of the database.
#pragma once

#include "text_buffer.h"

#include <cstdint>

namespace tarvex {

void GetCompo(TextBuffer& out, std::uint16_t langCode);

} // namespace tarvex
