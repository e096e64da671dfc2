// Memory that ends at a no-access guard page: a write one byte past the end
// of a buffer or array handed to an export crashes the test at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

class GuardedBlock {
  public:
    // `bytes` usable bytes; the byte after the last one is on the guard page.
    explicit GuardedBlock(std::size_t bytes);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    std::uint8_t* data() const { return start_; }
    std::size_t size() const { return bytes_; }

  private:
    void* region_ = nullptr;
    std::uint8_t* start_ = nullptr;
    std::size_t bytes_ = 0;
};

// A zero-filled text buffer of `capacity` UTF-16 characters ending at a guard page.
class GuardedText {
  public:
    explicit GuardedText(int capacity, wchar_t fill = L'\0')
        : block_(static_cast<std::size_t>(capacity > 0 ? capacity : 0) * sizeof(wchar_t)),
          capacity_(capacity) {
        auto* p = reinterpret_cast<wchar_t*>(block_.data());
        for (int k = 0; k < capacity; ++k) {
            p[k] = fill;
        }
    }
    wchar_t* data() const { return reinterpret_cast<wchar_t*>(block_.data()); }
    int capacity() const { return capacity_; }
    std::wstring text() const;

  private:
    GuardedBlock block_;
    int capacity_;
};

// A host dynamic array: reference count and element count in the eight bytes
// before element 0, the last element against the guard page. `ref()` is what
// an export receives for an array passed by reference.
template <typename T> class GuardedHostArray {
  public:
    explicit GuardedHostArray(int count, int declaredCount = -1)
        : block_(8 + sizeof(T) * static_cast<std::size_t>(count)) {
        std::int32_t header[2] = {1, declaredCount >= 0 ? declaredCount : count};
        std::memcpy(block_.data(), header, sizeof header);
        first_ =
            count > 0 || declaredCount >= 0 ? reinterpret_cast<T*>(block_.data() + 8) : nullptr;
        count_ = count;
    }
    T* const* ref() const { return &first_; }
    T* first() const { return first_; }
    T& operator[](int k) const { return first_[k]; }
    int count() const { return count_; }

  private:
    GuardedBlock block_;
    T* first_ = nullptr;
    int count_ = 0;
};

} // namespace testing_support
