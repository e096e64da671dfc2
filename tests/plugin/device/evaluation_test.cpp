// CalCompo at the export boundary on a transistor expanded by InitParCompo:
// the drain current and the gate capacitances against values worked out
// independently (reference_values.py, mpmath at 200 bits, the solver's
// 32-bit roundings emulated), the operations, and every failure.
#include "device_fixture.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace device_test;

namespace {

// Loose enough for the last digits of 80-bit arithmetic, yet far below the error of about 6e-8
// that a stray rounding to 32 bits can bring.
constexpr long double kTight = 1e-15L;

using Evaluate = ExpandedTransistor;

struct CurrentCase {
    const char* what;
    // Goes to slot 0, while scatter goes to slot 50 and celsius to Par2. V4 has no field because
    // bias sets it to 0.
    double channel;
    double scatter;
    long double celsius;
    long double v1, v2, v3;
    long double iq;
};

// iq from reference_values.py ("Drain current" block).
const CurrentCase kCurrents[] = {
    {"cut-off", 1, 1, 25, 1, 0.5, 0, 0},
    {"V2 just below Vt = 0.8516202445109456709591", 1, 1, 25, 1, 0.8516202445L, 0, 0},
    {"linear", 1, 1, 25, 0.5, 3, 0, 4.825307174455789764197e-4L},
    {"saturation", 1, 1, 25, 5, 3, 0, 1.24008734479925621767e-3L},
    {"negative V1: linear, negative", 1, 1, 25, -0.5, 3, 0, -6.096208626207920899484e-4L},
    {"body effect, linear", 1, 1, 25, 0.5, 3, 2, 3.110555415394114462404e-4L},
    {"body effect, saturation", 1, 1, 25, 5, 3, 2, 5.910059258794488035983e-4L},
    {"V3 < 0: no body effect", 1, 1, 25, 0.5, 3, -1, 4.825307174455789764197e-4L},
    {"P law (slot 0 = 2)", 2, 1, 25, 5, 3, 0, 3.841411675868966195427e-4L},
    {"P law (slot 0 = 0)", 0, 1, 25, 0.5, 3, 0, 1.494732721638195928031e-4L},
    {"at 80 C", 1, 1, 80, 0.5, 3, 0, 2.798132795621964862245e-4L},
    {"scatter factor 1.05", 1, 1.05, 25, 0.5, 3, 0, 4.717074633946743094073e-4L},
    {"Vt = V2 = 0, V1 > 0: saturation gives 0", 1, 0, 25, 0.5, 0, 0, 0},
    {"Vt = V2 = 0, V1 < 0: linear", 1, 0, 25, -0.5, 0, 0, -6.354507258760655676437e-5L},
    {"Vov = V1 = 2", 1, 0, 25, 2, 2, 0, 1.01672116140170490823e-3L},
};

// The regions follow from Vov = V2 - Vt: with V2 = 3 and Vt = 0.8516, Vov is 2.148, so V1 = 0.5 is
// linear and V1 = 5 is saturated. Each row sets all its inputs anew, so the order of the rows does
// not matter.
TEST_F(Evaluate, DrainCurrentAgainstIndependentValues) {
    for (const CurrentCase& c : kCurrents) {
        SCOPED_TRACE(c.what);
        slot(0) = c.channel; // the mobility law; the network stays the N one
        slot(50) = c.scatter;
        temperature(c.celsius);
        bias(c.v1, c.v2, c.v3);
        Evaluation r = calCompo(circuit, 2, kDrainCurrent);
        ASSERT_FALSE(r.failed);
        // For an expected current of 0, relativeError returns the absolute difference, so the
        // cut-off rows must stay within 1e-15 of zero.
        EXPECT_LE(relativeError(r.iq, c.iq), kTight) << (double)r.iq << " vs " << (double)c.iq;
        EXPECT_EQ(circuit.Ai()[kDrainCurrent].load(), r.iq);
        EXPECT_EQ(circuit.Vi()[kDrainCurrent].load(), c.v1);
    }
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Evaluate, ALinkWithoutABranchContributesZeroVolts) {
    bias(0.5, 3, 2);
    // With V3 = 2 in effect the current would be 3.11e-4; the value expected below is the one for
    // V3 = 0.
    circuit.element(kSourceBulk).Indice = -1; // V3 := 0 despite Vm
    Evaluation r = calCompo(circuit, 2, kDrainCurrent);
    EXPECT_LE(relativeError(r.iq, 4.825307174455789764197e-4L), kTight);
}

TEST_F(Evaluate, OperationsOneAndTwoHandBackVoltageAndCurrent) {
    bias(0.5, 3, 0);
    // Operation 1 differs from 2 only in what it hands back: iq receives the element voltage,
    // while the current is still computed and stored in Ai. Neither touches ok, which keeps its
    // starting value of -1.
    Evaluation one = calCompo(circuit, 1, kDrainCurrent);
    EXPECT_FALSE(one.failed);
    EXPECT_EQ(one.iq, 0.5L) << "operation 1 returns the element voltage";
    EXPECT_LE(relativeError(circuit.Ai()[kDrainCurrent].load(), 4.825307174455789764197e-4L),
              kTight);
    EXPECT_EQ(circuit.Vi()[kDrainCurrent].load(), 0.5L);
    Evaluation two = calCompo(circuit, 2, kDrainCurrent);
    EXPECT_LE(relativeError(two.iq, 4.825307174455789764197e-4L), kTight);
    EXPECT_EQ(one.ok, -1);
    EXPECT_EQ(two.ok, -1);
}

TEST_F(Evaluate, OperationsThatOnlyReset) {
    bias(0.5, 3, 0);
    // A marker that no operation in this test may overwrite; it is checked at the end, together
    // with a Vi that stays 0 although V1 is 0.5.
    circuit.Ai()[kDrainCurrent].store(7);
    for (std::uint16_t op : {3, 4}) {
        Evaluation r = calCompo(circuit, op, kDrainCurrent);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.iq, 0.0L);
        EXPECT_EQ(r.ok, -1);
    }
    // Operation 6 sets ok to 4 and leaves iq alone, even on a capacitance element, for which
    // operation 5 gives 3.
    Evaluation six = calCompo(circuit, 6, kGateDrain);
    EXPECT_FALSE(six.failed);
    EXPECT_EQ(six.ok, 4);
    EXPECT_EQ(six.iq, -123.0L);
    // Values outside 1 to 6, up to the largest 16-bit number, are accepted without failure and
    // change no output.
    for (std::uint16_t op : {0, 7, 65535}) {
        Evaluation r = calCompo(circuit, op, kDrainCurrent);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.iq, -123.0L);
        EXPECT_EQ(r.ok, -1);
    }
    EXPECT_EQ(circuit.Ai()[kDrainCurrent].load(), 7.0L);
    EXPECT_EQ(circuit.Vi()[kDrainCurrent].load(), 0.0L);
}

