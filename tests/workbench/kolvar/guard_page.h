// Memory whose last byte is the last byte before a no-access page: a write
// one byte too far crashes the test instead of passing unseen.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kolvar_test {

class GuardedBytes {
  public:
    // `size` bytes, filled with `fill`, at most one page.
    explicit GuardedBytes(std::size_t size, std::uint8_t fill = 0xCC) : size_(size) {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        if (size > page) {
            throw std::length_error("guarded block larger than a page");
        }
        region_ = static_cast<std::uint8_t*>(
            ::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (region_ == nullptr) {
            throw std::bad_alloc();
        }
        DWORD old = 0;
        ::VirtualProtect(region_ + page, page, PAGE_NOACCESS, &old);
        start_ = region_ + page - size;
        std::memset(start_, fill, size);
    }
    ~GuardedBytes() { ::VirtualFree(region_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::uint8_t* data() const { return start_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* region_ = nullptr;
    std::uint8_t* start_ = nullptr;
    std::size_t size_ = 0;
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
