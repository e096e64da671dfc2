/*
 * Supplies element behaviours, well-behaved and deliberately bad, for a solver to call through one
 * shared signature. Most go through answer(), which finds the element and its branch voltage,
 * applies the given formula and stores the current; failing and recorder do without it, and
 * scripted stores some currents itself. Call counts, the recorded arguments and the control word
 * live in globals that outlast a test, so a test must reset them or compare against an earlier
 * reading.
 */
#include "test_elements.h"

#include "host_array.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zerbin_tests {

Received received;

namespace {

// Operation 2 with the current `f` computes from the element and its voltage.
template <typename Current>
std::uint8_t answer(std::uint32_t op, PTRcRef r, std::int32_t i, TIRef ai, TIRef vi, Extended* iq,
                    TIRef vm, std::int32_t i1, Current f) {
    // Only the low 16 bits select the operation, so 0x10002 counts as 2 as well. Other operations
    // succeed without storing anything.
    if ((op & 0xFFFF) != 2) {
        return 0;
    }
    const RComposant* e = HostArray<RComposant>::fromRef(r).at(i);
    Extended* v = HostArray<Extended>::fromRef(vm).at(i1);
    // Failure is reported before any output is touched.
    if (e == nullptr || v == nullptr) {
        return 1;
    }
    // The formula also gets both whole arrays and its own index, so it can read the voltage of
    // another element.
    long double current =
        f(*e, v->load(), HostArray<RComposant>::fromRef(r), HostArray<Extended>::fromRef(vm), i);
    // The ai and vi entries are optional and skipped when absent, whereas iq must be a valid
    // pointer.
    if (Extended* a = HostArray<Extended>::fromRef(ai).at(i1)) {
        a->store(current);
    }
    if (Extended* w = HostArray<Extended>::fromRef(vi).at(i1)) {
        w->store(v->load());
    }
    iq->store(current);
    return 0;
}

// Only the parameters that the bodies use are named. The types must match the declaring macro in
// the header, or the definition would become a separate overload.
#define ZERBIN_TEST_EVALUATOR_DEFINITION(name)                                                     \
    std::uint8_t __stdcall name(std::uint32_t op, PTAcRef, PTRcRef r, std::uint32_t, TabDllRef,    \
                                std::int32_t i, TIRef ai, TIRef vi, Extended* iq, TIRef vm,        \
                                std::int32_t i1, TIRef, TIRef, long double, long double,           \
                                long double, std::uint32_t, wchar_t*, std::int32_t, TARef,         \
                                std::int16_t*, PTPaRef, std::int32_t)

} // namespace

ZERBIN_TEST_EVALUATOR_DEFINITION(diode) {
    return answer(op, r, i, ai, vi, iq, vm, i1,
                  [](const RComposant& e, long double v, auto, auto, auto) {
                      // Gives zero at V = 0 and levels off at -RDonne[0] for strongly negative V.
                      return e.RDonne[0] * (std::exp(v / e.RDonne[1]) - 1);
                  });
}

int squareLawCalls = 0;

ZERBIN_TEST_EVALUATOR_DEFINITION(squareLaw) {
    // Counts every call, including operations that answer() passes over.
    ++squareLawCalls;
    return answer(op, r, i, ai, vi, iq, vm, i1,
                  [](const RComposant& e, long double vds, const HostArray<RComposant>& all,
                     const HostArray<Extended>& voltages, std::int32_t self) -> long double {
                      // The gate is found relative to this element: at position 4 with RDonne[2] =
                      // -1 it is element 3. A missing gate, or one without a branch, counts as 0
                      // V.
                      const RComposant* gate =
                          all.at(self + static_cast<std::int32_t>(std::lround(e.RDonne[2])));
                      long double vgs = gate != nullptr && gate->Indice >= 0
                                            ? voltages.at(gate->Indice)->load()
                                            : 0;
                      long double k = e.RDonne[0], vov = vgs - e.RDonne[1];
                      if (vov <= 0) {
                          return 0;
                      }
                      // With K = 0.002, a threshold of 1 and vgs = 3, vov is 2: vds = 1 gives
                      // 0.002 * (2 - 0.5) = 0.003, and vds = 5 gives 0.002 * 4 / 2 = 0.004. Both
                      // formulas agree at vds = vov, so the current has no jump there.
                      return vds < vov ? k * (vov * vds - vds * vds / 2) : k * vov * vov / 2;
                  });
}

ZERBIN_TEST_EVALUATOR_DEFINITION(failing) {
    (void)op, (void)r, (void)i, (void)ai, (void)vi, (void)iq, (void)vm, (void)i1;
    return 1;
}

ZERBIN_TEST_EVALUATOR_DEFINITION(notANumber) {
    return answer(op, r, i, ai, vi, iq, vm, i1,
                  [](const RComposant&, long double, auto, auto, auto) {
                      // The call still reports success, so only the value itself reveals the
                      // problem.
                      return std::numeric_limits<long double>::quiet_NaN();
                  });
}

