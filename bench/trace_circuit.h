// The main job's circuit for the solver benchmarks: the curve tracer's
// circuit of the database's first model, with its sweeps, as `trace` builds
// it. Nothing, after a line on standard error, when it cannot be built.
#pragma once

#include "analysis.h"
#include "circuit.h"
#include "netlist.h"
#include "plugin_calls.h"
#include "session.h"
#include "trace_setup.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

inline std::unique_ptr<host::Circuit> firstModelTraceCircuit(host::Session& session,
                                                             host::Netlist& net) {
    auto names = host::catalogueNames(session);
    if (names.empty()) {
        std::fputs("no model in DBMos.xml\n", stderr);
        return nullptr;
    }
    host::TraceSetup plain;
    plain.ownBulk = false;
    host::NetlistError error;
    auto first = host::Circuit::build(session, host::traceNetlist(names.front(), plain), error);
    host::TraceSetup setup;
    if (!first || !host::traceSetup(first->parameterBlock(first->devices()[2]), setup)) {
        std::fputs("the first model gives no trace\n", stderr);
        return nullptr;
    }
    net = host::traceNetlist(names.front(), setup);
    auto circuit = host::Circuit::build(session, net, error);
    if (!circuit) {
        std::fputs("the trace circuit was refused\n", stderr);
    }
    return circuit;
}

// One sweep of the family, the gate over its curves and the drain over each,
// Newton alone at every point; false, after a line on standard error, at a
// point without solution.
inline bool solveSweep(host::Circuit& circuit, const host::Netlist& net) {
    const std::vector<double> gates = host::sweepValues(net.sweeps[1]);
    const std::vector<double> drains = host::sweepValues(net.sweeps[0]);
    // Found once, as runSweeps finds them.
    const std::vector<std::int32_t> gateSources = circuit.sourceElements(net.sweeps[1].source);
    const std::vector<std::int32_t> drainSources = circuit.sourceElements(net.sweeps[0].source);
    for (double g : gates) {
        circuit.setSourceElements(gateSources, g);
        for (double d : drains) {
            circuit.setSourceElements(drainSources, d);
            if (!circuit.solve()) {
                std::fprintf(stderr, "no solution at %g V, %g V\n", d, g);
                return false;
            }
        }
    }
    return true;
}