// ---- Capacitances --------------------------------------------------------------

struct CapacitanceCase {
    const char* region;
    long double v1, v2, v3, v4;
    // Index 0 belongs to kind 1, so a kind is looked up at kind - 1.
    long double c[3]; // kinds 1, 2, 3
};

// The smallest capacitance the model gives for a known kind, used where a region leaves that kind
// no share.
constexpr long double kFloor = 1.000000000000000000034e-20L;

// Vt = 0 (scatter factor 0), so Vov = V2; Ut = 0.3457169830799102783203,
// C0 = 3.45e-3. From reference_values.py ("Capacitance" block).
const CapacitanceCase kCapacitances[] = {
    {"0 < Vov <= V1", 2, 1, 0.5, 0.25, {kFloor, 0.005175000000000000407449L, kFloor}},
    {"Vov > V1",
     0.5,
     1,
     0.5,
     0.25,
     {0.003635330578512396980439L, 0.004105785123966942472026L, kFloor}},
    {"Vov <= -2 Ut", 0.5, -1, 0.5, 0.25, {kFloor, kFloor, 0.003450000000000000271633L}},
    {"-2 Ut < Vov <= -Ut", 0.5, -0.5, 0.5, 0.25, {kFloor, kFloor, 0.002494815245453645206912L}},
    {"-Ut < Vov <= 0",
     0.5,
     -0.2,
     0.5,
     0.25,
     {kFloor, 0.002181221705455625992966L, 0.000997926098181458138161L}},
};

