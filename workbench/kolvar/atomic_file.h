// Replacing a file in one step: the bytes go to a new file beside the
// target, are flushed to disk, and the new file is moved over the target.
// A reader sees the old file or the new one, never a part of either.
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

// On failure the target is as it was, no temporary file is left, and
// `problem` says why (e.g. "access denied").
bool replaceFileAtomically(const std::wstring& target, std::string_view bytes,
                           std::wstring& problem);

} // namespace kolvar
