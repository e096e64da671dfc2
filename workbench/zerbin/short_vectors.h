// Filling and copying the solver's short vectors (a few nodes, a few dozen
// branches) element by element: the C runtime's memset and memmove cost
// more per call than these loops do for a handful of entries. The library
// is built with -fno-tree-loop-distribute-patterns so that the compiler
// does not turn the loops back into those calls.
#pragma once

#include <cstddef>
#include <vector>

namespace zerbin {

template <typename T> void fillWith(std::vector<T>& v, std::size_t n, const T& value) {
    v.resize(n);
    for (T& x : v) {
        x = value;
    }
}

template <typename T> void copyInto(std::vector<T>& to, const T* first, std::size_t n) {
    to.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        to[k] = first[k];
    }
}

template <typename T> void copyInto(std::vector<T>& to, const std::vector<T>& from) {
    copyInto(to, from.data(), from.size());
}

} // namespace zerbin