TEST_F(Evaluate, CapacitanceByRegionAndKind) {
    // With Vt = 0 the region depends on V2 and V1 alone. The bounds are -2 Ut = -0.691 and -Ut =
    // -0.346, so V2 = -1, -0.5 and -0.2 fall into the three regions at or below zero, and V2 = 1
    // is compared with V1 = 2 or 0.5.
    slot(50) = 0;
    const int positions[3] = {kGateDrain, kGateSource, kGateBulk};
    for (const CapacitanceCase& c : kCapacitances) {
        for (int kind = 1; kind <= 3; ++kind) {
            SCOPED_TRACE(std::string(c.region) + ", kind " + std::to_string(kind));
            bias(c.v1, c.v2, c.v3, c.v4);
            int e = positions[kind - 1];
            // The gate-source element's own voltage is V2, which selects the region and must not
            // be overwritten. The other two kinds have voltages that play no part in the
            // selection.
            if (e != kGateSource) {
                circuit.setVm(e, 0.25L);
            }
            // Vm - Par = 0.5 exactly, T = 1e-3: iq = 500 C.
            circuit.Par()[e].store(circuit.Vm()[e].load() - 0.5L);
            // For example, the third row gives kind 3 a capacitance of 0.00345 and so a current of
            // 1.725.
            Evaluation r = calCompo(circuit, 2, e, 1e-3L);
            ASSERT_FALSE(r.failed);
            EXPECT_LE(relativeError(r.iq, 500 * c.c[kind - 1]), kTight)
                << (double)r.iq << " vs " << (double)(500 * c.c[kind - 1]);
            EXPECT_EQ(circuit.Ai()[e].load(), r.iq);
            EXPECT_EQ(circuit.Vi()[e].load(), circuit.Vm()[e].load());
        }
    }
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Evaluate, CapacitanceAtARealisticThreshold) {
    // V2 = 3, V1 = 2: 0 < Vov = 2.148 > V1 in the second row; V3 = V4 = 0.
    bias(2, 3, 0, 0);
    // Again Vm - Par = 0.5, so the current is 500 C, here 1.940625. The scatter factor stays at 1,
    // so the threshold takes part in choosing the region.
    circuit.Par()[kGateSource].store(2.5L);
    Evaluation r = calCompo(circuit, 2, kGateSource, 1e-3L);
    EXPECT_LE(relativeError(r.iq, 500 * 0.003881250000000000305587L), kTight);
}

TEST_F(Evaluate, AnUnknownKindGivesNoCapacitance) {
    // RDonne[0] holds the capacitance kind, and 5 is none of the three.
    circuit.element(kGateDrain).RDonne[0] = 5;
    bias(2, 3, 0, 0);
    // Par is still 0, so even the floor capacitance would give a nonzero current. The exact 0
    // expected below shows that an unknown kind gets no floor.
    circuit.setVm(kGateDrain, 1);
    Evaluation r = calCompo(circuit, 2, kGateDrain, 1e-3L);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.iq, 0.0L);
}

TEST_F(Evaluate, AFloatingPointFailureWhileChoosingCGivesTheFloor) {
    slot(50) = 0;
    // V4 = 3 makes a denominator zero. The call still succeeds, with a current of 500 times the
    // floor, about 5e-18, and sends nothing to the host.
    bias(0.5, 1, 0.5, 3); // Vov > V1 and 2 S - V4 = 0
    circuit.setVm(kGateDrain, 1);
    circuit.Par()[kGateDrain].store(0.5L);
    Evaluation r = calCompo(circuit, 2, kGateDrain, 1e-3L);
    EXPECT_FALSE(r.failed);
    EXPECT_LE(relativeError(r.iq, 500 * kFloor), kTight);
    EXPECT_TRUE(host.texts().empty());
}

// ---- Failures --------------------------------------------------------------------

struct FailureCase {
    const char* what;
    int element;
    // The slot of the parameter block that receives the value; all others keep the model's values,
    // so each row has a single cause of failure.
    int slotToChange;
    double value;
    const wchar_t* report;
};

