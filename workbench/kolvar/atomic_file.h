// Replacing a file's contents safely and without changing the file itself.
// The bytes first go to a new file beside the target and are flushed to
// disk; only then are they written over the target in place, so that the
// target stays the same file: a symbolic link keeps pointing at it (the
// shared file is updated, not replaced by a plain one), and its access
// rights (a Unix mode under Wine, an ACL on Windows), owner and hard links
// stay. A failure before the target is touched leaves it as it was; a
// failure while it is written keeps the complete new contents in the file
// beside it and says so.
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

// On failure `problem` says why (e.g. "access denied"), and `untouched`
// whether the target is as it was (otherwise the problem names the file
// that holds the new contents).
bool replaceFileContents(const std::wstring& target, std::string_view bytes, std::wstring& problem,
                         bool& untouched);

} // namespace kolvar
