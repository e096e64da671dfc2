// CalCompo under a Pascal-family host's control word (invalid operation,
// division by zero and overflow unmasked) and under a C host's (all masked)
// against the same call under a control word the evaluation always changes:
// hostile inputs must neither trap nor leave a flag the host unmasks, and
// every way must give the same bits, the same writes and the same reports.
#include "device_fixture.h"

#include <cstring>
#include <functional>

using namespace device_test;

namespace {

// A set bit among the low six masks an exception. 0x32 leaves bits 0, 2 and 3 clear: invalid
// operation, division by zero and overflow trap.
constexpr std::uint16_t kPascalHost = 0x1332;
constexpr std::uint16_t kAllMasked = 0x037F;       // a C host's: nothing traps
// Differs from the Pascal word in bit 3 alone, so overflow passes silently while invalid operation
// and division by zero still trap.
constexpr std::uint16_t kOverflowMasked = 0x133A;  // some failures trap, others not
// The reference for every comparison: its 53-bit precision cannot serve an 80-bit evaluation, so
// the plugin has to load a control word of its own.
constexpr std::uint16_t kDoublePrecision = 0x027F; // 53-bit precision, all masked

// Builds the value from its bits: eight bytes of mantissa, then two of sign and exponent.
// Arithmetic could not produce these patterns, since it would turn a signalling NaN into a quiet
// one.
Extended extendedOf(std::uint16_t signExponent, std::uint64_t mantissa) {
    Extended e{};
    std::memcpy(e.bytes, &mantissa, 8);
    std::memcpy(e.bytes + 8, &signExponent, 2);
    return e;
}

double doubleOf(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The bit below the integer bit tells the NaNs apart: clear here for signalling, set in the quiet
// one. Infinity has no fraction bits at all.
const Extended kSignallingNaN80 = extendedOf(0x7FFF, 0x8000000000000001ull);
const Extended kQuietNaN80 = extendedOf(0xFFFF, 0xC000000000000000ull);
const Extended kInfinity80 = extendedOf(0x7FFF, 0x8000000000000000ull);
const Extended kUnnormal = extendedOf(0x3FFF, 0x4000000000000000ull);       // integer bit 0
const Extended kPseudoDenormal = extendedOf(0x0000, 0x8000000000000000ull); // integer bit 1
const Extended kDenormal80 = extendedOf(0x0000, 0x0000000000000123ull);
// 0x3FFF is the exponent bias and the mantissa is exactly 1, so adding 70 to the exponent gives
// 2^70; the next constant subtracts 1010 in the same way.
const Extended kTwoTo70 = extendedOf(0x3FFF + 70, 0x8000000000000000ull);
const Extended kTwoToMinus1010 = extendedOf(0x3FFF - 1010, 0x8000000000000000ull);
const double kSignallingNaN = doubleOf(0x7FF0000000000001ull);
const double kDenormal = doubleOf(0x0000000000000001ull);

// Everything one call gave back or wrote, so that runs under different control words can be
// compared field by field.
struct Outcome {
    std::uint8_t failed;
    Extended iq, ai, vi;
    std::int16_t ok;
    std::vector<std::wstring> texts;
    std::uint16_t controlAfter;
    std::uint16_t trapping; // flags set that the caller's control word unmasks
};

class BothControlWords : public ExpandedTransistor {
  public:
    // For the cases below.
    using ExpandedTransistor::bias;
    using ExpandedTransistor::slot;
    using ExpandedTransistor::temperature;
    // Takes an Extended rather than a long double, so that the exact bits reach the array.
    void setVm(int e, const Extended& v) { circuit.Vm()[e] = v; }

  protected:
    // Element e with its own entry at i1 (e unless given).
    Outcome evaluate(std::uint16_t controlWord, std::uint16_t op, int e, const Extended& T,
                     int i1 = -1) {
        if (i1 < 0) {
            i1 = e;
        }
        host.clear();
        // Outputs start at -77, so one the call leaves alone keeps it. Comparing outcomes
        // therefore compares which values were written as well as what was written.
        const Extended sentinel = Extended::of(-77.0L);
        circuit.Ai()[i1] = sentinel;
        circuit.Vi()[i1] = sentinel;
        Outcome out{};
        out.iq = sentinel;
        // A marker in the same spirit: -1 shows that the call set no status.
        out.ok = -1;
        long double timeStep;
        // Copies the ten bytes that carry the value; the type itself is larger because of padding.
        std::memcpy(&timeStep, T.bytes, sizeof T.bytes);
        std::uint16_t saved = 0;
        asm volatile("fnstcw %0" : "=m"(saved));
        // Flags are cleared before the word is loaded: an old flag that the new word unmasks would
        // trap at the next waiting x87 instruction, before the plugin has done anything.
        asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
        // Read back instead of reusing controlWord, because reserved bits need not return as they
        // were loaded.
        std::uint16_t before = 0;
        asm volatile("fnstcw %0" : "=m"(before));
        out.failed =
            calCompoExport()(op, circuit.A(), circuit.R(), 9, table->ref(), e, circuit.Ai().ref(),
                             circuit.Vi().ref(), &out.iq, circuit.Vm().ref(), i1,
                             circuit.Par().ref(), circuit.Par2().ref(), 0, 25, timeStep, 0, nullptr,
                             0, nullptr, &out.ok, nullptr, 0) &
            0xFF;
        std::uint16_t status = 0;
        // The forms that do not wait are needed here: a waiting one would trap on a pending
        // unmasked flag before it could be recorded.
        asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(out.controlAfter), "=m"(status));
        // The environment takes 28 bytes, so 14 words, and byte 8 is word 4. The tag word has two
        // bits for each of the eight registers; all ones means that all are empty.
        std::uint16_t environment[14] = {}; // 32-bit protected-mode layout: tag word at 8
        // fnstenv masks all exceptions once it has stored the environment, so the control word is
        // loaded again.
        asm volatile("fnstenv %0\n\tfldcw %1" : "=m"(environment) : "m"(out.controlAfter));
        EXPECT_EQ(environment[4], 0xFFFF) << "the x87 stack is left empty";
        // Clears what the call left before the test's own control word returns, so that a leftover
        // flag cannot trap in the test code.
        asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
        // Flags and masks share bit positions, so the inverted control word selects the unmasked
        // ones. With status 0x21 under the Pascal word, the masked precision flag 0x20 drops out
        // and invalid operation 0x01 remains.
        out.trapping = status & ~before & 0x3F;
        EXPECT_EQ(out.controlAfter, before) << "the caller's control word comes back";
        out.ai = circuit.Ai()[i1];
        out.vi = circuit.Vi()[i1];
        out.texts = host.texts();
        return out;
    }
};

// One way to spoil the inputs. apply changes the fixture, the circuit or the time step in place,
// after the ordinary values have been set.
struct HostileCase {
    const char* what;
    std::function<void(BothControlWords&, Circuit&, Extended& T)> apply;
};

// Each case starts from a conducting, body-biased transistor (bias 0.5, 3,
// 0.7, 0.2) and a time step of 1 ms; the own capacitance voltages differ
// from their previous values.
const HostileCase kCases[] = {
    {"ordinary bias", [](auto&, Circuit&, Extended&) {}},
    {"quiet NaN as V1", [](auto& f, Circuit&, Extended&) { f.setVm(kDrainCurrent, kQuietNaN80); }},
    {"signalling NaN as V2",
     [](auto& f, Circuit&, Extended&) { f.setVm(kGateSource, kSignallingNaN80); }},
    {"infinity as V3", [](auto& f, Circuit&, Extended&) { f.setVm(kSourceBulk, kInfinity80); }},
    {"unnormal as V4", [](auto& f, Circuit&, Extended&) { f.setVm(kDrainBulk, kUnnormal); }},
    {"pseudo-denormal as V2",
     [](auto& f, Circuit&, Extended&) { f.setVm(kGateSource, kPseudoDenormal); }},
    {"denormal as V3", [](auto& f, Circuit&, Extended&) { f.setVm(kSourceBulk, kDenormal80); }},
    {"2^70 volts as V2", [](auto& f, Circuit&, Extended&) { f.setVm(kGateSource, kTwoTo70); }},
    {"signalling NaN as the own capacitance voltage",
     [](auto& f, Circuit&, Extended&) {
         // kGateSource is left out because its entry is also V2, which has its own case above.
         for (int e : {kGateDrain, kGateBulk}) {
             f.setVm(e, kSignallingNaN80);
         }
     }},
    {"signalling NaN as the previous capacitance voltage",
     [](auto&, Circuit& c, Extended&) {
         // The previous voltages are held in Par under the element's index, apart from the present
         // ones in Vm.
         for (int e : {kGateDrain, kGateSource, kGateBulk}) {
             c.Par()[e] = kSignallingNaN80;
         }
     }},
    {"signalling NaN in Vx", [](auto& f, Circuit&, Extended&) { f.slot(23) = kSignallingNaN; }},
    {"denormal Vx: saturation divides by it",
     [](auto& f, Circuit&, Extended&) {
         f.slot(23) = kDenormal;
         // V1 goes from 0.5 to 5 to reach saturation. Dividing 5 by the smallest denormal gives
         // about 2^1076, which an 80-bit value can hold but a double cannot.
         f.setVm(kDrainCurrent, Extended::of(5));
     }},
    {"Vx = 0", [](auto& f, Circuit&, Extended&) { f.slot(23) = 0; }},
    {"Cox = -0", [](auto& f, Circuit&, Extended&) { f.slot(17) = -0.0; }},
    {"signalling NaN as the scatter factor",
     [](auto& f, Circuit&, Extended&) { f.slot(50) = kSignallingNaN; }},
    {"Na/Ni not positive", [](auto& f, Circuit&, Extended&) { f.slot(1) = -1e22; }},
    {"signalling NaN as a link offset",
     [](auto&, Circuit& c, Extended&) {
         for (int e : {kDrainCurrent, kGateDrain, kGateSource, kGateBulk}) {
             c.element(e).RDonne[2] = kSignallingNaN;
         }
     }},
    {"a link to an element beyond R, found after the threshold's",
     [](auto&, Circuit& c, Extended&) {
         for (int e : {kDrainCurrent, kGateDrain, kGateSource, kGateBulk}) {
             c.element(e).RDonne[1] = 1000;
         }
     }},
    {"a link offset of 2^40",
     [](auto&, Circuit& c, Extended&) {
         for (int e : {kDrainCurrent, kGateDrain, kGateSource, kGateBulk}) {
             // No 32-bit integer can hold 2^40, so converting it to one would raise invalid
             // operation.
             c.element(e).RDonne[1] = 0x1p40;
         }
     }},
    {"signalling NaN as the kind of a capacitance",
     [](auto&, Circuit& c, Extended&) {
         for (int e : {kGateDrain, kGateSource, kGateBulk}) {
             c.element(e).RDonne[0] = kSignallingNaN;
         }
     }},
    {"time step 0", [](auto&, Circuit&, Extended& T) { T = Extended::of(0); }},
    {"time step 2^-1010", [](auto&, Circuit&, Extended& T) { T = kTwoToMinus1010; }},
    {"time step 1e40, as a DC solve passes",
     [](auto&, Circuit&, Extended& T) { T = Extended::of(1e40L); }},
    {"infinite time step", [](auto&, Circuit&, Extended& T) { T = kInfinity80; }},
    {"signalling NaN as the time step", [](auto&, Circuit&, Extended& T) { T = kSignallingNaN80; }},
    {"-300 degrees C: a negative bulk potential",
     [](auto& f, Circuit&, Extended&) { f.temperature(-300); }},
    {"NaN as the device temperature",
     [](auto&, Circuit& c, Extended&) { c.Par2()[kComponent] = kQuietNaN80; }},
    {"a width below the doubles' normal range: relations too small to keep",
     [](auto& f, Circuit&, Extended&) { f.slot(3) = 1e-310; }},
    {"2 S - V4 = 0 in the capacitance table",
     [](auto& f, Circuit&, Extended&) {
         f.slot(50) = 0; // Vt = 0
         // V4 = 3 puts the zero at S = 1.5. With slot 50 at 0 the threshold drops out, so plain
         // bias values can hit it exactly.
         f.bias(0.5, 1, 0.5, 3);
     }},
};

TEST_F(BothControlWords, HostileInputsGiveTheSameBitsWithoutATrap) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Expanding again for each case gives it a fresh model instead of one the case before has
        // spoilt.
        expand(nChannelModel());
        bias(0.5, 3, 0.7, 0.2);
        temperature(25); // a case before may have left another
        for (int e : {kGateDrain, kGateSource, kGateBulk}) {
            // This also overwrites the signalling NaNs that one of the cases stores here.
            circuit.Par()[e].store(0.125L);
        }
        Extended T = Extended::of(1e-3L);
        // Must come after all the ordinary values, which would otherwise overwrite what the case
        // changes.
        c.apply(*this, circuit, T);
        for (int e : {kDrainCurrent, kGateDrain, kGateSource, kGateBulk}) {
            for (std::uint16_t op : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "element " << e << ", operation " << op);
                // Twice under the host's word: the second finds the state cached.
                Outcome first = evaluate(kPascalHost, op, e, T);
                // The name hides the fixture's host window within this loop; evaluate still uses
                // the window.
                Outcome host = evaluate(kPascalHost, op, e, T);
                Outcome masked = evaluate(kAllMasked, op, e, T);
                Outcome mixed = evaluate(kOverflowMasked, op, e, T);
                Outcome guarded = evaluate(kDoublePrecision, op, e, T);
                // The first run is compared too, so a freshly computed state and a cached one must
                // lead to the same bits.
                for (const Outcome* o : {&first, &host, &masked, &mixed}) {
                    EXPECT_EQ(o->trapping, 0) << "a flag the host unmasks is left set";
                    EXPECT_EQ(o->failed, guarded.failed);
                    // Bits are compared instead of values because a NaN is unequal to itself and
                    // -0 equals 0, so == would both reject equal results and miss a difference.
                    EXPECT_TRUE(sameBits(o->iq, guarded.iq));
                    EXPECT_TRUE(sameBits(o->ai, guarded.ai));
                    EXPECT_TRUE(sameBits(o->vi, guarded.vi));
                    EXPECT_EQ(o->texts, guarded.texts);
                }
            }
        }
    }
}

