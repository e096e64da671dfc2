// Newton at the library boundary, on circuits of qx41's elements and of the
// tests' own evaluators, against answers worked out independently.
#include "test_circuit.h"
#include "test_elements.h"
#include "zerbin_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace zerbin_tests {
namespace {

class NewtonTest : public ::testing::Test {
  protected:
    bool solve(TestCircuit& c) {
        c.block().Err = 0;
        return zerbin.newton(&c.block()) == 0;
    }
    static void expectNear(long double actual, long double expected, long double relative = 1e-9L) {
        EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
                    static_cast<double>(relative * (1 + std::fabs(expected))));
    }
    Zerbin zerbin;
    Qx41 qx41;
};

// Root of a monotone function by bisection, in 80 bits.
long double bisect(std::function<long double(long double)> f, long double lo, long double hi) {
    bool rising = f(hi) > f(lo);
    for (int k = 0; k < 200; ++k) {
        long double mid = (lo + hi) / 2;
        ((f(mid) > 0) == rising ? hi : lo) = mid;
    }
    return (lo + hi) / 2;
}

// 10 V with 1 ohm in series, 1k over 3k: I = 10 / 4001 A. The source is
// ideal: no resistance of its own shows.
TEST_F(NewtonTest, SolvesADividerFromAZeroStart) {
    TestCircuit c(qx41);
    int v = c.source(1, 0, 10, 1);
    int r1 = c.resistor(1, 2, 1000);
    int r2 = c.resistor(2, 0, 3000);
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    EXPECT_EQ(c.block().Err, 0);
    expectNear(c.nodeVoltage(1), 10 - 10 / 4001.0L);
    expectNear(c.nodeVoltage(2), 30000 / 4001.0L);
    // Vm holds every branch voltage, terminal 0 minus terminal 1.
    expectNear(c.branchVoltage(r1), 10000 / 4001.0L);
    expectNear(c.branchVoltage(r2), 30000 / 4001.0L);
    expectNear(c.branchVoltage(v + 1), 10 / 4001.0L); // series resistance
    expectNear(c.branchVoltage(v), 10);               // the source itself
    // Currents read back through FuncCompo; the source's flows from - to +.
    expectNear(c.current(zerbin, r1), 10 / 4001.0L);
    expectNear(c.current(zerbin, r2), 10 / 4001.0L);
    expectNear(c.current(zerbin, v), -10 / 4001.0L);
}

// 5 V and 3 V (1 micro-ohm in series each) into 1k and 2k meeting over 3k;
// nodal analysis gives node 3 at 3.5454545447355 V (39/11 V without them).
TEST_F(NewtonTest, SolvesTwoSourcesAndThreeResistors) {
    TestCircuit c(qx41);
    c.source(1, 0, 5);
    c.source(2, 0, 3);
    c.resistor(1, 3, 1000);
    c.resistor(2, 3, 2000);
    c.resistor(3, 0, 3000);
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    expectNear(c.nodeVoltage(1), 4.999999998545454546190083L);
    expectNear(c.nodeVoltage(2), 3.000000000272727272231405L);
    expectNear(c.nodeVoltage(3), 3.545454544735537190348610L);
}

// 2 V, 1k, then 1k in parallel with 1 mS: 2 * 500 / 1500 V (less the
// micro-ohm in series with the source).
TEST_F(NewtonTest, SolvesALeakageInParallel) {
    TestCircuit c(qx41);
    c.source(1, 0, 2);
    c.resistor(1, 2, 1000);
    c.resistor(2, 0, 1000);
    int g = c.leakage(2, 0, 1e-3);
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    expectNear(c.nodeVoltage(2), 0.6666666662222222225185185L);
    expectNear(c.current(zerbin, g), 0.6666666662222222225185185e-3L);
}

// A source with 1 ohm in series over 1k and 3k, swept from -5 V to 5 V,
// and again at 1e12 V, where 16 units in the last place of the 80-bit potentials (about
// 1.7e-6 V) exceed the 1 nV tolerance: that solve converges to what the
// potentials resolve, and each step moves the node by its share.
TEST_F(NewtonTest, FollowsASweepFromThePreviousPoint) {
    struct Sweep {
        long double first, step;
        int steps;
        long double relative;
    };
    for (const Sweep& sweep : {Sweep{-5, 0.5L, 20, 1e-9L}, Sweep{1e12L, 4096, 2, 1e-15L}}) {
        TestCircuit c(qx41);
        int v = c.source(1, 0, 0, 1);
        c.resistor(1, 2, 1000);
        c.resistor(2, 0, 3000);
        ASSERT_TRUE(c.build());
        for (int step = 0; step <= sweep.steps; ++step) {
            long double volts = sweep.first + sweep.step * step;
            c.element(v).RDonne[0] = static_cast<double>(volts);
            ASSERT_TRUE(solve(c)) << static_cast<double>(volts);
            expectNear(c.nodeVoltage(2), volts * 3000 / 4001.0L, sweep.relative);
        }
    }
}

