// Under Wine on Linux a file is a Unix file with a mode (rw------- for a
// private database), which no Windows call reads or sets: a file that
// replaces another would get the default mode (rw-r--r--) and so widen who
// may read it. copyUnixMode gives a file the mode of another. Wine is told
// by its own ntdll export wine_get_host_version; elsewhere (Windows, where a
// new file takes the folder's rights, or Wine on another system) nothing is
// done and the result is true.
#pragma once

#include <string>

namespace kolvar {

// False when the mode could not be read or set (the save then stops).
bool copyUnixMode(const std::wstring& from, const std::wstring& to);

} // namespace kolvar
