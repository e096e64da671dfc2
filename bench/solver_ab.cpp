// Two builds of the math library's Newton on the main job's sweep, sweep by
// sweep in turn within one run, so that both meet the same spells of a
// shared machine: the build beside the host (zerbin.dll) and another copy
// (by default zerbin_a.dll beside it). With --plugin, two builds of the
// plugin instead: the other copy's CalCompo evaluates the transistor's
// branches in every second sweep (the parameter blocks are the host's, so
// either build reads them). Under the host's control word. Prints each
// one's fastest and median sweep, per point.
//   cd build/bin && wine ./solver_ab.exe [OTHER.dll] [SWEEPS] [--plugin]
#include "analysis.h"
#include "trace_circuit.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring otherName = argc > 1 ? argv[1] : L"zerbin_a.dll";
    const int kSweeps = argc > 2 ? std::max(1, _wtoi(argv[2])) : 100;
    const bool plugins = argc > 3 && std::wstring(argv[3]) == L"--plugin";
    host::Session session;
    HMODULE other = LoadLibraryW(otherName.c_str());
    auto otherNewton = other ? host::Session::find<NewtonFn>(other, "Newton") : nullptr;
    auto ownNewton = host::Session::find<NewtonFn>(session.math(), "Newton");
    auto otherCalCompo = other ? host::Session::find<TCalCompo>(other, "CalCompo") : nullptr;
    auto ownCalCompo = host::Session::find<TCalCompo>(session.plugin(), "CalCompo");
    if (plugins ? otherCalCompo == nullptr || ownCalCompo == nullptr
                : otherNewton == nullptr || ownNewton == nullptr) {
        std::fputs(plugins ? "cannot load the other plugin or Tarvex.dll\n"
                           : "cannot load the other library or zerbin.dll\n",
                   stderr);
        return 1;
    }
    host::Netlist net;
    auto circuit = firstModelTraceCircuit(session, net);
    if (!circuit) {
        return 1;
    }
    std::uint16_t control = 0x1332; // the host's
    asm volatile("fninit\n\tfldcw %0" : : "m"(control));
    const double points = static_cast<double>(host::sweepValues(net.sweeps[1]).size() *
                                              host::sweepValues(net.sweeps[0]).size());
    std::vector<double> times[2];
    double before = 0;
    for (int sweep = 0; sweep < 2 * kSweeps; ++sweep) {
        const int which = sweep % 2;
        if (plugins) {
            circuit->useEvaluator(which == 0 ? otherCalCompo : ownCalCompo,
                                  which == 0 ? ownCalCompo : otherCalCompo);
        } else {
            circuit->useNewton(which == 0 ? ownNewton : otherNewton);
        }
        if (!solveSweep(*circuit, net)) {
            return 1;
        }
        const double now = circuit->solveSeconds();
        times[which].push_back((now - before) * 1e6 / points);
        before = now;
    }
    const wchar_t* label[2] = {plugins ? L"Tarvex.dll" : L"zerbin.dll", otherName.c_str()};
    for (int k = 0; k < 2; ++k) {
        std::printf("%-16ls fastest %.3f, median %.3f us per point\n", label[k],
                    *std::min_element(times[k].begin(), times[k].end()), median(times[k]));
    }
    return 0;
}