// A branch whose voltage stays exactly the same from point to point while a
// sweep runs elsewhere (3 V held across an open leakage) is evaluated again
// once its element's data change.
TEST_F(NewtonTest, EvaluatesAgainABasicElementWhoseDataChangeDuringASweep) {
    TestCircuit c(qx41);
    int swept = c.source(1, 0, 0, 1);
    c.resistor(1, 0, 1000);
    int held = c.source(2, 0, 3, 1);
    int leakage = c.leakage(2, 0, 0);
    ASSERT_TRUE(c.build());
    for (int step = 0; step <= 8; ++step) {
        c.element(swept).RDonne[0] = 0.25 * step;
        if (step == 6) {
            c.element(leakage).RDonne[0] = 1e-3; // now 1 kohm
        }
        ASSERT_TRUE(solve(c)) << step;
        const long double expected = step < 6 ? 0 : -3 / 1001.0L; // the source is ideal
        expectNear(c.current(zerbin, held), expected, 1e-12L);
    }
}

// The library's own evaluator, forwarded by another function: the solver
// then calls it for every basic element instead of working the resistors
// and leakages out itself.
TCalCompo qx41CalCompo = nullptr;
int forwardedLinearCalls = 0;
std::uint8_t __stdcall forwardToQx41(std::uint32_t op, AComposant* const* a, RComposant* const* r,
                                     std::uint32_t numLg, TabLibDll* const* tbDll, std::int32_t i,
                                     Extended* const* ai, Extended* const* vi, Extended* iq,
                                     Extended* const* vm, std::int32_t i1, Extended* const* par,
                                     Extended* const* par2, long double dxt, long double ta,
                                     long double t, std::uint32_t def, wchar_t* ano, std::int32_t n,
                                     Extended* const* const* ty, std::int16_t* ok,
                                     double* const* parm, std::int32_t iB) {
    const std::uint16_t type = (*r)[i].RNumCompo;
    forwardedLinearCalls += type == 2 || type == 10 ? 1 : 0;
    return qx41CalCompo(op, a, r, numLg, tbDll, i, ai, vi, iq, vm, i1, par, par2, dxt, ta, t, def,
                        ano, n, ty, ok, parm, iB);
}

// Resistors and leakages evaluated by the library's own CalCompo are worked
// out by the solver with the library's relation: a sweep through a diode
// gives the same bits as with every one of them called, and a resistor the
// library refuses (0 ohms) fails the solve as its evaluator's refusal does.
TEST_F(NewtonTest, WorksOutTheLibrarysLinearElementsToTheBitsOfItsEvaluator) {
    qx41CalCompo = qx41.calCompo;
    Qx41 forwarding;
    forwarding.calCompo = &forwardToQx41;
    auto lay = [](TestCircuit& c) {
        int v = c.source(1, 0, 0, 0.5);
        c.resistor(1, 2, 470);
        c.leakage(2, 0, 1e-6);
        c.foreign(2, 0, &diode, {1e-14, 0.025852});
        return v;
    };
    TestCircuit direct(qx41), called(forwarding);
    const int v = lay(direct);
    ASSERT_EQ(lay(called), v);
    ASSERT_TRUE(direct.build());
    ASSERT_TRUE(called.build());
    for (int step = 0; step <= 40; ++step) {
        for (TestCircuit* c : {&direct, &called}) {
            c->element(v).RDonne[0] = 0.125 * step;
            ASSERT_TRUE(solve(*c)) << step;
        }
        const std::vector<Extended> a = direct.voltages(), b = called.voltages();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(std::memcmp(a[k].bytes, b[k].bytes, sizeof a[k].bytes), 0)
                << "step " << step << ", branch " << k;
        }
    }
    EXPECT_GT(forwardedLinearCalls, 80);

    for (Qx41* library : {&qx41, &forwarding}) {
        TestCircuit c(*library);
        c.source(1, 0, 5, 1);
        int r = c.resistor(1, 0, 1000);
        ASSERT_TRUE(c.build());
        c.element(r).RDonne[0] = 0;
        EXPECT_FALSE(solve(c));
        EXPECT_EQ(zerbin.newtonFailure(), 5); // an evaluator's refusal
    }
}

// Ideal sources: a node a source holds reads its value, sources stacked on
// each other add up, a micro-ohm resistor carries the current its ohms
// give, and a source's current is the one Kirchhoff's law leaves it.
TEST_F(NewtonTest, HoldsNodesAtIdealSources) {
    TestCircuit c(qx41);
    int low = c.source(1, 0, 1, 25.4e-6); // 1 V into a 1-mil (25.4 micro-ohm) series resistor
    int high = c.source(2, 1, 2, 1);      // 2 V on top of node 1, 1 ohm in series
    int r = c.resistor(2, 0, 3);
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    EXPECT_EQ(zerbin.newtonFailure(), 0);
    // Node 2 = 3 V less 1 ohm * I, I = 3 V / (3 + 1 + 25.4e-6) ohm.
    const long double i = 3 / (4 + 25.4e-6L);
    expectNear(c.nodeVoltage(2), 3 * i);
    expectNear(c.nodeVoltage(1), 1 - 25.4e-6L * i);
    expectNear(c.branchVoltage(low), 1);
    expectNear(c.branchVoltage(high), 2);
    expectNear(c.current(zerbin, r), i);
    expectNear(c.current(zerbin, low + 1), i); // the series resistor, inner node out to the pin
    expectNear(c.current(zerbin, low), -i);
    expectNear(c.current(zerbin, high), -i);
}

