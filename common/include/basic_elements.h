// The host's basic-element library (qx41.dll): the kind code its elements
// carry in RComposant and the component types it knows, as every library
// that builds a circuit of its elements names them. The elements each type
// expands into: workbench/qx41/types.h.
#pragma once

#include <cstdint>

constexpr std::uint32_t kBasicElementKind = 0x2E808424;

namespace basic_elements {

enum class Type : std::uint16_t { ground = 0, resistor = 2, source = 8, leakage = 10 };

constexpr std::uint16_t code(Type t) {
    return static_cast<std::uint16_t>(t);
}

} // namespace basic_elements
