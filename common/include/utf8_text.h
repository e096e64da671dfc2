// Checks that bytes are UTF-8 as RFC 3629 defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short. Text files the
// workbench reads (netlists, the model database) must be UTF-8: bytes of
// another encoding would turn into U+FFFD and make different names equal.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the sequence at b[0..n), or 0 when it is none.
inline std::size_t sequenceLength(const unsigned char* b, std::size_t n) {
    if (b[0] < 0x80) {
        return 1;
    }
    const std::size_t length = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : b[0] >= 0xC2 ? 2 : 0;
    if (length == 0 || b[0] > 0xF4 || n < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((b[k] & 0xC0) != 0x80) {
            return 0;
        }
    }
    if ((b[0] == 0xE0 && b[1] < 0xA0) || (b[0] == 0xED && b[1] >= 0xA0) ||
        (b[0] == 0xF0 && b[1] < 0x90) || (b[0] == 0xF4 && b[1] >= 0x90)) {
        return 0;
    }
    return length;
}

// Where the first byte that is not UTF-8 lies: its line and column (both
// from 1, a column counting characters); found is false when all are UTF-8.
struct Position {
    bool found = false;
    std::size_t offset = 0, line = 1, column = 1;
};

inline Position firstInvalid(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Position at;
    for (std::size_t k = 0; k < bytes.size(); ++at.column) {
        const std::size_t length = sequenceLength(b + k, bytes.size() - k);
        if (length == 0) {
            at.found = true;
            at.offset = k;
            return at;
        }
        if (b[k] == '\n') {
            ++at.line;
            at.column = 0;
        }
        k += length;
    }
    return at;
}

} // namespace utf8
