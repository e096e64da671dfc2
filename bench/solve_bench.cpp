// The main job's sweep with nothing but the solves: the curve tracer's
// circuit of the database's first model, the drain stepped over each curve
// and the gate over the curves as `trace` does, Newton alone at every
// point (no currents read back, no commits), ten sweeps in a row (or as
// many as the argument says), under the host's control word (a Pascal
// host's, exceptions unmasked) with --pascal. Prints the solve time per
// point, on average and in the fastest sweep; a profiler run over it sees
// the solver only.
//   cd build/bin && wine ./solve_bench.exe [SWEEPS] [--pascal]
#include "analysis.h"
#include "trace_circuit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    const int kSweeps = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10;
    if (argc > 2 && std::wstring(argv[2]) == L"--pascal") {
        std::uint16_t control = 0x1332;
        asm volatile("fninit\n\tfldcw %0" : : "m"(control));
    }
    host::Session session;
    host::Netlist net;
    auto circuit = firstModelTraceCircuit(session, net);
    if (!circuit) {
        return 1;
    }
    const long pointsPerSweep = static_cast<long>(host::sweepValues(net.sweeps[1]).size() *
                                                  host::sweepValues(net.sweeps[0]).size());
    long points = 0;
    // The fastest sweep as well: on a shared machine the others' work only
    // ever adds to a sweep's time.
    double fastest = 1e300, before = 0;
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        if (!solveSweep(*circuit, net)) {
            return 1;
        }
        points += pointsPerSweep;
        const double now = circuit->solveSeconds();
        fastest = std::min(fastest, now - before);
        before = now;
    }
    const double perSweep = static_cast<double>(points) / kSweeps;
    std::printf("%ld points, %.3f us per point (Newton only), fastest sweep %.3f us per point\n",
                points, circuit->solveSeconds() * 1e6 / static_cast<double>(points),
                fastest * 1e6 / perSweep);
    return 0;
}
