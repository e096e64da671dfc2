// Filling and copying the solver's short vectors (a few nodes, a few dozen
// branches) element by element: the C runtime's memset and memmove cost
// more per call than these loops do for a handful of entries. The library
// is built with -fno-tree-loop-distribute-patterns so that the compiler
// does not turn the loops back into those calls.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace zerbin {

template <typename T> void fillWith(std::vector<T>& v, std::size_t n, const T& value) {
    v.resize(n);
    T* out = v.data();
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = value;
    }
}

// By the bytes of each entry: an 80-bit value then moves through integer
// registers instead of the x87 unit's slow 80-bit load and store.
template <typename T> void copyInto(std::vector<T>& to, const T* first, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    to.resize(n);
    T* out = to.data(); // a local: the byte copies may alias the vector itself
    for (std::size_t k = 0; k < n; ++k) {
        std::memcpy(out + k, first + k, sizeof(T));
    }
}

template <typename T> void copyInto(std::vector<T>& to, const std::vector<T>& from) {
    copyInto(to, from.data(), from.size());
}

} // namespace zerbin
