/*
 * Works out a resistance or a capacitance for one transistor element from the voltages linked to
 * it and the device temperature. CalOpera validates the host's arrays step by step, gathers the
 * voltages, then hands them to resistanceValue or capacitanceValue according to the element's
 * kind. Both get the temperature-dependent state and the threshold from relationsAt, and both
 * write through put into a record that clearRecord has already filled with defaults. An early exit
 * therefore leaves those defaults in place.
 */
#include "device/operating_point.h"

#include "device/device_reports.h"
#include "device/element_links.h"
#include "device/fast_path/temperature_cache.h"
#include "device/parameter_block.h"
#include "device/regions.h"
#include "host/error_numbers.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"

#include <cmath>
#include <cstring>

namespace tarvex::device {

namespace {

constexpr const wchar_t* kExport = L"CalOpera";
constexpr int kLinkCount = 4;
// The resistance value of a channel that carries no current.
constexpr double kOpenChannel = 0.01;

constexpr ZeroCheck kResistanceChecks[] = {
    {slot::Ni, L"TabV[22]=0", errors::kOperaResistanceNi},
    {slot::Length, L"TabV[5]=0", errors::kOperaResistanceLength},
    {slot::Cox, L"TabV[17]=0", errors::kOperaResistanceCox}};
constexpr ZeroCheck kCapacitanceChecks[] = {
    {slot::Ni, L"TabV[22]=0", errors::kOperaCapacitanceNi},
    {slot::Length, L"TabV[5]=0", errors::kOperaCapacitanceLength},
    {slot::Cox, L"TabV[17]=0", errors::kOperaCapacitanceCox}};

// The size written is that of T, so the argument's type must match the field: a plain int 0 at
// Zero16 would write four bytes instead of two. Copying bytes also spares the record any alignment
// requirement.
template <typename T> void put(std::uint8_t* record, int offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Only the named fields are written; the gaps between them, bytes 66 to 71 and 84 to 87, keep what
// the host had there.
void clearRecord(std::uint8_t* record) {
    put(record, opera::Resistance, 0.0);
    put(record, opera::Capacitance, 0.0);
    for (int n = 0; n < opera::ZeroDoubleCount; ++n) {
        put(record, opera::ZeroDoubles + 8 * n, 0.0);
    }
    put(record, opera::Zero16, std::uint16_t{0});
    put(record, opera::ZeroDouble72, 0.0);
    put(record, opera::MinusOne80, std::int32_t{-1});
    put(record, opera::ZeroDouble88, 0.0);
    put(record, opera::MinusOne96, std::int32_t{-1});
}

// The relations at the device temperature and the threshold at V3; a
// failure is reported.
bool relationsAt(const double* p, const Extended& celsius, long double v3, ThermalState& s,
                 long double& vt) {
    s = thermalState(p, celsius);
    RelationFailure failure = s.relations.failure;
    // vt is assigned only when the relations succeeded, so callers may use it only after a true
    // result.
    if (failure == RelationFailure::None) {
        vt = threshold(s.relations, v3, p[slot::Scatter]);
        if (!isFinite80(vt)) {
            failure = RelationFailure::NotFinite;
        }
    }
    if (failure != RelationFailure::None) {
        reportRelationFailure(kExport, failure);
        return false;
    }
    return true;
}

// The drain-current element's resistance value |V1 - Vov| / Id (0.01 when
// cut off or without current); nothing is written when a check fails.
void resistanceValue(const double* p, const Extended& celsius, const long double* v,
                     std::uint8_t* record) {
    if (!passesZeroChecks(p, kResistanceChecks)) {
        return;
    }
    ThermalState s;
    long double vt = 0;
    if (!relationsAt(p, celsius, v[3], s, vt)) {
        return;
    }
    // Equality is not cut off: vov is then 0 and the test of id below guards the division.
    if (vt > v[2]) {
        put(record, opera::Resistance, kOpenChannel);
        return;
    }
    long double vov = v[2] - vt;
    bool modulate = p[slot::Vx] != 0; // here 0 means no modulation, not an error
    long double id = conductingCurrent(s.beta, vov, v[1], p[slot::Vx], modulate);
    if (!isFinite80(id)) {
        // A NaN would compare unequal to 0 and get through to the division below.
        id = 0; // a floating-point failure: no current, without a message
    }
    // With V1 = 5, V2 = 4, vt = 2 and id = 0.003, vov is 2 and the value is 3 / 0.003 = 1000.
    double value = id == 0 ? kOpenChannel : static_cast<double>(std::fabs(v[1] - vov) / id);
    put(record, opera::Resistance, value);
}

// A gate-capacitance element's capacitance (1e-20 when a check fails).
void capacitanceValue(const double* p, const Extended& celsius, const long double* v, double data0,
                      std::uint8_t* record) {
    const long double floor = kCapacitanceFloor;
    // Starting from the floor means a failed check still replaces the 0 left by clearRecord.
    long double c = floor;
    ThermalState s;
    long double vt = 0;
    if (passesZeroChecks(p, kCapacitanceChecks) && relationsAt(p, celsius, v[3], s, vt)) {
        CapacitanceBias bias{v[2] - vt, v[1], v[3], v[4], s.relations.Ut};
        c = gateCapacitance(capacitanceKind(data0), s.c0, bias, floor);
    }
    put(record, opera::Capacitance, static_cast<double>(c));
}

} // namespace

bool CalOpera(const OperaCall& c) {
    PluginLockGuard lock;
    state().langCode = c.langCode;
    if (c.record == nullptr) {
        reportBadCall(kExport, L"record of element", c.i);
        return false;
    }
    // Must follow the null test and precede the lookups, whose failures return at once.
    clearRecord(c.record);
    const RComposant* element = c.R.at(c.i);
    if (element == nullptr) {
        reportBadCall(kExport, L"element", c.i);
        return false;
    }
    std::int32_t k = element->AffiCompo;
    const AComposant* component = c.A.at(k);
    if (component == nullptr) {
        reportBadCall(kExport, L"component", k);
        return false;
    }
    const double* p = parameterBlock(*component);
    if (p == nullptr) {
        reportNoBlock(kExport, k);
        return false;
    }
    const Extended* temperature = c.temperatures.at(k);
    if (temperature == nullptr) {
        reportBadCall(kExport, L"temperature", k);
        return false;
    }
    bool drainCurrent = element->RDonne[0] == 0;
    // Indexed from 1 to match V1 to V4; v[0] is unused, and v[4] stays 0 for the drain-current
    // element, which reads three links.
    long double v[kLinkCount + 1] = {};
    LinkArrays links(c.R, c.Vm);
    for (int j = 1; j <= (drainCurrent ? 3 : kLinkCount); ++j) {
        if (!linkedVoltage(kExport, *element, links, c.i, j, v[j])) {
            return false;
        }
    }
    if (drainCurrent) {
        resistanceValue(p, *temperature, v, c.record);
    } else {
        capacitanceValue(p, *temperature, v, element->RDonne[0], c.record);
    }
    return false;
}

} // namespace tarvex::device