const FailureCase kFailures[] = {
    {"Cox", kDrainCurrent, 17, 0, L"0101;Tarvex.dll; Dp[17]=0, error = 27"},
    {"Ni", kDrainCurrent, 22, 0, L"0101;Tarvex.dll; Dp[22]=0, error = 28"},
    {"L", kDrainCurrent, 5, 0, L"0101;Tarvex.dll; Dp[5]=0, error = 29"},
    {"Vx", kDrainCurrent, 23, 0, L"0101;Tarvex.dll; Dp[23]=0, error = 30"},
    {"Ni, capacitance", kGateDrain, 22, 0, L"0101;Tarvex.dll; Dpt[22]=0, error = 21"},
    {"L, capacitance", kGateBulk, 5, 0, L"0101;Tarvex.dll; Dpt[5]=0, error = 22"},
    {"Cox, capacitance", kGateSource, 17, 0, L"0101;Tarvex.dll; Dp[17]=0, error = 23"},
    {"negative Na", kDrainCurrent, 1, -1e22,
     L"0101;Tarvex.dll; CalCompo: Dp[1]/Dp[22] not positive, no bulk potential, error = 107"},
    {"Na NaN", kGateDrain, 1, NAN,
     L"0101;Tarvex.dll; CalCompo: Dp[1]/Dp[22] not positive, no bulk potential, error = 107"},
    {"Na < Ni", kDrainCurrent, 1, 1e15,
     L"0101;Tarvex.dll; CalCompo: square root of a negative number in the threshold, error = "
     L"108"},
    {"negative EpsR", kGateBulk, 6, -11.7,
     L"0101;Tarvex.dll; CalCompo: square root of a negative number in the threshold, error = "
     L"108"},
    {"scatter factor infinite", kDrainCurrent, 50, INFINITY,
     L"0101;Tarvex.dll; CalCompo: the device relations give no finite value, error = 110"},
};

// Slot 1 divided by slot 22 shows two stages: a negative or NaN ratio is stopped with error 107,
// while a positive ratio below 1 passes that check and fails later, at the square root, with 108.
TEST_F(Evaluate, EveryFailureIsReportedAndWritesNothing) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        // Undoes the slot changed by the previous row, including slot 50, which the refill sets
        // back to 1.
        expand(nChannelModel());
        slot(c.slotToChange) = c.value;
        bias(0.5, 3, 0);
        // Markers that a failed call must leave in place, as it must the -123 and -1 of the
        // wrapper.
        circuit.Ai()[c.element].store(7);
        circuit.Vi()[c.element].store(8);
        // Operation 5 has the most to write: besides current and voltage also ok and the
        // temperature. A failure must come before all of these.
        Evaluation r = calCompo(circuit, 5, c.element);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.iq, -123.0L);
        EXPECT_EQ(r.ok, -1);
        EXPECT_EQ(circuit.Ai()[c.element].load(), 7.0L);
        EXPECT_EQ(circuit.Vi()[c.element].load(), 8.0L);
        EXPECT_EQ(circuit.Par2()[kComponent].load(), 25.0L);
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{c.report});
        EXPECT_TRUE(host.buffersBalanced());
        host.clear();
    }
}

TEST_F(Evaluate, ATemperatureBeyondTheFloatRangeGivesNoFiniteRelations) {
    // Representable in the 80-bit type but far above the float limit of about 3.4e38, so the
    // relations rounded to 32 bits cannot stay finite.
    temperature(1e300L);
    bias(0.5, 3, 0);
    EXPECT_TRUE(calCompo(circuit, 2, kDrainCurrent).failed);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{
                  L"0101;Tarvex.dll; CalCompo: the device relations give no finite value, error = "
                  L"110"});
}

TEST_F(Evaluate, ATimeStepOfZeroFailsTheCapacitanceCurrent) {
    bias(0.5, 3, 0);
    circuit.setVm(kGateDrain, 1);
    // The voltage has changed by 1 while no time has passed, so the current has no finite value.
    // The call reports this by its own error instead of returning infinity.
    EXPECT_TRUE(calCompo(circuit, 2, kGateDrain, 0).failed);
    EXPECT_EQ(
        host.texts(),
        std::vector<std::wstring>{
            L"0101;Tarvex.dll; CalCompo: capacitance current with a time step T=0, error = 109"});
}

