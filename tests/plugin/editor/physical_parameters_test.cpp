// The derived quantities against values worked out independently (mpmath at
// 60 digits, see reference_values.py), and the failure rules: a failed
// quantity is 0 and marked, a NaN without failure is 0 and not marked.
#include "unit_environment.h"

#include "editor/physical_parameters.h"

#include <cmath>
#include <limits>

namespace texts_test {
namespace {

using tarvex::computeDerivedQuantities;
using tarvex::DerivedQuantities;
using tarvex::PhysicalValues;

// reference_values.py
constexpr long double kUt = 0.3457169788712031775329L;
// With Na below Ni the ratio is under 1 and its logarithm negative, so Ut comes out negative
// without being a failure; it is the square root in Vt0 that fails.
constexpr long double kUtBelowNi = -0.06876690246003731008367L; // Na = 1e15
constexpr long double kVt0 = 0.8516202583236654084645L;
constexpr long double kVt0Depletion = -1.444031915589378153184L;
constexpr long double kVfb = -0.5331884057971019724776L; // Vt0 with Ut = 0
constexpr long double kGoN = 0.0005083605536431787683576L;
constexpr long double kGoP = 0.0001574745671342430378089L;

// The tolerance is relative: for kUt it is about 7e-16, a dozen steps of a double at that size. An
// expected value of 0 would leave no tolerance at all, so expectQuantity handles zeros itself.
void expectClose(long double actual, long double expected, const char* what) {
    EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
                2e-15 * std::fabs(static_cast<double>(expected)))
        << what;
}

// A value of 0 alone is ambiguous: with failed set the quantity could not be computed, without it
// the result is a true zero or came from a NaN.
struct Expected {
    long double value;
    bool failed;
};

void expectQuantity(const tarvex::DerivedQuantity& q, Expected e, const char* what) {
    EXPECT_EQ(q.failed, e.failed) << what;
    if (e.value == 0) {
        // Compared as long double, because a tiny leftover such as 1e-4000 would turn into 0 when
        // narrowed to double and pass.
        EXPECT_EQ(q.value, 0.0L) << what;
    } else {
        expectClose(q.value, e.value, what);
    }
}

struct Case {
    const char* what;
    PhysicalValues values;
    Expected ut, vt0, go;
};

// Works on its own copy, so the base set stays intact for the next row of the table. Calls nest
// when a case needs two fields, as the overflow of l / L does.
PhysicalValues with(PhysicalValues v, long double PhysicalValues::*field, long double x) {
    v.*field = x;
    return v;
}

TEST(DerivedQuantities, FollowTheRulesOfEachCase) {
    constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
    const PhysicalValues n = enhancementValues(1);
    // The rows also check that a failure stays with the quantities that depend on the bad input: L
    // = 0 spoils Go but leaves Ut and Vt0 at their normal values. In the overflow row 1e4000 /
    // 1e-4000 would be 1e8000, beyond the long double limit of about 1e4932.
    const Case cases[] = {
        {"N channel", n, {kUt, false}, {kVt0, false}, {kGoN, false}},
        {"P channel: other mobility",
         enhancementValues(2),
         {kUt, false},
         {kVt0, false},
         {kGoP, false}},
        {"channel 0 counts as P", enhancementValues(0), {kUt, false}, {kVt0, false}, {kGoP, false}},
        {"depletion",
         with(n, &PhysicalValues::Nox, 1e16),
         {kUt, false},
         {kVt0Depletion, false},
         {kGoN, false}},
        {"all zero", PhysicalValues{}, {0, true}, {0, true}, {0, true}},
        {"Na = Ni: Ut 0 without failure",
         with(n, &PhysicalValues::Na, 1.45e16),
         {0, false},
         {kVfb, false},
         {kGoN, false}},
        {"Ni = 0: division by zero, Vt0 with Ut = 0",
         with(n, &PhysicalValues::Ni, 0),
         {0, true},
         {kVfb, false},
         {kGoN, false}},
        {"Na < 0: logarithm of a negative ratio",
         with(n, &PhysicalValues::Na, -1e22),
         {0, true},
         {0, true},
         {kGoN, false}},
        {"Na < Ni: square root of 2 Ut < 0",
         with(n, &PhysicalValues::Na, 1e15),
         {kUtBelowNi, false},
         {0, true},
         {kGoN, false}},
        {"EpsR < 0: square root of a negative body term",
         with(n, &PhysicalValues::EpsR, -11.7),
         {kUt, false},
         {0, true},
         {kGoN, false}},
        {"d = 0: Cox 0, Vt0 fails, Go 0 without failure",
         with(n, &PhysicalValues::d, 0),
         {kUt, false},
         {0, true},
         {0, false}},
        {"L = 0: Go divides by zero",
         with(n, &PhysicalValues::L, 0),
         {kUt, false},
         {kVt0, false},
         {0, true}},
        {"overflow of l / L",
         with(with(n, &PhysicalValues::l, 1e4000L), &PhysicalValues::L, 1e-4000L),
         {kUt, false},
         {kVt0, false},
         {0, true}},
        {"NaN Na: 0 without failure",
         with(n, &PhysicalValues::Na, nan),
         {0, false},
         {0, false},
         {kGoN, false}},
        {"NaN l: Go 0 without failure",
         with(n, &PhysicalValues::l, nan),
         {kUt, false},
         {kVt0, false},
         {0, false}},
    };
    FpuGuard fpu;
    for (const Case& c : cases) {
        DerivedQuantities q = computeDerivedQuantities(c.values);
        // Adds the case's name to the failures reported below, which otherwise name just the
        // quantity.
        SCOPED_TRACE(c.what);
        expectQuantity(q.Ut, c.ut, "Ut");
        expectQuantity(q.Vt0, c.vt0, "Vt0");
        expectQuantity(q.Go, c.go, "Go");
    }
}

TEST(DerivedQuantities, ShownThresholdChangesSignForAPChannel) {
    FpuGuard fpu;
    DerivedQuantities n = computeDerivedQuantities(enhancementValues(1));
    DerivedQuantities p = computeDerivedQuantities(enhancementValues(2));
    expectClose(n.shownThreshold(), kVt0, "N");
    // Vt0 itself has the same positive value for both channels; the sign changes only in what is
    // shown.
    expectClose(p.shownThreshold(), -kVt0, "P");
    EXPECT_TRUE(p.enhancement()); // decided on Vt0 before the sign change
}

TEST(DerivedQuantities, RecordFieldsMapOntoTheValues) {
    std::vector<double> f(26, 0.0);
    for (int k = 0; k < 26; ++k) {
        // Each value tells its index, so a field read from the wrong place shows up as, for
        // example, 118 instead of 117.
        f[k] = 100 + k;
    }
    f[0] = 2;
    PhysicalValues v = tarvex::recordValues(f);
    EXPECT_EQ(v.channel, 2);
    EXPECT_EQ(v.Na, 101);
    EXPECT_EQ(v.Wi, 102);
    EXPECT_EQ(v.l, 103);
    EXPECT_EQ(v.d, 104);
    EXPECT_EQ(v.L, 105);
    EXPECT_EQ(v.EpsR, 106);
    EXPECT_EQ(v.Eox, 117);
    EXPECT_EQ(v.Wm, 119);
    EXPECT_EQ(v.Xs, 120);
    EXPECT_EQ(v.Nox, 121);
    EXPECT_EQ(v.Ni, 122);
    EXPECT_EQ(tarvex::recordValues({}).Ni, 0); // a short record reads 0
}

TEST(DerivedQuantities, ChannelIsRoundedTiesToEven) {
    // 0.5 and 2.5 tell ties-to-even from rounding halves up, which would give 1 and 3. NaN and
    // values outside the 32-bit range give 0, while 2147483647, the largest that fits, is kept.
    const std::pair<double, std::int32_t> cases[] = {
        {1.0, 1},  {1.4, 1}, {0.5, 0},  {1.5, 2},   {2.5, 2},
        {-0.5, 0}, {NAN, 0}, {1e10, 0}, {-1e10, 0}, {2147483647.0, 2147483647},
    };
    FpuGuard fpu;
    for (const auto& [field, channel] : cases) {
        EXPECT_EQ(tarvex::roundedChannel(field), channel) << field;
    }
}

} // namespace
} // namespace texts_test
