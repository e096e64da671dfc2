// The model-database library kolvar.dll, reached through DbLib. Every use is
// LoadDB, reads or writes, CloseDB; each step looks its operation up anew.
#pragma once

#include "export_signatures.h"
#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::db {

constexpr const wchar_t* kFileName = L"DBMos.xml";
constexpr int kTextField1 = 1; // model name
constexpr int kTextField2 = 2; // description
// Characters of a text field that are used (it is read into a 255-byte buffer).
constexpr std::size_t kTextFieldChars = 255;

// Looks an operation up without using it (reported when missing).
bool require(const char* name, int errorNumber);

// LoadDB: opens the database and sizes TabV; the record count, or nothing
// (after the report) when the operation is missing.
std::optional<std::int32_t> open(int errorNumber);

// ReadNumDB(record) into TabV.
bool readNumbers(std::int32_t record, int errorNumber);

// ReadPCharDB(record, field): at most the first 255 characters.
std::optional<std::wstring> readText(std::int32_t record, std::int32_t field, int errorNumber);

// WriteNumDB(record) from the values, SaveDB.
bool writeNumbers(std::int32_t record, const double* values, std::int32_t count, int errorNumber);
bool save(int errorNumber);

// CloseDB.
bool close(int errorNumber);

} // namespace tarvex::db
