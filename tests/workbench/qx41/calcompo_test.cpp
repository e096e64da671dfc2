// qx41's CalCompo at the boundary: each element's current from its voltage,
// and what every operation writes.
#include "qx41_api.h"
#include "support/guarded_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qx41_tests {
namespace {

using testing_support::GuardedHostArray;

constexpr std::uint32_t kBasic = 0x2E808424;
// Marks a slot as not written. No case here has -777 as a result, and the value is exact in
// binary, so EXPECT_EQ can test for it.
constexpr long double kUnset = -777;

class CalCompoTest : public ::testing::Test {
  protected:
    // Neighbouring entries get the mark too, so a write to the wrong index shows. Voltages start
    // at 0, and element() sets the one that is used.
    CalCompoTest() {
        for (int k = 0; k < 4; ++k) {
            ai[k].store(kUnset);
            vi[k].store(kUnset);
            vm[k].store(0);
        }
    }
    // Element 1 of the given type and value; its voltage at branch entry 2.
    void element(std::uint16_t type, double value, long double volts) {
        RComposant& r = elements[1];
        r.RComposant = kBasic;
        r.RNumCompo = type;
        r.RDonne[0] = value;
        r.Indice = 2;
        vm[2].store(volts);
    }
    // Resets iq and ok before each call but leaves Ai and Vi alone, so a test that wants to see a
    // fresh write there must store kUnset itself. The defaults match element(): element 1, branch
    // entry 2. A result of 0 means success.
    std::uint8_t call(std::uint32_t op, std::int32_t i = 1, std::int32_t i1 = 2) {
        iq.store(kUnset);
        ok = -1;
        return qx41.calCompo(op, nullptr, elements.ref(), 9, nullptr, i, ai.ref(), vi.ref(), &iq,
                             vm.ref(), i1, nullptr, nullptr, 0, 27, 1e40L, 1, text, 0, nullptr, &ok,
                             nullptr, 0);
    }
    Qx41 qx41;
    // Valid elements are 0 and 1, and valid entries below are 0 to 3; the failure cases use
    // element 2 and entry 4, the first ones outside.
    GuardedHostArray<RComposant> elements{2};
    GuardedHostArray<Extended> ai{4}, vi{4}, vm{4};
    Extended iq{};
    std::int16_t ok = 0;
    wchar_t text[4] = {};
};

struct Current {
    std::uint16_t type;
    double value;
    long double volts, amperes;
};

// Currents from terminal 0 to terminal 1, worked out by hand: a 4.7k
// resistor at 9.4 V carries 2 mA; 1.5 uS at -2 V gives -3 uA; a 5 V source
// (1 micro-ohm inside) at 5.000001 V passes 1 A, at 4.999998 V -2 A.
TEST_F(CalCompoTest, ElementsGiveTheirCurrentFromTheirVoltage) {
    const Current cases[] = {
        {2, 4700, 9.4L, 2e-3L}, {2, 1, -3, -3},       {10, 1.5e-6, -2, -3e-6L},
        {10, 0, 12, 0},         {8, 5, 5.000001L, 1}, {8, 5, 4.999998L, -2},
        {8, 0, 0, 0},           {0, 0, 3, 0},
    };
    for (const Current& c : cases) {
        element(c.type, c.value, c.volts);
        ASSERT_EQ(call(2), 0) << c.type;
        // The tolerance is about 1e-9 A for small currents and grows with large ones. For the
        // source, (5.000001 - 5) / 1e-6 gives 1 A, so a tiny voltage error is magnified a million
        // times.
        EXPECT_NEAR(static_cast<double>(iq.load()), static_cast<double>(c.amperes),
                    1e-9 * (1 + std::fabs(static_cast<double>(c.amperes))))
            << c.type << " " << static_cast<double>(c.volts);
        // Operation 2 delivers the current twice, in iq and in Ai, and copies the voltage to Vi.
        // Only the entry of this branch may change, so its neighbours still hold the mark.
        EXPECT_EQ(ai[2].load(), iq.load());
        EXPECT_EQ(vi[2].load(), c.volts);
        EXPECT_EQ(ai[1].load(), kUnset);
        EXPECT_EQ(ai[3].load(), kUnset);
    }
}

TEST_F(CalCompoTest, OperationsWriteWhatTheyShould) {
    // 3 V across 1000 ohms, so 3 mA wherever a current is expected in this test.
    element(2, 1000, 3);
    ASSERT_EQ(call(1), 0); // voltage in iq, current in Ai
    EXPECT_EQ(iq.load(), 3);
    EXPECT_EQ(vi[2].load(), 3);
    EXPECT_NEAR(static_cast<double>(ai[2].load()), 3e-3, 1e-18);

    // call() does not reset the vectors, so without these two lines the values left by operation 1
    // would hide what operation 5 writes.
    ai[2].store(kUnset);
    vi[2].store(kUnset);
    ASSERT_EQ(call(5), 0); // commit: Ai and Ok, Vi untouched
    EXPECT_NEAR(static_cast<double>(ai[2].load()), 3e-3, 1e-18);
    EXPECT_EQ(iq.load(), ai[2].load());
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(vi[2].load(), kUnset);

    // Operations 3 and 4 succeed with a current of 0 and touch neither Ai nor Ok, although the
    // element would carry 3 mA.
    for (std::uint32_t op : {3u, 4u}) {
        ai[2].store(kUnset);
        ASSERT_EQ(call(op), 0);
        EXPECT_EQ(iq.load(), 0);
        EXPECT_EQ(ai[2].load(), kUnset);
        EXPECT_EQ(ok, -1);
    }
    ASSERT_EQ(call(6), 0);
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(iq.load(), kUnset);
    EXPECT_EQ(ai[2].load(), kUnset);
    // An operation number outside 1 to 6 is no error: the call returns 0 and writes nothing.
    ASSERT_EQ(call(9), 0);
    EXPECT_EQ(iq.load(), kUnset);
    EXPECT_EQ(ok, -1);
    // Only the low 16 bits of the operation slot count.
    ASSERT_EQ(call(0x70002), 0);
    // 0x70002 & 0xFFFF is 2, so this is operation 2 and iq holds the current, not the 3 V of
    // operation 1.
    EXPECT_NEAR(static_cast<double>(iq.load()), 3e-3, 1e-18);
}

TEST_F(CalCompoTest, FailsWithoutWritingOnUnusableData) {
    struct Case {
        const char* what;
        std::uint16_t type;
        double value;
        std::int32_t i, i1;
        std::uint32_t kind;
        // An ordinary voltage by default, so that a case fails for the reason it names and not
        // because of its voltage.
        long double volts = 1;
    };
    constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
    // Zero is refused for a resistance, which is divided by, but not for a conductance: type 10
    // with value 0 is a valid open element in the first test.
    const Case cases[] = {
        {"resistance 0", 2, 0, 1, 2, kBasic},
        {"negative resistance", 2, -5, 1, 2, kBasic},
        {"negative conductance", 10, -1, 1, 2, kBasic},
        {"not a number", 2, std::numeric_limits<double>::quiet_NaN(), 1, 2, kBasic},
        {"unknown type", 3, 1, 1, 2, kBasic},
        {"element outside R", 2, 1, 2, 2, kBasic},
        {"entry outside the vectors", 2, 1, 1, 4, kBasic},
        {"another kind", 2, 1, 1, 2, 0x12345678},
        {"infinite voltage: no finite current", 2, 1, 1, 2, kBasic, kInfinity},
        {"a NaN voltage", 10, 1, 1, 2, kBasic, std::numeric_limits<long double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        element(c.type, c.value, c.volts);
        // Must follow element(), which puts kBasic back into the record.
        elements[1].RComposant = c.kind;
        // These are the operations that need the element's current. The vectors are not refilled
        // between cases, since no case may write to them.
        for (std::uint32_t op : {1u, 2u, 5u}) {
            EXPECT_EQ(call(op, c.i, c.i1), 1) << c.what << " op " << op;
            EXPECT_EQ(iq.load(), kUnset) << c.what;
            EXPECT_EQ(ok, -1) << c.what;
            EXPECT_EQ(ai[2].load(), kUnset) << c.what;
            EXPECT_EQ(vi[2].load(), kUnset) << c.what;
        }
    }
}

} // namespace
} // namespace qx41_tests
