// Writing into caller-owned, zero-terminated UTF-16 buffers of a given
// capacity (in characters, terminator included). Nothing is ever written
// beyond the capacity; a capacity of 0 or less writes nothing at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TextBuffer {
  public:
    TextBuffer(wchar_t* buffer, std::int32_t capacity)
        : buffer_(buffer), capacity_(buffer != nullptr && capacity > 0 ? capacity : 0) {}

    bool usable() const { return capacity_ > 0; }

    // Replaces the content by the text, cut to capacity - 1 characters.
    void assign(std::wstring_view text) {
        if (!usable()) {
            return;
        }
        length_ = 0;
        buffer_[0] = L'\0';
        append(text);
    }
    // Appends what fits of the text after the present content.
    void append(std::wstring_view text) {
        if (!usable()) {
            return;
        }
        std::size_t room = static_cast<std::size_t>(capacity_ - 1) - length_;
        std::size_t n = text.size() < room ? text.size() : room;
        text.copy(buffer_ + length_, n);
        length_ += n;
        buffer_[length_] = L'\0';
    }
    std::size_t length() const { return length_; }

  private:
    wchar_t* buffer_;
    std::int32_t capacity_;
    std::size_t length_ = 0;
};

// Reads a fixed-width text field: at most `width` characters, up to a zero.
inline std::wstring readField(const wchar_t* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != L'\0') {
        ++n;
    }
    return std::wstring(field, n);
}

// Writes a fixed-width text field: the text cut to the width, zero-filled.
inline void writeField(wchar_t* field, std::size_t width, std::wstring_view text) {
    for (std::size_t k = 0; k < width; ++k) {
        field[k] = k < text.size() ? text[k] : L'\0';
    }
}
