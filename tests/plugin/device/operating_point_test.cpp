// CalOpera at the export boundary: the record as the plugin writes it, the
// resistance value of the drain-current element and the capacitance of the
// gate-capacitance elements, against reference_values.py ("opera" lines and
// the capacitance block), and its reports.
#include "device_fixture.h"

#include <cmath>
#include <thread>

using namespace device_test;

namespace {

// The record is read as raw bytes by offset; copying avoids any demand on the alignment of the
// data.
double doubleAt(const std::vector<std::uint8_t>& r, int offset) {
    double v = 0;
    std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}

std::int32_t int32At(const std::vector<std::uint8_t>& r, int offset) {
    std::int32_t v = 0;
    std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}

// Everything but offsets 0 and 8, as every call leaves it.
void expectClearedFields(const std::vector<std::uint8_t>& r) {
    // The six doubles at offsets 16 to 56 are expected to be zero whichever element was asked for.
    for (int offset = 16; offset < 64; offset += 8) {
        EXPECT_EQ(doubleAt(r, offset), 0.0) << "offset " << offset;
    }
    EXPECT_EQ(r[64], 0);
    EXPECT_EQ(r[65], 0);
    EXPECT_EQ(doubleAt(r, 72), 0.0);
    EXPECT_EQ(int32At(r, 80), -1);
    EXPECT_EQ(doubleAt(r, 88), 0.0);
    EXPECT_EQ(int32At(r, 96), -1);
    // These offsets lie between or behind the written fields. Their fill bytes show that the
    // plugin writes field by field and does not clear the record as a whole.
    for (int offset : {66, 67, 68, 69, 70, 71, 84, 85, 86, 87, 100, 104, 108, 111}) {
        EXPECT_EQ(r[static_cast<std::size_t>(offset)], kUntouched) << "offset " << offset;
    }
}

// The expected value must not be zero, as it is the divisor; zeros are compared directly instead.
double relative(double actual, double expected) {
    return std::fabs(actual - expected) / std::fabs(expected);
}

using Opera = ExpandedTransistor;

TEST_F(Opera, CutOffReportsTheOpenChannelValue) {
    bias(1, 0.5, 0);
    std::vector<std::uint8_t> r = calOpera(circuit, kDrainCurrent);
    EXPECT_EQ(doubleAt(r, 0), 0.01);
    EXPECT_EQ(doubleAt(r, 8), 0.0);
    expectClearedFields(r);
    EXPECT_TRUE(host.texts().empty());
}

// With V2 at 3, raising V1 from 0.5 to 5 moves the transistor from the linear range into
// saturation. The last two rows differ only in Vx.
TEST_F(Opera, ResistanceValues) {
    struct Case {
        const char* what;
        double vx;
        long double v1, v2;
        double value;
    } cases[] = {
        {"linear", 50, 0.5, 3, 3416.11361907744811885},
        {"saturation", 50, 5, 3, 2299.531768040550704646},
        {"saturation, Vx = 0: no modulation, no error", 0, 5, 3, 2430.679594893360352734},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every row, because the slot keeps its value from one row to the next.
        slot(23) = c.vx;
        bias(c.v1, c.v2, 0);
        std::vector<std::uint8_t> r = calOpera(circuit, kDrainCurrent);
        EXPECT_LE(relative(doubleAt(r, 0), c.value), 1e-15);
        EXPECT_EQ(doubleAt(r, 8), 0.0);
        expectClearedFields(r);
    }
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Opera, TheEdgeOfSaturationReportsZero) {
    slot(50) = 0; // Vt = 0, so Vov = V2 = V1
    // With Vt = 0 the overdrive is 2 - 0 = 2, equal to V1, and exactly zero is reported there.
    bias(2, 2, 0);
    EXPECT_EQ(doubleAt(calOpera(circuit, kDrainCurrent), 0), 0.0);
}

TEST_F(Opera, AFailureInTheCurrentGivesTheOpenChannelValue) {
    // Both voltages lie far beyond the range of double but fit an 80-bit long double. A product of
    // the two, about 2e6000, would not. The result is the same 0.01 as in cut-off, without a text.
    bias(2e3000L, 1e3000L, 0);
    EXPECT_EQ(doubleAt(calOpera(circuit, kDrainCurrent), 0), 0.01);
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Opera, CapacitanceByKind) {
    // V1 = 5, V2 = 3: 0 < Vov <= V1. C0 = 3.45e-3.
    bias(5, 3, 0, 0);
    // Only the gate-source kind gives a real capacitance at this bias, 1.5 * 3.45e-3 = 5.175e-3.
    // The others report the starting value of 1e-20.
    struct Case {
        int element;
        double data0;
        double c;
    } cases[] = {
        {kGateDrain, 1, 1e-20},
        {kGateSource, 2, 0.005175000000000000407449},
        {kGateBulk, 3, 1e-20},
        {kGateDrain, 7, 1e-20}, // no such kind: the starting value
    };
    for (const Case& c : cases) {
        // The kind is read from the first value of the element, so overwriting it is enough to
        // present the unknown kind 7.
        circuit.element(c.element).RDonne[0] = c.data0;
        std::vector<std::uint8_t> r = calOpera(circuit, c.element);
        EXPECT_LE(relative(doubleAt(r, 8), c.c), 1e-15) << "kind " << c.data0;
        EXPECT_EQ(doubleAt(r, 0), 0.0);
        expectClearedFields(r);
    }
}

// The same empty slot has a different error number for each element type: slot 22 gives 14 for the
// drain current and 9 for gate-drain. After a failure the resistance is 0, and capacitance
// elements keep their starting value.
TEST_F(Opera, TheChecksOfEachElementType) {
    struct Case {
        int element;
        int slotToClear;
        const wchar_t* report;
        double resistance;
        double capacitance;
    } cases[] = {
        {kDrainCurrent, 22, L"0101;Tarvex.dll; TabV[22]=0, error = 14", 0, 0},
        {kDrainCurrent, 5, L"0101;Tarvex.dll; TabV[5]=0, error = 15", 0, 0},
        {kDrainCurrent, 17, L"0101;Tarvex.dll; TabV[17]=0, error = 16", 0, 0},
        {kGateDrain, 22, L"0101;Tarvex.dll; TabV[22]=0, error = 9", 0, 1e-20},
        {kGateSource, 5, L"0101;Tarvex.dll; TabV[5]=0, error = 12", 0, 1e-20},
        {kGateBulk, 17, L"0101;Tarvex.dll; TabV[17]=0, error = 13", 0, 1e-20},
        {kDrainCurrent, 1, nullptr, 0, 0}, // Na < 0: a relation failure
        {kGateBulk, 1, nullptr, 0, 1e-20},
    };
    for (const Case& c : cases) {
        // The previous row left a spoiled slot behind, so each row starts from a fresh model.
        expand(nChannelModel());
        // Rows without a report of their own get a negative value instead of zero, which leads to
        // the text of error 107.
        slot(c.slotToClear) = c.report != nullptr ? 0.0 : -1e22;
        bias(0.5, 3, 0);
        std::vector<std::uint8_t> r = calOpera(circuit, c.element);
        std::wstring report =
            c.report != nullptr
                ? c.report
                : L"0101;Tarvex.dll; CalOpera: Dp[1]/Dp[22] not positive, no bulk potential, "
                  L"error = 107";
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{report});
        EXPECT_EQ(doubleAt(r, 0), c.resistance);
        // An absolute bound is used because some expected values are zero; 1e-35 is 1e-15 of the
        // starting value 1e-20.
        EXPECT_NEAR(doubleAt(r, 8), c.capacitance, 1e-35);
        expectClearedFields(r);
    }
}

