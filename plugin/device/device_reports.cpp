/*
 * Words the failures of the device evaluation and hands each text with its error number to
 * reportError. The functions only report; stopping the evaluation is left to their callers.
 */
#include "device/device_reports.h"

#include "host/error_numbers.h"
#include "host/host_channel.h"

#include <string>

namespace tarvex::device {

void reportRelationFailure(const wchar_t* exportName, RelationFailure failure) {
    std::wstring what(exportName);
    switch (failure) {
    case RelationFailure::None:
        return;
    case RelationFailure::DopingRatio:
        reportError(what + L": Dp[1]/Dp[22] not positive, no bulk potential",
                    errors::kBadDopingRatio);
        return;
    case RelationFailure::NegativeRoot:
        reportError(what + L": square root of a negative number in the threshold",
                    errors::kNegativeRoot);
        return;
    case RelationFailure::NotFinite:
        reportError(what + L": the device relations give no finite value", errors::kNonFinite);
        return;
    }
}

// For example, "CalCompo", "Vm" and 7 give "CalCompo: Vm index 7 outside its array". The index is
// 64-bit because linkedEntry passes the sum of a position and an offset, which may exceed 32 bits.
void reportBadCall(const wchar_t* exportName, const wchar_t* what, long long index) {
    std::wstring text(exportName);
    text += L": ";
    text += what;
    text += L" index ";
    text += std::to_wstring(index);
    text += L" outside its array";
    reportError(text, errors::kBadIndex);
}

void reportNoBlock(const wchar_t* exportName, long long component) {
    std::wstring text(exportName);
    text += L": component ";
    text += std::to_wstring(component);
    text += L" has no parameter block";
    reportError(text, errors::kNoParameterBlock);
}

// The constant false lets passesZeroChecks report and fail in one return statement.
bool failsZeroCheck(const ZeroCheck& check) {
    reportError(check.what, check.error);
    return false;
}

} // namespace tarvex::device