// What has no unique solution is refused, and NewtonFailure says why: a
// node reached only through open leakages leaves the equations singular (4).
// (Loops of sources, 3, need sources without series resistance: the host's
// netlist tests show them.)
TEST_F(NewtonTest, RefusesSourceLoopsAndSingularCircuits) {
    {
        TestCircuit c(qx41);
        c.source(1, 0, 5, 1);
        c.source(2, 0, 3, 1);
        c.resistor(1, 3, 1);
        c.resistor(2, 3, 1);
        c.resistor(3, 0, 1);
        ASSERT_TRUE(c.build());
        ASSERT_TRUE(solve(c));
        EXPECT_EQ(zerbin.newtonFailure(), 0);
    }
    {
        TestCircuit c(qx41);
        c.source(1, 0, 5, 1);
        c.leakage(1, 2, 0);
        c.leakage(2, 0, 0);
        ASSERT_TRUE(c.build());
        EXPECT_NE(zerbin.newton(&c.block()), 0);
        EXPECT_EQ(zerbin.newtonFailure(), 4);
    }
}

// Two circuits solved in turn keep apart what each learnt.
TEST_F(NewtonTest, KeepsCircuitsApart) {
    TestCircuit a(qx41), b(qx41);
    int va = a.source(1, 0, 1);
    a.resistor(1, 2, 1000);
    a.resistor(2, 0, 1000);
    int vb = b.source(1, 0, 1);
    b.resistor(1, 0, 10);
    b.resistor(1, 2, 10);
    b.leakage(2, 0, 1);
    ASSERT_TRUE(a.build());
    ASSERT_TRUE(b.build());
    for (int step = 1; step <= 5; ++step) {
        a.element(va).RDonne[0] = step;
        b.element(vb).RDonne[0] = -step;
        ASSERT_TRUE(solve(a));
        ASSERT_TRUE(solve(b));
        expectNear(a.nodeVoltage(2), step / 2.0L, 1e-8L);
        expectNear(b.nodeVoltage(2), -step * (1 / 11.0L), 1e-6L); // micro-ohms aside
    }
}

// A circuit changed in place in the same arrays between two solves: the
// solver sees every change of what its branches are read from, and works
// with the circuit as it now stands (10 V, 1 ohm, 1k, then 3k or 3000 S).
TEST_F(NewtonTest, SeesTheCircuitChangedInItsOwnArrays) {
    TestCircuit c(qx41);
    c.source(1, 0, 10, 1);
    int r1 = c.resistor(1, 2, 1000);
    int r2 = c.resistor(2, 0, 3000);
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    expectNear(c.branchVoltage(r2), 30000 / 4001.0L);
    // r2 turned round: its voltage changes sign.
    std::swap(c.gest(r2).Sommet[0], c.gest(r2).Sommet[1]);
    ASSERT_TRUE(solve(c));
    expectNear(c.branchVoltage(r2), -30000 / 4001.0L);
    // The resistors' branch numbers exchanged: each voltage follows its element.
    std::swap(c.element(r1).Indice, c.element(r2).Indice);
    ASSERT_TRUE(solve(c));
    expectNear(c.branchVoltage(r1), 10000 / 4001.0L);
    expectNear(c.branchVoltage(r2), -30000 / 4001.0L);
    // r2 a leakage of 3000 S: node 2 at 10 (1/3000) / (1001 + 1/3000) V.
    c.element(r2).RNumCompo = 10;
    ASSERT_TRUE(solve(c));
    expectNear(c.nodeVoltage(2), 10 / 3003001.0L);
    // r1 no branch: its branch number is given by no element.
    c.gest(r1).ZeroPot = 1;
    EXPECT_FALSE(solve(c));
    c.gest(r1).ZeroPot = 0;
    ASSERT_TRUE(solve(c));
    expectNear(c.nodeVoltage(2), 10 / 3003001.0L);
}

// 5 V through 1k into a diode (Is 1e-14 A, n Vt 25.852 mV), from 0 V.
TEST_F(NewtonTest, SolvesADiodeFromAZeroStart) {
    TestCircuit c(qx41);
    c.source(1, 0, 5);
    c.resistor(1, 2, 1000);
    int d = c.foreign(2, 0, &diode, {1e-14, 0.025852});
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    long double expected = bisect(
        [](long double v) {
            return (5 - v) / 1000.000002L - 1e-14L * (std::exp(v / 0.025852L) - 1);
        },
        0, 5);
    EXPECT_GT(expected, 0.6L);
    expectNear(c.branchVoltage(d), expected);
}

