// FuncCompo at the boundary: it hands the block's arrays to the branch's
// evaluator, and qx41's commit operations come back through it.
#include "support/guarded_memory.h"
#include "test_circuit.h"
#include "test_elements.h"
#include "zerbin_api.h"

#include <gtest/gtest.h>

namespace zerbin_tests {
namespace {

using testing_support::GuardedHostArray;

// Builds a block by hand around the recorder, so the first tests see exactly which arguments reach
// an evaluator without running any circuit. The last test uses its own block from TestCircuit and
// needs only zerbin from here.
class FuncCompoTest : public ::testing::Test {
  protected:
    FuncCompoTest() {
        for (int k = 0; k < 3; ++k) {
            evaluators[k] = &recorder;
        }
        block.Pa = components.ref();
        block.PR = elements.ref();
        block.NumLg = 12;
        block.PD = libraries.ref();
        block.Vm = vm.first();
        block.Par = par.first();
        block.Par2 = par2.first();
        // The numbers set here differ from one another, so swapped arguments would show. 0.125 and
        // 42.5 are exact in binary and can be compared with EXPECT_EQ.
        block.Dxt.store(0.125L);
        block.VTa.store(42.5L);
        block.T.store(1e40L);
        block.A = incidence.ref();
        block.Parms = settings.ref();
        block.iB = 77;
        block.TAdr = evaluators.first();
        // received is not part of the fixture and outlives each test, so the call count and result
        // of the previous test have to be cleared.
        received = Received{};
    }
    Zerbin zerbin;
    GuardedHostArray<AComposant> components{2};
    // Elements 0 to 4 exist, and the evaluator table below has branches 0 to 2; the refusal test
    // uses 5, 3 and -1 as the first values outside.
    GuardedHostArray<RComposant> elements{5};
    GuardedHostArray<TabLibDll> libraries{1};
    GuardedHostArray<Extended> vm{3}, par{3}, par2{3}, ai{3};
    GuardedHostArray<Extended*> incidence{0};
    GuardedHostArray<double> settings{6};
    GuardedHostArray<TCalCompo> evaluators{3};
    TBlockPar block{};
};

TEST_F(FuncCompoTest, HandsTheBlocksArraysToTheBranchEvaluator) {
    Extended iq{};
    std::int16_t ok = 0;
    wchar_t text[16] = {};
    received.result = 0;
    EXPECT_EQ(zerbin.funcCompo(block, 5, 4, ai.ref(), &iq, 2, 1, text, 16, &ok), 0);
    const Received& r = received;
    ASSERT_EQ(r.calls, 1);
    EXPECT_EQ(r.op, 5u);
    EXPECT_EQ(r.a, components.ref());
    EXPECT_EQ(r.r, elements.ref());
    EXPECT_EQ(r.numLg, 12u);
    EXPECT_EQ(r.tbDll, libraries.ref());
    EXPECT_EQ(r.i, 4);
    EXPECT_EQ(r.ai, ai.ref());
    // The Vi slot gets the block's Vm as well, so an evaluator that stores a voltage through Vi
    // writes into the same vector it reads voltages from.
    EXPECT_EQ(r.viArray, vm.first());
    EXPECT_EQ(r.iq, &iq);
    EXPECT_EQ(r.vmArray, vm.first());
    EXPECT_EQ(r.i1, 2);
    EXPECT_EQ(r.parArray, par.first());
    EXPECT_EQ(r.par2Array, par2.first());
    EXPECT_EQ(r.dxt, 0.125L);
    EXPECT_EQ(r.ta, 42.5L);
    EXPECT_EQ(r.t, 1e40L);
    EXPECT_EQ(r.def, 1u);
    EXPECT_EQ(r.ano, text);
    EXPECT_EQ(r.n, 16);
    EXPECT_EQ(r.ty, incidence.ref());
    EXPECT_EQ(r.ok, &ok);
    EXPECT_EQ(r.parm, settings.ref());
    EXPECT_EQ(r.iB, 77);
}

TEST_F(FuncCompoTest, GivesBackTheEvaluatorsResult) {
    Extended iq{};
    std::int16_t ok = 0;
    received.result = 1;
    EXPECT_EQ(zerbin.funcCompo(block, 2, 0, ai.ref(), &iq, 0, 0, nullptr, 0, &ok), 1);
    // A refusal by FuncCompo itself also returns 1; the call count shows that this 1 came from the
    // evaluator.
    EXPECT_EQ(received.calls, 1);
}

TEST_F(FuncCompoTest, RefusesABranchOrElementOutsideItsArrays) {
    Extended iq{};
    std::int16_t ok = 0;
    EXPECT_EQ(zerbin.funcCompo(block, 2, 0, ai.ref(), &iq, 3, 0, nullptr, 0, &ok), 1);
    EXPECT_EQ(zerbin.funcCompo(block, 2, 0, ai.ref(), &iq, -1, 0, nullptr, 0, &ok), 1);
    EXPECT_EQ(zerbin.funcCompo(block, 2, 5, ai.ref(), &iq, 0, 0, nullptr, 0, &ok), 1);
    // Branch 1 is within the table but has no evaluator, which must be refused before the call
    // through the pointer.
    evaluators[1] = nullptr;
    EXPECT_EQ(zerbin.funcCompo(block, 2, 0, ai.ref(), &iq, 1, 0, nullptr, 0, &ok), 1);
    EXPECT_EQ(received.calls, 0);
}

// The curve tracer's commit passes after a solve: operation 5 stores each
// branch current in Ai and answers Ok = 4, operation 6 only Ok = 4.
TEST_F(FuncCompoTest, CommitsASolvedCircuitsCurrents) {
    Qx41 qx41;
    TestCircuit c(qx41);
    // The source takes two consecutive elements, v for the ideal source and v + 1 for its 1 ohm
    // series resistance. With the 999 ohm resistor the loop has 1000 ohms, so 2 V drives 2 mA.
    int v = c.source(1, 0, 2, 1);
    int r = c.resistor(1, 0, 999);
    ASSERT_TRUE(c.build());
    // Has to come before the commit passes, which compute each current from the voltages the solve
    // leaves in the block.
    ASSERT_EQ(zerbin.newton(&c.block()), 0);
    GuardedHostArray<Extended> currents(c.lastBranch() + 1);
    for (int e : {v, v + 1, r}) {
        Extended iq = Extended::of(0);
        std::int16_t ok = 0;
        wchar_t text[8] = {};
        ASSERT_EQ(
            zerbin.funcCompo(c.block(), 5, e, currents.ref(), &iq, c.branchOf(e), 1, text, 8, &ok),
            0);
        EXPECT_EQ(ok, 4);
        // 2 V over 1000 ohms (an ideal source); its own current runs from - to +.
        const double current = 2 / 1000.0;
        EXPECT_NEAR(static_cast<double>(currents[c.branchOf(e)].load()),
                    e == v ? -current : current, 1e-12);
        // Cleared so that the 4 checked next comes from operation 6 and is not left over from
        // operation 5.
        ok = 0;
        ASSERT_EQ(
            zerbin.funcCompo(c.block(), 6, e, currents.ref(), &iq, c.branchOf(e), 1, text, 8, &ok),
            0);
        EXPECT_EQ(ok, 4);
    }
}

// A timeout of 0 makes this a try without waiting. The wait result becomes the thread's exit code,
// which is how the test reads it.
DWORD __stdcall tryTake(void* mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
}

TEST(MathLockTest, GivesOneSharedMutex) {
    Zerbin zerbin;
    HANDLE first = zerbin.mathLock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zerbin.mathLock(), first);
    ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    // Held by this thread: another thread cannot take it.
    HANDLE other = CreateThread(nullptr, 0, &tryTake, first, 0, nullptr);
    ASSERT_NE(other, nullptr);
    // The exit code is final only once the thread has ended; before that GetExitCodeThread gives
    // STILL_ACTIVE.
    WaitForSingleObject(other, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(other, &code);
    CloseHandle(other);
    EXPECT_EQ(code, static_cast<DWORD>(WAIT_TIMEOUT));
    // Succeeds only for the owning thread, so this also confirms that the lock was still held
    // here.
    EXPECT_TRUE(ReleaseMutex(first));
}

} // namespace
} // namespace zerbin_tests
