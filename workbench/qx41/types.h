// The component types of the basic-element library (kind 0x2E808424) and
// the elements each one expands into.
//
//   type 0  ground            one element, type 0, no branch
//   type 2  resistor          one element, type 2, RDonne[0] ohms (> 0)
//   type 8  DC voltage source two elements: the source, type 8, RDonne[0]
//                             volts; its series resistance, type 2,
//                             RDonne[0] ohms (> 0)
//   type 10 leakage           one element, type 10, RDonne[0] siemens
//                             (>= 0; 0 is open)
//
// Values come from the component's data fields in the host notation; an
// empty field takes the default: resistor 1k (field 0), source 0 V (field
// 0) with 1 ohm in series (field 1), leakage 0 (field 0).
//
// Pins and terminals (RABorn; -1 = inside the component). Links name
// (kind, number, terminal); numbers as given from the counter, n + 1 first.
//
//   ground    element n+1: RABorn 0, -1; terminal 0 -> n+1.1 (a
//             placeholder for the caller), terminal 1 -> n+1.0. Both
//             terminals lie on the ground node.
//   resistor, leakage
//             element n+1: RABorn 0, 1; terminal 0 -> n+1.1, terminal 1 ->
//             n+1.0 (both placeholders).
//   source    element n+1 (the source): RABorn -1, 1; terminal 0 -> n+2.0
//             (the inner node), terminal 1 -> n+1.0 (placeholder).
//             element n+2 (series resistance): RABorn -1, 0; terminal 0 ->
//             n+1.0 (the inner node), terminal 1 -> n+2.0 (placeholder).
//             Pin 0 is the positive pin: the source holds terminal 0 at
//             +RDonne[0] against terminal 1, and its series resistance
//             leads from the inner node to pin 0.
//
// The caller joins the pin terminals into the circuit's nodes by writing
// their links; a placeholder left as it is joins the pin to the element's
// own other terminal, so an unwired component carries no branch.
#pragma once

#include "basic_elements.h"

#include <cstdint>

namespace qx41 {

using basic_elements::Type;

bool isKnownType(std::uint16_t type);

constexpr double kDefaultResistorOhms = 1000;
constexpr double kDefaultSourceVolts = 0;
constexpr double kDefaultSeriesOhms = 1;
constexpr double kDefaultLeakageSiemens = 0;

} // namespace qx41