// A square-law device whose gate voltage is another branch's voltage (the
// gate resistor's, read from Vm): 3 V on the gate, threshold 1 V,
// K 1 mA/V^2, 5 V through the load. A 1k load leaves it saturated (about
// 3 V), a 2k load in the linear region.
TEST_F(NewtonTest, SolvesASquareLawDeviceReadingItsGateVoltageFromAZeroStart) {
    for (double load : {1000.0, 2000.0}) {
        TestCircuit c(qx41);
        c.source(1, 0, 3);
        int gate = c.resistor(1, 0, 10000);
        c.source(2, 0, 5);
        c.resistor(2, 3, load);
        int device = c.foreign(3, 0, &squareLaw, {1e-3, 1, 0});
        ASSERT_TRUE(c.build());
        c.element(device).RDonne[2] = gate - device;
        ASSERT_TRUE(solve(c)) << load;
        long double vgs = 3 * 10000 / 10000.000001L;
        long double vov = vgs - 1;
        long double expected = bisect(
            [&](long double v) {
                long double i = v < vov ? 1e-3L * (vov * v - v * v / 2) : 1e-3L * vov * vov / 2;
                return (5 - v) / (load + 1e-6L) - i;
            },
            0, 5);
        expectNear(c.branchVoltage(device), expected);
        EXPECT_EQ(expected < vov, load == 2000.0);
    }
}

// 3 V over 10k at the gate of the square-law device (K 1e-3 A/V^2,
// threshold 1 V), whose drain is fed through 500 ohms by a source of
// `drain` volts: the curve tracer's circuit in small.
struct SquareLawStage {
    SquareLawStage(Qx41& qx41, double drain) : c(qx41) {
        vg = c.source(1, 0, 3);
        int gate = c.resistor(1, 0, 10000);
        vd = c.source(2, 0, drain);
        c.resistor(2, 3, 500);
        device = c.foreign(3, 0, &squareLaw, {1e-3, 1, 0});
        built = c.build();
        if (built) {
            c.element(device).RDonne[2] = gate - device;
        }
    }
    TestCircuit c;
    int vg = 0, vd = 0, device = 0;
    bool built = false;
};

// A drain sweep of the square-law device, as the curve tracer runs it: even
// steps from 0 V (each start extrapolated from the points before), a step
// back, a repeated point and a jump; every point against bisection.
TEST_F(NewtonTest, TracesASweepOfTheSquareLawDevicePointByPoint) {
    SquareLawStage stage(qx41, 0);
    ASSERT_TRUE(stage.built);
    TestCircuit& c = stage.c;
    const int vg = stage.vg, vd = stage.vd, device = stage.device;
    long double vov = 3 * 10000 / 10000.000001L - 1;
    auto expected = [&](long double supply) {
        return bisect(
            [&](long double v) {
                long double i = v < vov ? 1e-3L * (vov * v - v * v / 2) : 1e-3L * vov * vov / 2;
                return (supply - v) / (500 + 1e-6L) - i;
            },
            0, 5);
    };
    std::vector<double> supplies;
    for (int p = 0; p <= 60; ++p) {
        supplies.push_back(5.0 * p / 60);
    }
    supplies.insert(supplies.end(), {4.0, 4.0, 4.0 + 5.0 / 60, 1.0, 1.0 + 5.0 / 60});
    for (double supply : supplies) {
        c.element(vd).RDonne[0] = supply;
        ASSERT_TRUE(solve(c)) << supply;
        expectNear(c.branchVoltage(device), expected(supply));
    }
    // A new curve from zero voltages at another gate voltage.
    c.element(vg).RDonne[0] = 4;
    c.setVoltages(0);
    c.element(vd).RDonne[0] = 2;
    ASSERT_TRUE(solve(c));
    vov = 4 * 10000 / 10000.000001L - 1;
    expectNear(c.branchVoltage(device), expected(2));
}

// Large circuits are solved with sparse factors. A ladder of 150 sections
// (1k in series, 10k to the ground at every node) from 10 V: the voltages
// by the ladder's impedances, worked back from its far end.
TEST_F(NewtonTest, SolvesALargeLadderWithSparseFactors) {
    constexpr int kSections = 150;
    constexpr long double kSeries = 1000, kShunt = 10000, kSourceOhms = 1e-6L;
    TestCircuit c(qx41);
    c.source(1, 0, 10);
    for (int k = 1; k <= kSections; ++k) {
        c.resistor(k, k + 1, static_cast<double>(kSeries));
        c.resistor(k + 1, 0, static_cast<double>(kShunt));
    }
    ASSERT_TRUE(c.build());
    ASSERT_GE(c.nodes(), 64);
    ASSERT_TRUE(solve(c));
    // looking[k]: the impedance from node k to the ground, all that lies beyond it.
    std::vector<long double> looking(kSections + 2);
    looking[kSections + 1] = kShunt;
    for (int k = kSections; k >= 2; --k) {
        long double beyond = kSeries + looking[k + 1];
        looking[k] = kShunt * beyond / (kShunt + beyond);
    }
    looking[1] = kSeries + looking[2];
    long double v = 10 * looking[1] / (looking[1] + kSourceOhms);
    for (int k = 1; k <= kSections + 1; ++k) {
        expectNear(c.nodeVoltage(k), v);
        if (k <= kSections) {
            v *= looking[k + 1] / (kSeries + looking[k + 1]);
        }
    }
}

