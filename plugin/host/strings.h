// Localized texts from the library's string tables: identifier
// LangCode * 1000 + n, thirteen language blocks of the same identifiers.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

namespace text {
constexpr std::uint16_t PMOS = 0;
constexpr std::uint16_t Component = 1;
constexpr std::uint16_t Import = 2;
constexpr std::uint16_t Export = 3;
constexpr std::uint16_t Initialize = 4;
constexpr std::uint16_t ToData = 5;
constexpr std::uint16_t Quit = 6;
constexpr std::uint16_t Ok = 7;
constexpr std::uint16_t MosParameters = 8;
constexpr std::uint16_t Draw = 9;
constexpr std::uint16_t Evaluate = 10;
constexpr std::uint16_t Temperature = 11;
constexpr std::uint16_t Empty = 12;
constexpr std::uint16_t IncrementVg = 13;
constexpr std::uint16_t VxTolerance = 20;
constexpr std::uint16_t Percent = 21;
constexpr std::uint16_t VtTolerance = 22;
constexpr std::uint16_t CoxTolerance = 23;
constexpr std::uint16_t LTolerance = 24;
constexpr std::uint16_t L2Tolerance = 25;
constexpr std::uint16_t ProgramStop = 57;
constexpr std::uint16_t ProgramStart = 58;
constexpr std::uint16_t Pins = 59;
constexpr std::uint16_t LeadInfo = 60;
constexpr std::uint16_t MissingConnection = 61;
constexpr std::uint16_t SelectDbFile = 62;
constexpr std::uint16_t SummitNotAssigned = 63;
constexpr std::uint16_t NoComputeComponent = 64;
constexpr std::uint16_t CyclomaticError = 65;
constexpr std::uint16_t CalCompoError = 68;
constexpr std::uint16_t FunctionReturnError = 69;
constexpr std::uint16_t NChannel = 80;
constexpr std::uint16_t PChannel = 81;
constexpr std::uint16_t Enhancement = 82;
constexpr std::uint16_t Depletion = 83;
constexpr std::uint16_t DestroyedV = 124;
constexpr std::uint16_t DestroyedP = 130;
constexpr std::uint16_t DestroyedI = 131;
constexpr std::uint16_t DestroyedTp = 132;
constexpr std::uint16_t MosPrefix = 134;
} // namespace text

// True for the thirteen language codes that have a string-table block.
bool isKnownLanguage(std::uint16_t langCode);

// The text n in the language LangCode; an unknown LangCode becomes 9 first.
std::wstring LoadLangStr(std::uint16_t n);

} // namespace tarvex
