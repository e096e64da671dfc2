// Writes the database in the format that xml_reader.h describes, fields in
// ascending order, numbers in their shortest round-trip form.
#pragma once

#include "database.h"

#include <string>

namespace kolvar {

// Replaces the file atomically. On failure the file is as it was and
// `problem` says why, naming the file.
bool writeDatabaseFile(const std::wstring& path, const Database& database, std::wstring& problem);

} // namespace kolvar
