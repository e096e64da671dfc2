// A view of one of the host's dynamic arrays: the variable holds the address
// of element 0 (or 0 when empty), the 32-bit element count lies in the four
// bytes before it. Every index is checked against that count.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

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
    // For a 32-bit index one unsigned comparison: a negative index wraps
    // beyond every count.
    bool contains(std::int32_t index) const {
        return static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(count());
    }
    // Caller checks contains() first; at() returns nullptr outside the array.
    T* at(std::int64_t index) const { return contains(index) ? first_ + index : nullptr; }
    T* at(std::int32_t index) const { return contains(index) ? first_ + index : nullptr; }
    T* data() const { return first_; }

  private:
    T* first_ = nullptr;
};

// A dynamic array in the host's format owned by us (the workbench host, the
// curve tracer's private circuit): reference count and element count before
// element 0, elements zero-initialised. `ref()` is what an export receives.
template <typename T> class OwnedHostArray {
  public:
    OwnedHostArray() = default;
    explicit OwnedHostArray(std::int32_t count) { resize(count); }

    // Keeps the elements already present (as a host's SetLength does).
    void resize(std::int32_t count) {
        std::int32_t old = size();
        std::int32_t n = count < 0 ? 0 : count;
        std::vector<Cell> storage(kHeaderCells + cellsFor(n));
        if (old > 0 && n > 0) {
            std::memcpy(storage.data() + kHeaderCells, storage_.data() + kHeaderCells,
                        sizeof(T) * static_cast<std::size_t>(old < n ? old : n));
        }
        storage_ = std::move(storage);
        std::int32_t header[2] = {1, n};
        std::memcpy(reinterpret_cast<unsigned char*>(storage_.data() + kHeaderCells) - 8, header,
                    sizeof header);
        first_ = n > 0 ? reinterpret_cast<T*>(storage_.data() + kHeaderCells) : nullptr;
    }
    void clear() {
        storage_.clear();
        first_ = nullptr;
    }
    std::int32_t size() const { return first_ == nullptr ? 0 : HostArray<T>(first_).count(); }
    T* const* ref() const { return &first_; }
    T* data() const { return first_; }
    T& operator[](std::int32_t k) const { return first_[k]; }

  private:
    // 8-byte cells keep element 0 aligned for doubles; one cell is the header.
    using Cell = std::uint64_t;
    static constexpr std::size_t kHeaderCells = 1;
    static std::size_t cellsFor(std::int32_t n) {
        return (sizeof(T) * static_cast<std::size_t>(n) + sizeof(Cell) - 1) / sizeof(Cell);
    }
    std::vector<Cell> storage_;
    T* first_ = nullptr;
};
