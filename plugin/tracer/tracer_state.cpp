/*
 * Holds the one TracerState, made on first use; that first call also registers releaseTestCircuit
 * as an unload hook, and later calls do not repeat it.
 */
#include "tracer/tracer_state.h"

#include "host/unload_hooks.h"

namespace tarvex::tracer {

TracerState& tracerState() {
    static TracerState* instance = [] {
        static TracerState s;
        addUnloadHook(&releaseTestCircuit);
        return &s;
    }();
    return *instance;
}

void releaseTestCircuit() {
    TracerState& s = tracerState();
    s.TestAc.clear();
    s.TestRc.clear();
    s.ParTest.reset();
    s.complete = false;
}

} // namespace tarvex::tracer