// 100 sections of 100 ohms in series and a diode to the ground, swept from
// 0 to 5 V: every node keeps Kirchhoff's current law under the diode's own
// law, from a zero start and point after point.
TEST_F(NewtonTest, SolvesALargeNonlinearLadderPointAfterPoint) {
    constexpr int kSections = 100;
    constexpr long double kSeries = 100, kIs = 1e-14L, kVt = 0.025852L;
    TestCircuit c(qx41);
    int v = c.source(1, 0, 0);
    for (int k = 1; k <= kSections; ++k) {
        c.resistor(k, k + 1, static_cast<double>(kSeries));
        c.foreign(k + 1, 0, &diode, {static_cast<double>(kIs), static_cast<double>(kVt)});
    }
    ASSERT_TRUE(c.build());
    ASSERT_GE(c.nodes(), 64);
    for (int step = 0; step <= 20; ++step) {
        c.element(v).RDonne[0] = 0.25 * step;
        ASSERT_TRUE(solve(c)) << step;
        for (int k = 2; k <= kSections + 1; ++k) {
            long double in = (c.nodeVoltage(k - 1) - c.nodeVoltage(k)) / kSeries;
            long double out =
                k <= kSections ? (c.nodeVoltage(k) - c.nodeVoltage(k + 1)) / kSeries : 0;
            long double diodeCurrent = kIs * (std::exp(c.nodeVoltage(k) / kVt) - 1);
            EXPECT_NEAR(static_cast<double>(in - out - diodeCurrent), 0,
                        1e-9 + 1e-6 * std::fabs(static_cast<double>(in)))
                << "node " << k << ", step " << step;
        }
    }
}

// The drain supply jumps from 0 to 60 V, as when a sweep starts its next
// curve from the end of the last: the device's voltage moves by 59 V, which
// the solve follows with growing steps, not one volt per iteration.
TEST_F(NewtonTest, FollowsAFarJumpOfASourceInAFewIterations) {
    SquareLawStage stage(qx41, 0);
    ASSERT_TRUE(stage.built);
    TestCircuit& c = stage.c;
    ASSERT_TRUE(solve(c));
    c.element(stage.vd).RDonne[0] = 60;
    int before = squareLawCalls;
    ASSERT_TRUE(solve(c));
    // Saturated: 60 V less 500 ohms times K Vov^2 / 2.
    long double vov = 3 * 10000 / 10000.000001L - 1;
    long double current = 1e-3L * vov * vov / 2;
    expectNear(c.branchVoltage(stage.device), 60 - (500 + 1e-6L) * current);
    EXPECT_LT(squareLawCalls - before, 30);
}

// Every evaluator call gets operation 2, its element and branch, the
// block's arrays and values in their argument slots (the 80-bit ones read
// back as long doubles), an empty text of capacity 0, and places for the
// current and the status.
TEST_F(NewtonTest, HandsTheBlocksValuesToTheEvaluators) {
    TestCircuit c(qx41);
    c.source(1, 0, 1);
    c.resistor(1, 2, 1000);
    int recorded = c.foreign(2, 0, &recorder, {});
    ASSERT_TRUE(c.build());
    TBlockPar& b = c.block();
    b.Dxt.store(0.125L);
    b.VTa.store(42.5L);
    b.T.store(1e-9L);
    b.NumLg = 33;
    b.iB = 7;
    received = Received{};
    ASSERT_TRUE(solve(c));
    const Received& r = received;
    EXPECT_GT(r.calls, 0);
    EXPECT_EQ(r.op, 2u);
    EXPECT_EQ(r.i, recorded);
    EXPECT_EQ(r.i1, c.branchOf(recorded));
    EXPECT_EQ(r.a, b.Pa);
    EXPECT_EQ(r.r, b.PR);
    EXPECT_EQ(r.numLg, 33u);
    EXPECT_EQ(r.tbDll, b.PD);
    EXPECT_EQ(r.vm, &b.Vm);
    EXPECT_EQ(r.par, &b.Par);
    EXPECT_EQ(r.par2, &b.Par2);
    EXPECT_EQ(r.dxt, 0.125L);
    EXPECT_EQ(r.ta, 42.5L);
    EXPECT_EQ(r.t, 1e-9L);
    EXPECT_EQ(r.def, 0u);
    ASSERT_NE(r.ano, nullptr);
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.ty, b.A);
    EXPECT_NE(r.ok, nullptr);
    EXPECT_EQ(r.parm, b.Parms);
    EXPECT_EQ(r.iB, 7);
    EXPECT_NE(r.iq, nullptr);
    EXPECT_NE(r.ai, nullptr);
    EXPECT_NE(r.vi, nullptr);
}

TEST_F(NewtonTest, SolvesAgainFromItsOwnSolutionWithoutChange) {
    TestCircuit c(qx41);
    c.source(1, 0, 5);
    c.resistor(1, 2, 1000);
    c.foreign(2, 0, &diode, {1e-14, 0.025852});
    ASSERT_TRUE(c.build());
    ASSERT_TRUE(solve(c));
    std::vector<Extended> first = c.voltages();
    ASSERT_TRUE(solve(c));
    for (std::size_t k = 0; k < first.size(); ++k) {
        expectNear(c.voltages()[k].load(), first[k].load(), 1e-12L);
    }
}

