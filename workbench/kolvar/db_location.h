// Where the database file is: in the host program's folder, or in the
// folder that the environment variable TARVEX_DB_DIR names.
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

constexpr const wchar_t* kFolderVariable = L"TARVEX_DB_DIR";

// TARVEX_DB_DIR when it is set and not empty, else the folder of the
// program that loaded the library.
std::wstring databaseFolder();

// A relative file name is taken inside databaseFolder(), an absolute one as
// it is; the result is a full path for the messages to show.
std::wstring resolveDatabasePath(std::wstring_view fileName);

} // namespace kolvar
