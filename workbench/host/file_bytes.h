// A file read whole, as the netlist commands take their deck.
#pragma once

#include <string>

namespace host {

// False when the file cannot be opened or read; a file too large for memory
// throws std::bad_alloc at once (the host reports the size that did not fit),
// one larger than the address space std::length_error.
bool readFileBytes(const std::wstring& path, std::string& bytes);

} // namespace host
