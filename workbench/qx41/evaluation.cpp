/*
 * Carries out one solver operation on one element. Operations 3, 4 and 6 finish in the switch
 * without looking at the element; 1, 2 and 5 go on to find the element, its voltage and the output
 * places, compute the current, and only then store results.
 */
#include "evaluation.h"

#include "basic_element_current.h"
#include "host_array.h"
#include "types.h"

namespace qx41 {

namespace {
constexpr std::int16_t kCommitted = 4;
} // namespace

bool elementCurrent(const RComposant& r, long double v, long double& current) {
    return basic_elements::elementCurrent(r.RNumCompo, r.RDonne[0], v, current);
}

bool evaluateElement(const CalCompoArguments& a) {
    const std::uint16_t op = a.operation();
    switch (op) {
    case 3:
    case 4:
        if (a.iq != nullptr) {
            a.iq->store(0);
        }
        return false;
    case 6:
        if (a.Ok != nullptr) {
            *a.Ok = kCommitted;
        }
        return false;
    case 1:
    case 2:
    case 5:
        break;
    default:
        return false;
    }
    // Each checked where it is found: a failure writes nothing.
    const RComposant* r = HostArray<RComposant>::fromRef(a.R).at(a.i);
    if (r == nullptr || r->RComposant != kBasicElementKind) {
        return true;
    }
    const Extended* v = HostArray<Extended>::fromRef(a.Vm).at(a.i1);
    Extended* ai = HostArray<Extended>::fromRef(a.Ai).at(a.i1);
    if (v == nullptr || ai == nullptr || a.iq == nullptr) {
        return true;
    }
    // Operation 5 does not store a voltage, so an i1 outside Vi is no failure for it.
    Extended* vi = nullptr;
    if (op == 5) {
        if (a.Ok == nullptr) {
            return true;
        }
    } else {
        vi = HostArray<Extended>::fromRef(a.Vi).at(a.i1);
        if (vi == nullptr) {
            return true;
        }
    }
    long double current = 0;
    if (!elementCurrent(*r, v->load(), current)) {
        return true;
    }
    // The last check has passed, so from here on the stores run to the end.
    ai->store(current);
    if (op == 5) {
        a.iq->store(current);
        *a.Ok = kCommitted;
        return false;
    }
    *vi = *v; // by its bytes, the same bits as an x87 load and store
    // The two operations differ only in iq: if 5 V gives a current of 0.005, operation 1 stores 5
    // and operation 2 stores 0.005.
    if (op == 1) {
        *a.iq = *v;
    } else {
        a.iq->store(current);
    }
    return false;
}

} // namespace qx41
