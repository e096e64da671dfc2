// What every export does at the boundary: floating-point exceptions masked
// inside and the caller's control words restored, and no C++ exception
// crossing back into the host (it is reported instead).
#pragma once

#include "fpu_guard.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"

#include <exception>
#include <string>

namespace tarvex {

inline void reportException(const wchar_t* exportName) {
    std::wstring what(exportName);
    what += L": internal exception";
    reportError(what, errors::kException);
}

// Guard is FpuGuard, or X87Guard for code that runs only our own x87
// arithmetic (the device evaluation, called at every solver iteration).
template <typename Guard = FpuGuard, typename Result, typename Body>
Result guarded(const wchar_t* exportName, Result failure, Body&& body) noexcept {
    Guard fpu;
    try {
        return body();
    } catch (...) {
        try {
            reportException(exportName);
        } catch (...) {
        }
        return failure;
    }
}

template <typename Body> void guardedVoid(const wchar_t* exportName, Body&& body) noexcept {
    FpuGuard fpu;
    try {
        body();
    } catch (...) {
        try {
            reportException(exportName);
        } catch (...) {
        }
    }
}

// A bad call: an index beyond its array or an empty array.
inline void reportBadIndex(const wchar_t* exportName, long long index) {
    std::wstring what(exportName);
    what += L": index ";
    what += std::to_wstring(index);
    what += L" outside the array";
    reportError(what, errors::kBadIndex);
}

inline void reportBadCapacity(const wchar_t* exportName, long long capacity) {
    std::wstring what(exportName);
    what += L": text buffer capacity ";
    what += std::to_wstring(capacity);
    reportError(what, errors::kBadCapacity);
}

} // namespace tarvex
