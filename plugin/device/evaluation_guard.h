// The boundary of CalCompo, the export the solver calls for every element at
// every iteration: guarded() of export_guard.h with the x87-only guard (the
// evaluation runs no SSE instruction, so MXCSR is left alone).
#pragma once

#include "export_guard.h"

namespace tarvex::device {

template <typename Result, typename Body>
Result guardedEvaluation(const wchar_t* exportName, Result failure, Body&& body) noexcept {
    X87Guard fpu;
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

} // namespace tarvex::device
