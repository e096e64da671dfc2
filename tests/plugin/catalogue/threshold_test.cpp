// The zero-bias threshold of the symbol choice, against values worked out
// independently at 40 digits for three transistors, and where it fails.
#include "mos/device_relations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tarvex::device::BiasFree;
using tarvex::device::RelationFailure;
using tarvex::device::roomTemperatureRelations;

// Fields of a model record as the symbol choice sees them (field 17 already
// holds Cox = Eox / d).
std::vector<double> fields(double na, double nox, double wm, double d) {
    std::vector<double> v(26, 0.0);
    v[1] = na;
    v[2] = 1.792;
    v[6] = 11.7;
    v[17] = 3.45e-11 / d;
    v[19] = wm;
    v[20] = 6.48;
    v[21] = nox;
    v[22] = 1.45e16;
    return v;
}

struct ValueCase {
    std::vector<double> fields;
    long double vt0;
};

TEST(RoomTemperatureRelations, MatchesIndependentValues) {
    const ValueCase cases[] = {
        {fields(1e22, 1e14, 6.56, 5e-8), 0.8516202583236659275L},
        {fields(1e22, 1e16, 6.56, 5e-8), -1.444031915589377551L},
        {fields(5e21, 3e14, 7.2, 2e-8), 0.7089520812516808666L},
    };
    for (const ValueCase& vc : cases) {
        BiasFree t = roomTemperatureRelations(vc.fields.data());
        EXPECT_EQ(t.failure, RelationFailure::None);
        // The inputs are doubles; the reference used their decimal values.
        EXPECT_NEAR(static_cast<double>(t.Vt0), static_cast<double>(vc.vt0),
                    1e-14 * std::fabs(static_cast<double>(vc.vt0)));
    }
}

TEST(RoomTemperatureRelations, FailsWhereItCannotBeComputed) {
    std::vector<double> base = fields(1e22, 1e14, 6.56, 5e-8);
    struct Case {
        int field;
        double value;
        RelationFailure failure;
    };
    const Case cases[] = {
        {1, -1e22, RelationFailure::DopingRatio}, // ln of a negative ratio
        {1, 0, RelationFailure::DopingRatio},     // ln 0
        {1, NAN, RelationFailure::DopingRatio},
        {1, 1e15, RelationFailure::NegativeRoot},  // Na < Ni: 2 Ut < 0
        {6, -11.7, RelationFailure::NegativeRoot}, // body coefficient
        {17, 0, RelationFailure::NotFinite},       // Cox 0
        {19, INFINITY, RelationFailure::NotFinite},
    };
    for (const Case& c : cases) {
        std::vector<double> v = base;
        v[static_cast<std::size_t>(c.field)] = c.value;
        EXPECT_EQ(roomTemperatureRelations(v.data()).failure, c.failure)
            << "field " << c.field << " = " << c.value;
    }
}

} // namespace