TEST_F(Opera, AZeroVxIsNoErrorHereButInTheEvaluation) {
    slot(23) = 0;
    bias(0.5, 3, 0);
    calOpera(circuit, kDrainCurrent);
    // Checked before the evaluation below, which is expected to fail on the same zero.
    EXPECT_TRUE(host.texts().empty());
    EXPECT_TRUE(calCompo(circuit, 2, kDrainCurrent).failed);
}

TEST_F(Opera, TheLockIsLeftOnEveryPath) {
    // A call with a bad element index, then one that fails a check: a second
    // thread can still take the lock through a locked export afterwards.
    calOpera(circuit, 40);
    slot(22) = 0;
    calOpera(circuit, kDrainCurrent);
    slot(22) = 1.45e16; // the other thread must not report: the host window is ours
    // Starts at 1 so that the 0 expected below proves the thread has run: a capacitance element
    // reports resistance 0.0, whose first byte is 0.
    std::uint8_t result = 1;
    std::thread other([&] {
        std::vector<std::uint8_t> r = calOpera(circuit, kGateDrain);
        result = r[0];
    });
    // If a call had kept the lock, the other thread would wait for it and this join would not
    // return, so the test would hang instead of failing.
    other.join();
    EXPECT_EQ(result, 0);
    // The first text belongs to the call with index 40; the failed check on slot 22 came after it.
    EXPECT_EQ(host.texts().front(),
              L"0101;Tarvex.dll; CalOpera: element index 40 outside its array, error = 101");
}

} // namespace
