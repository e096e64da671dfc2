// Reports of the evaluation and the operating point for the cases the device
// relations cannot compute, and for bad calls.
#pragma once

#include "mos/device_relations.h"

#include <cstddef>

namespace tarvex::device {

// "<export>: Dp[1]/Dp[22] not positive", "...square root of a negative
// number", "...no finite value", with their error numbers.
void reportRelationFailure(const wchar_t* exportName, RelationFailure failure);

// "<export>: <what> index <n> outside its array" (a bad call).
void reportBadCall(const wchar_t* exportName, const wchar_t* what, long long index);

// "<export>: component <k> has no parameter block".
void reportNoBlock(const wchar_t* exportName, long long component);

// A slot that must not be 0, and the report "<what>, error = <error>" when it is.
struct ZeroCheck {
    int slot;
    const wchar_t* what;
    int error;
};

// Reports the check whose slot of block p is 0; false then.
[[gnu::cold]] bool failsZeroCheck(const ZeroCheck& check);

// The first check whose slot of block p is 0 is reported; false then.
template <std::size_t Count>
inline bool passesZeroChecks(const double* p, const ZeroCheck (&checks)[Count]) {
    for (const ZeroCheck& check : checks) {
        if (p[check.slot] == 0) {
            return failsZeroCheck(check);
        }
    }
    return true;
}

} // namespace tarvex::device