TEST_F(Evaluate, BadIndicesAreRefused) {
    bias(0.5, 3, 0);
    // The circuit has ten elements, so 9 is the last valid index. The host's texts are not cleared
    // between the three calls and are compared together at the end.
    EXPECT_TRUE(calCompo(circuit, 2, 10).failed);
    // The stored link is one less than the position in R: 40 is reported as 41, and the 4 restored
    // below leads to kGateSource at 5.
    circuit.element(kDrainCurrent).RDonne[2] = 40; // V2 beyond R
    EXPECT_TRUE(calCompo(circuit, 2, kDrainCurrent).failed);
    circuit.element(kDrainCurrent).RDonne[2] = 4;
    // The link itself is valid again; now the branch number found through it lies beyond the ten
    // entries of Vm.
    circuit.element(kGateSource).Indice = 10; // beyond Vm
    EXPECT_TRUE(calCompo(circuit, 2, kDrainCurrent).failed);
    EXPECT_EQ(host.texts(),
              (std::vector<std::wstring>{
                  L"0101;Tarvex.dll; CalCompo: element index 10 outside its array, error = 101",
                  L"0101;Tarvex.dll; CalCompo: linked element index 41 outside its array, error = "
                  L"101",
                  L"0101;Tarvex.dll; CalCompo: Vm index 10 outside its array, error = 101"}));
}

// ---- The boundary guard ------------------------------------------------------------

