// The math library zerbin.dll, reached through MathLib; each operation is
// looked up by name at every use.
#pragma once

#include "export_signatures.h"
#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::math {

// Capacity given to FloatToStrQorv; the buffer itself is 10000 bytes.
constexpr std::int32_t kNumberTextCapacity = 5000;

// The value in the host's notation, or nothing when FloatToStrQorv is
// missing (nothing is reported: the callers' texts differ).
std::optional<std::wstring> formatNumber(long double value);

} // namespace tarvex::math