void expectFailureLeavesVoltages(TestCircuit& c, Zerbin& zerbin) {
    c.setVoltages(0.25L);
    std::vector<Extended> before = c.voltages();
    c.block().Err = 0;
    EXPECT_EQ(zerbin.newton(&c.block()), 1);
    EXPECT_EQ(c.block().Err, 1);
    std::vector<Extended> after = c.voltages();
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(after[k].load(), before[k].load()) << k;
    }
}

// A sweep whose next point fails: the block gets back the voltages of the
// point before, from which the failed call started.
TEST_F(NewtonTest, AFailureInASweepGivesBackTheVoltagesItStartedFrom) {
    SquareLawStage stage(qx41, 1);
    ASSERT_TRUE(stage.built);
    TestCircuit& c = stage.c;
    ASSERT_TRUE(solve(c));
    c.element(stage.vd).RDonne[0] = 2;
    ASSERT_TRUE(solve(c));
    std::vector<Extended> before = c.voltages();
    c.element(stage.vd).RDonne[0] = 3;
    c.element(stage.device).RDonne[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(solve(c));
    std::vector<Extended> after = c.voltages();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_TRUE(sameBits(after[k], before[k])) << k;
    }
}

// Circuits Newton cannot solve: each fails and leaves the voltages it
// started from.
struct Unsolvable {
    const char* what;
    void (*lay)(TestCircuit&);
};
const Unsolvable kUnsolvable[] = {
    {"an island without ground",
     [](TestCircuit& c) {
         c.source(1, 0, 1);
         c.resistor(1, 0, 1000);
         c.resistor(2, 3, 1000);
     }},
    {"a node held only by an open leakage",
     [](TestCircuit& c) {
         c.source(1, 0, 1);
         c.resistor(1, 0, 1000);
         c.leakage(1, 2, 0);
     }},
    {"an evaluator that fails",
     [](TestCircuit& c) {
         c.source(1, 0, 1);
         c.resistor(1, 2, 1000);
         c.foreign(2, 0, &failing, {});
     }},
    {"a current that is no number",
     [](TestCircuit& c) {
         c.source(1, 0, 1);
         c.resistor(1, 2, 1000);
         c.foreign(2, 0, &notANumber, {});
     }},
};

TEST_F(NewtonTest, FailsOnUnsolvableCircuitsLeavingTheirVoltages) {
    for (const Unsolvable& u : kUnsolvable) {
        SCOPED_TRACE(u.what);
        TestCircuit c(qx41);
        u.lay(c);
        ASSERT_TRUE(c.build());
        expectFailureLeavesVoltages(c, zerbin);
    }
}

// The solver's guard under hosts' control words: a Pascal host's (invalid,
// division by zero and overflow unmasked) and one that only selects 53-bit
// precision. Whether the solve succeeds or fails on a NaN, the caller gets
// its control word back, no flag left that its word unmasks and its x87 registers
// all free (eight loads in a row do not overflow the stack, which traps
// under the Pascal host's word).
struct CallerState {
    std::uint16_t host;
    bool failing;
    bool pending; // an invalid-operation flag raised under masks, then unmasked
};

TEST_F(NewtonTest, LeavesTheCallersFloatingPointStateAsItWas) {
    const CallerState cases[] = {{0x1332, false, false},
                                 {0x1332, true, false},
                                 {0x1332, false, true},
                                 {0x027F, false, false},
                                 {0x027F, true, false}};
    for (const CallerState& state : cases) {
        const std::uint16_t host = state.host;
        const bool failing = state.failing;
        SCOPED_TRACE(testing::Message() << std::hex << host << (failing ? " failing" : "")
                                        << (state.pending ? " pending" : ""));
        TestCircuit c(qx41);
        c.source(1, 0, 1);
        c.resistor(1, 2, 1000);
        if (failing) {
            c.foreign(2, 0, &notANumber, {});
        } else {
            c.resistor(2, 0, 1000);
        }
        ASSERT_TRUE(c.build());
        std::uint16_t saved = 0, before = 0, control = 0, status = 0;
        asm volatile("fnstcw %0" : "=m"(saved));
        // Read back: processors differ in the reserved bit 6.
        asm volatile("fnclex\n\tfldcw %1\n\tfnstcw %0" : "=m"(before) : "m"(host));
        if (state.pending) {
            const std::uint16_t masked = 0x037F;
            asm volatile("fldcw %0\n\tfldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)\n\tfldcw %1"
                         :
                         : "m"(masked), "m"(host)
                         : "st");
        }
        c.block().Err = 0;
        bool solved = zerbin.newton(&c.block()) == 0;
        asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(control), "=m"(status));
        asm volatile("fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
                     "fcompp\n\tfcompp\n\tfcompp\n\tfcompp" ::
                         : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
        EXPECT_EQ(solved, !failing);
        EXPECT_EQ(control, before);
        EXPECT_EQ(status & ~control & 0x3F, 0) << "no flag is left that the word unmasks";
        EXPECT_EQ(status & 0x3800, 0) << "the register stack is empty";
    }
}

