// kolvar's buffers on the shared guarded memory: a write one byte too far
// crashes the test instead of passing unseen.
#pragma once

#include "support/guarded_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kolvar_test {

// `size` bytes filled with `fill`, the last one against the guard page.
class GuardedBytes {
  public:
    explicit GuardedBytes(std::size_t size, std::uint8_t fill = 0xCC) : block_(size) {
        std::memset(block_.data(), fill, size);
    }
    std::uint8_t* data() const { return block_.data(); }
    std::size_t size() const { return block_.size(); }

  private:
    testing_support::GuardedBlock block_;
};

// The 255-byte text buffer of ReadPCharDB. It starts at an odd address
// because its end is the end of the page.
class GuardedTextBuffer {
  public:
    static constexpr std::size_t kBytes = 255;
    GuardedTextBuffer() : bytes_(kBytes, 0xCC) {}

    wchar_t* data() const { return reinterpret_cast<wchar_t*>(bytes_.data()); }
    std::uint8_t byte(std::size_t k) const { return bytes_.data()[k]; }

    // The text up to its terminating zero; "<unterminated>" when the 127
    // characters that fit hold no zero.
    std::wstring text() const {
        std::wstring result;
        for (std::size_t k = 0; k + 1 < kBytes; k += 2) {
            wchar_t c;
            std::memcpy(&c, bytes_.data() + k, sizeof c);
            if (c == L'\0') {
                return result;
            }
            result += c;
        }
        return L"<unterminated>";
    }

  private:
    GuardedBytes bytes_;
};

// `count` doubles, the last one against the guard page, filled with a
// pattern that no reader writes (a signalling NaN).
class GuardedValues {
  public:
    explicit GuardedValues(std::size_t count)
        : bytes_(count * sizeof(double), 0xFF), count_(count) {}

    double* data() const { return reinterpret_cast<double*>(bytes_.data()); }
    double operator[](std::size_t k) const { return data()[k]; }
    std::uint64_t bits(std::size_t k) const {
        std::uint64_t b;
        std::memcpy(&b, data() + k, sizeof b);
        return b;
    }
    std::size_t count() const { return count_; }
    static constexpr std::uint64_t kUntouched = 0xFFFFFFFFFFFFFFFFull;

  private:
    GuardedBytes bytes_;
    std::size_t count_;
};

} // namespace kolvar_test
