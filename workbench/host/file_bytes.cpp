#include "file_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace host {

bool readFileBytes(const std::wstring& path, std::string& bytes) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        return false;
    }
    // Sized first: one allocation, made before anything is read.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        return false;
    }
    // Beyond what a string or one read can hold (this is a 32-bit program):
    // refused whole, never cut to the low bits of its size.
    const std::streamoff largest = std::min<std::streamoff>(
        static_cast<std::streamoff>(bytes.max_size()),
        static_cast<std::streamoff>(std::numeric_limits<std::streamsize>::max()));
    if (size > largest) {
        throw std::length_error("the file is larger than the address space");
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

} // namespace host
