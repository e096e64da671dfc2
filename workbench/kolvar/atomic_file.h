// Replacing a file in one step: the bytes go to a new file beside the
// target, are flushed to disk, and the new file is moved over the target.
// A reader sees the old file or the new one, never a part of either.
//
// The target is the file the path finally leads to: a symbolic link keeps
// pointing at its shared file, which is the one replaced. The new file takes
// the access rights of the one it replaces (under Wine on Linux its Unix
// mode, which the Windows calls cannot set; see unix_mode.h).
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

// On failure the target is as it was, no temporary file is left, and
// `problem` says why (e.g. "access denied").
bool replaceFileAtomically(const std::wstring& target, std::string_view bytes,
                           std::wstring& problem);

} // namespace kolvar