ZERBIN_TEST_EVALUATOR_DEFINITION(relay) {
    return answer(op, r, i, ai, vi, iq, vm, i1,
                  [](const RComposant& e, long double v, auto, auto, auto) {
                      // The current jumps at the threshold with no slope on either side; equality
                      // belongs to the negative side.
                      return static_cast<long double>(v > e.RDonne[0] ? e.RDonne[1] : -e.RDonne[1]);
                  });
}

std::uint16_t scriptedCallerControl = 0;

namespace {

// An 80-bit value by its sign and exponent word and its 64-bit mantissa.
long double extendedOf(std::uint16_t signAndExponent, std::uint64_t mantissa) {
    // The mantissa occupies bytes 0 to 7 and the sign and exponent bytes 8 and 9, in x86 byte
    // order.
    Extended e{};
    std::memcpy(e.bytes, &mantissa, 8);
    std::memcpy(e.bytes + 8, &signAndExponent, 2);
    return e.load(); // an 80-bit load takes any encoding as it is
}

} // namespace

ZERBIN_TEST_EVALUATOR_DEFINITION(scripted) {
    // Read before anything below can change the control word.
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    scriptedCallerControl = control;
    const RComposant* e = HostArray<RComposant>::fromRef(r).at(i);
    const auto misdeed = static_cast<Misdeed>(e != nullptr ? std::lround(e->RDonne[1]) : 0);
    switch (misdeed) {
    case Misdeed::signallingNaN:
        // All exponent bits set, a nonzero fraction and a clear quiet bit make this NaN
        // signalling. This case and those down to the infinities ignore the operation and leave ai
        // and vi untouched.
        iq->store(extendedOf(0x7FFF, 0x8000000000000001ull));
        return 0;
    case Misdeed::beyondDouble:
        // The exponent bias is 0x3FFF, so this is 2^2000, while doubles end just below 2^1024.
        iq->store(extendedOf(0x3FFF + 2000, 0x8000000000000000ull));
        return 0;
    case Misdeed::plusInfinity:
    case Misdeed::minusInfinity:
        iq->store(
            extendedOf(misdeed == Misdeed::plusInfinity ? 0x7FFF : 0xFFFF, 0x8000000000000000ull));
        return 0;
    default:
        break;
    }
    // The current is computed and stored first, so the state changes below cannot affect it.
    const std::uint8_t failed = answer(
        op, r, i, ai, vi, iq, vm, i1,
        [](const RComposant& x, long double v, auto, auto, auto) { return x.RDonne[0] * v; });
    if (misdeed == Misdeed::pendingInvalid) {
        // Setting the low six bits masks all x87 exceptions, so 0/0 only raises the invalid flag.
        // The quotient is popped to leave the stack balanced. Restoring the caller's word makes
        // the flag pending if that word unmasks it, and the next waiting x87 instruction then
        // traps.
        const std::uint16_t masked = control | 0x3F;
        asm volatile("fldcw %0\n\tfldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)\n\tfldcw %1"
                     :
                     : "m"(masked), "m"(control)
                     : "st");
    } else if (misdeed == Misdeed::doublePrecision) {
        // Bits 8 and 9 select the precision: 0x037F becomes 0x027F, 53 bits instead of 64. The
        // change is left in force on return.
        const std::uint16_t fewer = static_cast<std::uint16_t>((control & ~0x0300) | 0x0200);
        asm volatile("fldcw %0" : : "m"(fewer));
    }
    return failed;
}

std::uint8_t __stdcall recorder(std::uint32_t op, PTAcRef a, PTRcRef r, std::uint32_t numLg,
                                TabDllRef tbDll, std::int32_t i, TIRef ai, TIRef vi, Extended* iq,
                                TIRef vm, std::int32_t i1, TIRef par, TIRef par2, long double dxt,
                                long double ta, long double t, std::uint32_t def, wchar_t* ano,
                                std::int32_t n, TARef ty, std::int16_t* ok, PTPaRef parm,
                                std::int32_t iB) {
    Received& x = received;
    ++x.calls;
    x.op = op, x.a = a, x.r = r, x.numLg = numLg, x.tbDll = tbDll, x.i = i, x.ai = ai, x.vi = vi;
    x.iq = iq, x.vm = vm, x.i1 = i1, x.par = par, x.par2 = par2, x.dxt = dxt, x.ta = ta, x.t = t;
    x.def = def, x.ano = ano, x.n = n, x.ty = ty, x.ok = ok, x.parm = parm, x.iB = iB;
    // The array pointers are read during the call because the caller may redirect its references
    // afterwards. A null reference is recorded as a null array.
    x.viArray = vi != nullptr ? *vi : nullptr;
    x.vmArray = vm != nullptr ? *vm : nullptr;
    x.parArray = par != nullptr ? *par : nullptr;
    x.par2Array = par2 != nullptr ? *par2 : nullptr;
    return x.result;
}

} // namespace zerbin_tests