// The drain current's own voltage is only handed back, never computed
// with: a signalling NaN there (its own entry apart from its links) neither
// traps nor changes the current.
TEST_F(BothControlWords, ADrainCurrentsOwnVoltageIsOnlyCopied) {
    expand(nChannelModel());
    bias(0.5, 3, 0.7, 0.2);
    temperature(25);
    const int own = kGateBulk; // an entry no link of the drain current reads
    setVm(own, kSignallingNaN80);
    Extended T = Extended::of(1e-3L);
    for (std::uint16_t op : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "operation " << op);
        // The fifth argument moves the element's own entry to own, while its links still read the
        // ordinary bias.
        Outcome first = evaluate(kPascalHost, op, kDrainCurrent, T, own);
        Outcome host = evaluate(kPascalHost, op, kDrainCurrent, T, own);
        Outcome guarded = evaluate(kDoublePrecision, op, kDrainCurrent, T, own);
        for (const Outcome* o : {&first, &host}) {
            EXPECT_EQ(o->trapping, 0);
            EXPECT_EQ(o->failed, 0);
            EXPECT_TRUE(sameBits(o->iq, guarded.iq));
            EXPECT_TRUE(sameBits(o->ai, guarded.ai));
            // The NaN must come out still signalling; a single arithmetic step on it would have
            // set its quiet bit.
            EXPECT_TRUE(sameBits(o->vi, kSignallingNaN80));
        }
    }
}

