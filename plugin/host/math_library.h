// The math library zerbin.dll, reached through MathLib; each operation is
// looked up by name at every use.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::math {

using StrQorvToFloatFn = long double(__stdcall*)(const wchar_t* text);
using FloatToStrQorvFn = void(__stdcall*)(long double value, wchar_t* buffer,
                                          std::int32_t capacity);
using MathLockFn = HANDLE(__stdcall*)();
using CycMatFn = std::uint8_t(__stdcall*)(TARef incidence, std::int32_t lastBranch,
                                          std::int32_t nodesMinusOne, TARef loops,
                                          std::int32_t lastLoop);
using NewtonFn = std::uint8_t(__stdcall*)(TBlockPar* block);
using FuncCompoFn = std::uint8_t(__stdcall*)(TBlockPar block, std::uint32_t op,
                                             std::int32_t element, TIRef Ai, Extended* iq,
                                             std::int32_t branch, std::uint32_t flag, wchar_t* Ano,
                                             std::int32_t capacity, std::int16_t* Ok);

// Capacity given to FloatToStrQorv; the buffer itself is 10000 bytes.
constexpr std::int32_t kNumberTextCapacity = 5000;

// The value in the host's notation, or nothing when FloatToStrQorv is
// missing (nothing is reported: the callers' texts differ).
std::optional<std::wstring> formatNumber(long double value);

} // namespace tarvex::math
