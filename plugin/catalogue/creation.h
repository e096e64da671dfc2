// Creation of a placed transistor: symbol box and pins, type text, package
// pin numbers and the first contents of its parameter block. The pieces the
// model change repeats are declared here too.
#pragma once

#include "host_records.h"
#include "mos/model_slots.h"

#include <cstdint>
#include <span>

namespace tarvex {

// The model record's fields by the slot table (mos/model_slots.h).
namespace slot = device::slot;
using device::kModelSlots;
using device::kNChannel;
using device::kPChannel;

// 1-based positions of the letters D, G, S, B in data field 0 (the last
// occurrence wins); 0 for a letter the field lacks.
struct PinLetters {
    std::uint8_t drain = 0;
    std::uint8_t gate = 0;
    std::uint8_t source = 0;
    std::uint8_t bulk = 0;
};
PinLetters scanPinLetters(const AComposant& c);

// "Mos" and seven zero characters; the last character stays as it was.
void writeTypeText(AComposant& c);

// Package numbers of pins 0 to 3 by channel (N: D G S B, P: S G D B); for
// another channel value nothing is written.
void writePackageNumbers(AComposant& c, double channel, const PinLetters& letters);

// A model field that must not be 0, and the text sent when it is.
struct ParameterCheck {
    int field;
    const wchar_t* text;
};
// Sends the text of the first check whose TabV field is 0; false then.
bool passesChecks(std::span<const ParameterCheck> checks);

// TabV[17] := TabV[17] / TabV[4], the oxide capacitance per area.
void convertOxidePermittivity();

// Dp[0..25] := TabV[0..25], Dp[50] := 1; the other slots are left alone.
void writeParameterBlock(double* dp);

// Symbol box and pins from the component's model; package numbers 0.
void PointCompo(AComposant& c);

// True when the component was described; dp is the caller's 536-byte block.
bool MakeCompo(AComposant& c, double* dp, std::uint16_t langCode);

} // namespace tarvex