// Each input the temperature state is cached for, rewritten by the host
// after an evaluation cached it: the unguarded evaluation must not take the
// cached state for the new inputs.
struct KeyRewrite {
    const char* what;
    int slot; // -1: the device temperature
    double value;
};

// One change for each input, large enough to alter the current. The two temperature rows split the
// comparison: 26 has the sign and exponent of 25 and differs in the mantissa, while -25 differs
// from 25 in the sign alone.
const KeyRewrite kKeyRewrites[] = {
    {"channel", 0, 2},
    {"Na", 1, 1.01e22},
    {"Wi", 2, 1.8},
    {"width", 3, 1.01e-5},
    {"length", 5, 2.02e-6},
    {"epsilon r", 6, 11.8},
    {"Cox", 17, 7e-4},
    {"Wm", 19, 6.6},
    {"Xs", 20, 6.5},
    {"Nox", 21, 1.1e14},
    {"Ni", 22, 1.46e16},
    {"temperature mantissa", -1, 26},
    {"temperature sign", -1, -25},
};

TEST_F(BothControlWords, ARewriteOfAnyCachedInputIsSeenUnguarded) {
    for (const KeyRewrite& r : kKeyRewrites) {
        SCOPED_TRACE(r.what);
        expand(nChannelModel());
        bias(0.5, 3, 0.7, 0.2);
        temperature(25);
        Extended T = Extended::of(1e-3L);
        // This run fills the cache; its result is replaced by the next one, which serves as the
        // value before the rewrite.
        Outcome before = evaluate(kPascalHost, 2, kDrainCurrent, T);
        before = evaluate(kPascalHost, 2, kDrainCurrent, T); // from the cached state
        if (r.slot < 0) {
            temperature(r.value);
        } else {
            slot(r.slot) = r.value;
        }
        // The unguarded run has to come first: a guarded one before it could renew the cached
        // state for the new input and hide a stale one.
        Outcome unguarded = evaluate(kPascalHost, 2, kDrainCurrent, T);
        Outcome guarded = evaluate(kDoublePrecision, 2, kDrainCurrent, T);
        // Without a change in the current, a stale state would give the same bits and the
        // comparison below would prove nothing.
        EXPECT_FALSE(sameBits(unguarded.iq, before.iq)) << "the rewrite changes the current";
        EXPECT_TRUE(sameBits(unguarded.iq, guarded.iq));
    }
}

TEST_F(BothControlWords, OperationsWithoutArithmeticUnderTheHostsWord) {
    Extended T = Extended::of(1e-3L);
    // Operation 3 must store 0 over the marker in iq.
    Outcome clear = evaluate(kPascalHost, 3, kDrainCurrent, T);
    EXPECT_EQ(clear.failed, 0);
    EXPECT_TRUE(sameBits(clear.iq, Extended::of(0)));
    // Operation 6 answers through ok alone: it gives 4 for this element and iq keeps its marker of
    // -77.
    Outcome status = evaluate(kPascalHost, 6, kGateDrain, T);
    EXPECT_EQ(status.ok, 4);
    EXPECT_TRUE(sameBits(status.iq, Extended::of(-77.0L)));
}

} // namespace