// The same sweep under a Pascal host's word (invalid operation, division by
// zero and overflow unmasked) and under a word that masks everything, with
// one point spoilt midway: a value that is no number, one too large, a
// divisor of almost nothing, an evaluator that misbehaves. Under the Pascal
// word the solves that continue the sweep call the evaluators under the
// caller's own word, and nothing traps: every call gives the same result,
// failure and voltages, bit for bit, as under the masking word, and hands
// back the caller's word with no flag pending that it unmasks.
class CallerWordSweep;
struct Spoilt {
    const char* what;
    std::function<void(CallerWordSweep&, int step)> apply; // before each step's solve
    bool sameBits = true; // false: the spoilt point's evaluator changes the precision
    // Without the evaluators, whose voltages move by a limited step per
    // iteration: a node then follows a source to any voltage at once.
    bool resistorsOnly = false;
};

struct SweepCall {
    std::uint8_t failed = 0;
    std::int32_t why = 0;
    std::vector<Extended> voltages;
    std::uint16_t evaluatorControl = 0; // as the last evaluator call found it
};

class CallerWordSweep {
  public:
    CallerWordSweep(Qx41& qx41, bool resistorsOnly) : c(qx41) {
        source = c.source(1, 0, 0, 1);
        c.resistor(1, 2, 1000);
        resistor = c.resistor(2, 0, 2000);
        if (!resistorsOnly) {
            first = c.foreign(2, 0, &scripted, {1e-3, 0});
            second = c.foreign(2, 0, &scripted, {2e-3, 0});
        }
    }
    // Twelve points, each solved under `host`.
    std::vector<SweepCall> run(Zerbin& zerbin, const Spoilt& spoilt, std::uint16_t host) {
        std::vector<SweepCall> calls;
        for (int step = 0; step < 12; ++step) {
            c.element(source).RDonne[0] = 0.25 * step;
            spoilt.apply(*this, step);
            std::uint16_t saved = 0, before = 0, control = 0, status = 0;
            asm volatile("fnstcw %0" : "=m"(saved));
            asm volatile("fnclex\n\tfldcw %1\n\tfnstcw %0" : "=m"(before) : "m"(host));
            c.block().Err = 0;
            SweepCall call;
            call.failed = zerbin.newton(&c.block());
            asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(control), "=m"(status));
            asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
            EXPECT_EQ(control, before) << spoilt.what << ", step " << step;
            EXPECT_EQ(status & ~control & 0x3F, 0) << spoilt.what << ", step " << step;
            EXPECT_EQ(status & 0x3800, 0) << spoilt.what << ", step " << step;
            call.why = zerbin.newtonFailure();
            call.voltages = c.voltages();
            call.evaluatorControl = scriptedCallerControl;
            calls.push_back(call);
        }
        return calls;
    }
    TestCircuit c;
    int source = 0, resistor = 0, first = 0, second = 0;
};

