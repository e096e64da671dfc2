#include "device/fast_path/unguarded_evaluation.h"

#include "device/evaluation_steps.h"
#include "device/fast_path/input_screens.h"
#include "device/fast_path/temperature_cache.h"

#include <cstddef>

namespace tarvex::device {

namespace {

using namespace evaluation;

// The zero checks of the guarded way (which reports a slot that is 0 even
// where the result would not show it): by the bits of the slot, except for
// the slots no cached state has at 0 (cache::kNonzeroKeySlots). Of the two
// tables only the drain current's Vx is left.
template <std::size_t Count> constexpr bool onlyVxIsLeft(const ZeroCheck (&checks)[Count]) {
    for (const ZeroCheck& check : checks) {
        if (check.slot != slot::Vx && !cache::isNonzeroKeySlot(check.slot)) {
            return false;
        }
    }
    return true;
}
static_assert(onlyVxIsLeft(kDrainCurrentChecks) && onlyVxIsLeft(kCapacitanceChecks) &&
              !cache::isNonzeroKeySlot(slot::Vx));

bool passesZeroChecks(const Target& t) {
    return !t.drainCurrent || screens::isNonzero(t.p[slot::Vx]);
}

// The slots, voltages and time step this element's evaluation loads, by
// their bits: first what the threshold loads, then the rest.
bool thresholdInputsAreSafe(const Target& t) {
    return screens::isFinite(t.p[slot::Scatter]) && screens::isSafeVoltage(*t.v[3]);
}

bool otherInputsAreSafe(const CalCompoArguments& c, const Target& t) {
    using namespace screens;
    bool safe = isSafeVoltage(*t.v[1]) && isSafeVoltage(*t.v[2]);
    if (t.drainCurrent) {
        // Its own voltage is only copied, by its bytes.
        return safe && isFinite(t.p[slot::Vx]);
    }
    // The kind is compared as a double; the link offsets were tested by
    // their bits (element_links.h).
    return safe && isFinite(t.element->RDonne[0]) && isSafeVoltage(*t.own) &&
           isSafeVoltage(*t.v[4]) && isSafeVoltage(*t.previous) && isSafeTimeStep(c.T.value);
}

// Operations 1 and 2 when the fast path's invariant holds; false, with
// nothing touched, otherwise. Nothing is reported: the guarded way redoes
// what declines here.
//
// The threshold comes early: its square root takes longer than anything
// else of the evaluation, and is under way while the links are found and
// the inputs tested. The own entries are found before it, in the time the
// processor waits for the threshold's inputs anyway.
bool evaluateUnguarded(const CalCompoArguments& c) {
    constexpr const wchar_t* kQuiet = nullptr;
    const LinkArrays links(array(c.R), array(c.Vm));
    Target t; // filled as resolved
    if (!resolveDevice(kQuiet, c, links, t) || !resolveLink(kQuiet, c, links, t, 3) ||
        !thresholdInputsAreSafe(t) || !resolveOwnEntries(kQuiet, c, links, t, true)) {
        return false;
    }
    // Only a cached state: computing one takes library functions, which run
    // under the guard. Every cached state is inside the screens' bounds.
    cache::Reading reading;
    cache::CachedView view;
    // (A state whose relations failed is never cached.)
    if (!cache::beginRead(t.p, *t.temperature, reading, view)) {
        return false;
    }
    long double vt = thresholdOf(view, t);
    if (!resolveLink(kQuiet, c, links, t, 1) || !resolveLink(kQuiet, c, links, t, 2) ||
        !resolveLink(kQuiet, c, links, t, 4) || !passesZeroChecks(t) || !otherInputsAreSafe(c, t)) {
        return false;
    }
    long double iq = t.drainCurrent
                         ? drainCurrentAt(view, t, vt)
                         : currentThrough(t, capacitanceAt(view, t, vt), c.T.value.load());
    if (!cache::endRead(reading)) {
        return false;
    }
    commitVoltageOrCurrent(c, t, iq);
    return true;
}

} // namespace

bool CalCompoUnguarded(const CalCompoArguments& c, std::uint16_t callerControlWord) noexcept {
    switch (c.operation()) {
    case kOpVoltage:
    case kOpCurrent:
        if (!screens::allowsUnguarded(callerControlWord) || !evaluateUnguarded(c)) {
            return false;
        }
        evaluationState.langCode = low16(c.NumLg);
        return true;
    case kOpCommit:
        return false;
    default:
        evaluationState.langCode = low16(c.NumLg);
        evaluateWithoutArithmetic(c);
        return true;
    }
}

} // namespace tarvex::device