std::uint16_t controlWord() {
    std::uint16_t cw = 0;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void loadControlWord(std::uint16_t cw) {
    // Flags left by earlier arithmetic are cleared first: if the new word unmasked one of them,
    // the next waiting x87 instruction would trap.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}
std::uint16_t statusWord() {
    std::uint16_t sw = 0;
    // The form that does not wait, so reading the flags cannot itself raise a pending exception.
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

TEST_F(Evaluate, AnOverflowUnderAPascalHostsControlWordIsReportedWithoutATrap) {
    // The largest 80-bit number is about 1.2e4932, while 1e3000 squared is 1e6000. V1 is twice V2,
    // which keeps the transistor in saturation, where the square is formed.
    bias(2e3000L, 1e3000L, 0); // saturated: Vov squared overflows the 80-bit range
    const std::uint16_t saved = controlWord();
    loadControlWord(0x1332);                         // invalid, zero-divide and overflow unmasked
    // Read back because the processor changes the word: 0x1332 returns as 0x1372, and the later
    // comparison needs the value as it reads.
    const std::uint16_t hostControl = controlWord(); // bit 6 always reads 1
    Evaluation r = calCompo(circuit, 2, kDrainCurrent);
    // Control and status are read before the saved word is loaded, since loading clears the flags.
    // The expectations come after that, so the test framework does not run with exceptions
    // unmasked.
    std::uint16_t after = controlWord();
    std::uint16_t pending = statusWord() & 0x3F;
    loadControlWord(saved);
    EXPECT_EQ(hostControl & 0x3F, 0x32);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(after, hostControl);
    EXPECT_EQ(pending, 0) << "no exception flag may be left for the host to trap on";
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{L"0101;Tarvex.dll; except, error = 35"});
}

TEST_F(Evaluate, ACapacitanceOverflowUnderAPascalHostsControlWordStaysInside) {
    slot(50) = 0;
    bias(0.5, 1, 0.5, 3); // 2 S - V4 = 0: a division by zero while choosing C
    circuit.setVm(kGateDrain, 1);
    circuit.Par()[kGateDrain].store(0.5L);
    const std::uint16_t saved = controlWord();
    loadControlWord(0x1332);
    const std::uint16_t hostControl = controlWord();
    Evaluation r = calCompo(circuit, 2, kGateDrain, 1e-3L);
    std::uint16_t after = controlWord();
    // Unlike the test above, this one counts only flags that are unmasked. The low bits 0x32 leave
    // 0x0D: invalid, zero-divide and overflow. A masked flag, such as inexact, may remain.
    std::uint16_t trapping = statusWord() & ~after & 0x3F;
    loadControlWord(saved);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(after, hostControl);
    EXPECT_EQ(trapping, 0) << "no flag left that the host's control word unmasks";
    EXPECT_LE(relativeError(r.iq, 500 * kFloor), kTight);
}

// ---- Cached relations stay exact -----------------------------------------------------

TEST_F(Evaluate, AHostRewriteOfTheBlockIsSeenAtOnce) {
    bias(0.5, 3, 0);
    Evaluation before = calCompo(circuit, 2, kDrainCurrent);
    // Written straight into the block, without a new expansion or any notice to the plugin, as a
    // host can do between two calls.
    slot(21) = 1e16; // a depletion transistor now
    Evaluation after = calCompo(circuit, 2, kDrainCurrent);
    // A second circuit that never saw the first values.
    Circuit other(2, 10);
    std::vector<double> m = nChannelModel();
    m[21] = 1e16;
    other.placeTransistor(kComponent, m);
    std::uint16_t cursor = 0;
    std::uint16_t counter = 0;
    ASSERT_TRUE(initParCompo(other, kComponent, cursor, counter));
    other.numberBranches();
    // The temperature needs no setting: both circuits start at 25.
    other.setVm(kDrainCurrent, 0.5);
    other.setVm(kGateSource, 3);
    Evaluation fresh = calCompo(other, 2, kDrainCurrent);
    // Shows that the changed slot matters at all; without this, a stale result could pass
    // unnoticed.
    EXPECT_NE(before.iq, after.iq);
    EXPECT_EQ(after.iq, fresh.iq) << "bit for bit";
    // Back to the model's value: the first current must return bit for bit, so no trace of the
    // values in between may remain.
    slot(21) = 1e14;
    EXPECT_EQ(calCompo(circuit, 2, kDrainCurrent).iq, before.iq);
}

TEST_F(Evaluate, TwoThreadsEvaluateAtOnce) {
    // Each thread works on a circuit of its own and runs through eight
    // temperatures, so that the cached states are rewritten all the time
    // while the other thread reads them. Every current must be the one
    // computed beforehand by a single thread.
    Circuit other(2, 10);
    other.placeTransistor(kComponent, nChannelModel());
    std::uint16_t cursor = 0;
    std::uint16_t counter = 0;
    ASSERT_TRUE(initParCompo(other, kComponent, cursor, counter));
    other.numberBranches();
    // Gives the second transistor other relations than the first, so a state mixed up between the
    // threads changes the current.
    other.block(kComponent)[21] = 3e14;
    bias(0.5, 3, 0.25);
    other.setVm(kDrainCurrent, 4);
    other.setVm(kGateSource, 2.5);
    constexpr int kTemperatures = 8;
    long double expected[2][kTemperatures];
    Circuit* circuits[2] = {&circuit, &other};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kTemperatures; ++k) {
            // The first circuit uses 20, 27, up to 69 degrees and the second 23, 30, up to 72, so
            // the two share no temperature.
            circuits[c]->Par2()[kComponent].store(20 + 7 * k + 3 * c);
            expected[c][k] = calCompo(*circuits[c], 2, kDrainCurrent).iq;
        }
    }
    int mismatches[2] = {0, 0};
    auto run = [&](int c) {
        for (int n = 0; n < 20000; ++n) {
            // 5 and 8 have no common factor, so eight steps visit all the temperatures: thread 0
            // takes 0, 5, 2, 7, 4, 1, 6, 3. Consecutive calls of a thread therefore differ in
            // temperature.
            int k = (n * 5 + c) % kTemperatures;
            circuits[c]->Par2()[kComponent].store(20 + 7 * k + 3 * c);
            Evaluation r = calCompo(*circuits[c], 2, kDrainCurrent);
            // An 80-bit value fills 10 bytes of a long double; the rest is padding with no defined
            // content and must stay out of the comparison.
            if (r.failed || std::memcmp(&r.iq, &expected[c][k], 10) != 0) {
                // Each thread writes only its own counter, and the expectations wait until both
                // have been joined.
                ++mismatches[c];
            }
        }
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    // Guards the test itself: if temperature had no effect on the current, a stale cached state
    // would go unnoticed.
    EXPECT_NE(expected[0][0], expected[0][1]);
}

} // namespace