TEST_F(NewtonTest, ContinuesASweepUnderTheCallersWordWithoutATrap) {
    constexpr int kSpoilt = 6;
    auto misdeed = [](int CallerWordSweep::*element, Misdeed m) {
        return [element, m](CallerWordSweep& s, int step) {
            s.c.element(s.*element).RDonne[1] = step == kSpoilt ? static_cast<double>(m) : 0;
        };
    };
    // The resistor's value, or the bits of a double there or in the source.
    auto resistor = [](double value) {
        return [value](CallerWordSweep& s, int step) {
            s.c.element(s.resistor).RDonne[0] = step == kSpoilt ? value : 2000;
        };
    };
    auto bits = [](int CallerWordSweep::*element, std::uint64_t pattern) {
        return [element, pattern](CallerWordSweep& s, int step) {
            double& datum = s.c.element(s.*element).RDonne[0];
            if (step == kSpoilt) {
                std::memcpy(&datum, &pattern, sizeof datum); // no x87 load to quieten it
            } else if (element == &CallerWordSweep::resistor) {
                datum = 2000;
            }
        };
    };
    constexpr std::uint64_t kSignallingNaN = 0x7FF0000000000001ull;
    const Spoilt cases[] = {
        {"nothing", [](CallerWordSweep&, int) {}},
        {"a source value that is a signalling NaN", bits(&CallerWordSweep::source, kSignallingNaN)},
        {"a source of 1e300 V",
         [](CallerWordSweep& s, int step) {
             if (step == kSpoilt) {
                 s.c.element(s.source).RDonne[0] = 1e300;
             }
         }},
        // Continued from that solution, through 1e-100 ohms: 1e400 A.
        {"a solution at 1e300 V continued through 1e-100 ohms",
         [](CallerWordSweep& s, int step) {
             if (step == kSpoilt) {
                 s.c.element(s.source).RDonne[0] = 1e300;
             }
             s.c.element(s.resistor).RDonne[0] = step == kSpoilt + 1 ? 1e-100 : 2000;
         },
         true, true},
        {"a resistor of 0 ohms", resistor(0)},
        {"a resistor of 1e-310 ohms", resistor(1e-310)},
        {"a resistor that is a signalling NaN", bits(&CallerWordSweep::resistor, kSignallingNaN)},
        {"a tolerance that is a signalling NaN",
         [](CallerWordSweep& s, int step) {
             const std::uint64_t mantissa = 0x8000000000000001ull;
             const std::uint16_t exponent = 0x7FFF;
             Extended& t = s.c.block().VPci;
             if (step == kSpoilt) {
                 std::memcpy(t.bytes, &mantissa, 8);
                 std::memcpy(t.bytes + 8, &exponent, 2);
             } else {
                 t = Extended{};
             }
         }},
        {"a current that is a signalling NaN",
         misdeed(&CallerWordSweep::first, Misdeed::signallingNaN)},
        {"a current of 2^2000", misdeed(&CallerWordSweep::first, Misdeed::beyondDouble)},
        {"currents of +inf and -inf into one node",
         [](CallerWordSweep& s, int step) {
             const bool spoil = step == kSpoilt;
             s.c.element(s.first).RDonne[1] = spoil ? double(Misdeed::plusInfinity) : 0;
             s.c.element(s.second).RDonne[1] = spoil ? double(Misdeed::minusInfinity) : 0;
         }},
        {"an evaluator leaving an invalid operation pending",
         misdeed(&CallerWordSweep::first, Misdeed::pendingInvalid)},
        {"an evaluator selecting 53-bit precision",
         misdeed(&CallerWordSweep::first, Misdeed::doublePrecision), false},
    };
    constexpr std::uint16_t kPascalHost = 0x1332, kMaskingHost = 0x037F;
    // Every circuit kept to the end: one laid out where an earlier one lay
    // would be taken for it, and start from what the solver kept of it.
    std::vector<std::unique_ptr<CallerWordSweep>> circuits;
    for (const Spoilt& spoilt : cases) {
        auto& unmasked =
            *circuits.emplace_back(std::make_unique<CallerWordSweep>(qx41, spoilt.resistorsOnly));
        auto& masked =
            *circuits.emplace_back(std::make_unique<CallerWordSweep>(qx41, spoilt.resistorsOnly));
        ASSERT_TRUE(unmasked.c.build());
        ASSERT_TRUE(masked.c.build());
        const std::vector<SweepCall> a = unmasked.run(zerbin, spoilt, kPascalHost);
        const std::vector<SweepCall> b = masked.run(zerbin, spoilt, kMaskingHost);
        // The point before the spoilt one continued the sweep under the caller's word.
        if (!spoilt.resistorsOnly) {
            EXPECT_EQ(a[kSpoilt - 1].evaluatorControl & 0x3F, kPascalHost & 0x3F) << spoilt.what;
        }
        EXPECT_EQ(a[kSpoilt - 1].failed, 0) << spoilt.what;
        for (std::size_t step = 0; step < a.size(); ++step) {
            if (!spoilt.sameBits && step >= kSpoilt) {
                break; // 53 bits under the masking word from there on
            }
            SCOPED_TRACE(testing::Message() << spoilt.what << ", step " << step);
            EXPECT_EQ(a[step].failed, b[step].failed);
            EXPECT_EQ(a[step].why, b[step].why);
            ASSERT_EQ(a[step].voltages.size(), b[step].voltages.size());
            for (std::size_t k = 0; k < a[step].voltages.size(); ++k) {
                EXPECT_EQ(std::memcmp(a[step].voltages[k].bytes, b[step].voltages[k].bytes, 10), 0)
                    << "branch " << k;
            }
        }
    }
}

// 1 V through 1k against +2 mA above 0.5 V and -2 mA below: no solution.
// The solve gives up after its bounded number of iterations.
TEST_F(NewtonTest, GivesUpOnACircuitWithoutSolution) {
    TestCircuit c(qx41);
    c.source(1, 0, 1);
    c.resistor(1, 2, 1000);
    c.foreign(2, 0, &relay, {0.5, 2e-3});
    ASSERT_TRUE(c.build());
    expectFailureLeavesVoltages(c, zerbin);
}

// Blocks that break the contract are refused, whatever else they hold.
TEST_F(NewtonTest, RefusesBlocksThatBreakTheContract) {
    struct Case {
        const char* what;
        std::function<void(TestCircuit&)> spoil;
    };
    const Case cases[] = {
        {"branch index beyond j", [](TestCircuit& c) { c.element(1).Indice = 9; }},
        {"branch index twice", [](TestCircuit& c) { c.element(1).Indice = c.element(0).Indice; }},
        {"node beyond l", [](TestCircuit& c) { c.gest(2).Sommet[1] = 7; }},
        {"j beyond Vm", [](TestCircuit& c) { c.block().j += 1; }},
        {"element count beyond R", [](TestCircuit& c) { c.block().JNbrComposant += 1; }},
        {"evaluator missing", [](TestCircuit& c) { c.block().TAdr[1] = nullptr; }},
        {"no element array", [](TestCircuit& c) { c.block().PR = nullptr; }},
    };
    for (const Case& k : cases) {
        TestCircuit c(qx41);
        c.source(1, 0, 1);
        c.resistor(1, 2, 1000);
        c.resistor(2, 0, 1000);
        ASSERT_TRUE(c.build());
        k.spoil(c);
        c.block().Err = 0;
        EXPECT_EQ(zerbin.newton(&c.block()), 1) << k.what;
        EXPECT_EQ(c.block().Err, 1) << k.what;
    }
    EXPECT_EQ(zerbin.newton(nullptr), 1);
}

} // namespace
} // namespace zerbin_tests
