/*
 * Supplies the measurement with date and time texts and with host settings made usable: a missing
 * array is flagged as not present, and the pass count is brought into integer range.
 */
#include "tracer/measurement_detail.h"

#include <cmath>
#include <limits>

namespace tarvex::tracer::measurement {

std::wstring localDate() {
    wchar_t text[128] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 128);
    return text;
}

std::wstring localTime() {
    wchar_t text[128] = L"";
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, 128);
    return text;
}

std::int32_t passesOf(double setting) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0.
    if (!(setting > 0)) {
        return 0;
    }
    long double up = std::ceil(static_cast<long double>(setting));
    // Clamped before the cast, which is undefined for values out of range. A setting of 2.1 gives
    // 3 passes.
    return up > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(up);
}

HostSettings hostSettings(PTPaRef hostParm) {
    auto parm = HostArray<double>::fromRef(hostParm);
    // Having entry 5 implies having entry 3, so one check covers both reads.
    if (!parm.contains(std::int32_t{5})) {
        return {};
    }
    return {*parm.at(std::int32_t{3}), *parm.at(std::int32_t{5}), true};
}

void fill(OwnedHostArray<Extended>& v, long double value) {
    for (std::int32_t k = 0; k < v.size(); ++k) {
        v[k].store(value);
    }
}

} // namespace tarvex::tracer::measurement
