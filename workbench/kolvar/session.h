// The database that is open between LoadDB and CloseDB, and the operations
// the exports run on it. All of them are serialised by one lock.
#pragma once

#include <cstdint>

namespace kolvar::session {

// Opens the file and keeps its records in memory; returns the record count
// and writes the field count. A missing, unreadable or malformed file is
// reported and gives 0 records and kMinFieldCount fields.
std::int32_t open(const wchar_t* fileName, std::int32_t* fieldCount);

void readNumbers(std::int32_t record, double* values, std::int32_t highest);
void readText(std::int32_t record, std::int32_t field, wchar_t* buffer);
void writeNumbers(std::int32_t record, const double* values, std::int32_t highest);

// Writes the open database to the file; reports a failure, which leaves the
// file as it was. Without an open database nothing is written.
void save(const wchar_t* fileName);

void close();

} // namespace kolvar::session
