// A view of one of the host's dynamic arrays: the variable holds the address
// of element 0 (or 0 when empty), the 32-bit element count lies in the four
// bytes before it. Every index is checked against that count.
#pragma once

#include <cstdint>
#include <cstring>

template <typename T> class HostArray {
  public:
    HostArray() = default;
    explicit HostArray(T* first) : first_(first) {}
    // From the address of the caller's array variable (a "by reference" argument).
    static HostArray fromRef(T* const* variable) {
        return HostArray(variable != nullptr ? *variable : nullptr);
    }

    std::int32_t count() const {
        if (first_ == nullptr) {
            return 0;
        }
        std::int32_t n = 0;
        std::memcpy(&n, reinterpret_cast<const unsigned char*>(first_) - 4, sizeof n);
        return n < 0 ? 0 : n;
    }
    bool contains(std::int64_t index) const { return index >= 0 && index < count(); }
    // Caller checks contains() first; at() returns nullptr outside the array.
    T* at(std::int64_t index) const { return contains(index) ? first_ + index : nullptr; }
    T* data() const { return first_; }

  private:
    T* first_ = nullptr;
};
