// Tolerance analysis: a netlist solved again and again, each run with
// freshly created parameter blocks set up through the plugin's
// InitParCompo, so that every transistor draws the scatter of the
// tolerances in its data text anew; the nominal circuit (every tolerance 0)
// solved beside them.
#pragma once

#include "analysis.h"
#include "netlist.h"
#include "session.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

// The five slots a transistor's tolerances scatter, in data-field order,
// reported as factors of the nominal values.
struct ScatteredSlot {
    int slot;
    const wchar_t* name;
};
extern const ScatteredSlot kScatteredSlots[5];

struct MonteCarloRuns {
    std::vector<std::wstring> columns; // sweep columns, then the results
    int sweepColumns = 0;
    std::vector<std::wstring> factorNames;    // "M1.Vx", ...: one per transistor and slot
    Table nominal;                            // the nominal circuit's rows
    std::vector<Table> runs;                  // each run's rows, as many as the nominal's
    std::vector<std::vector<double>> factors; // by run, as factorNames
};

// The netlist's .dc, or its operating point when it has no sweep, `count`
// times. `progress(done)` is called after each run. False with `failure`
// set when a circuit cannot be built or a run finds no solution.
bool runMonteCarlo(Session& session, const Netlist& netlist, int count,
                   const std::function<void(int)>& progress, MonteCarloRuns& out,
                   std::wstring& failure);

// The netlist with every transistor's five tolerances 0 (pin order kept).
Netlist nominalNetlist(const Netlist& netlist);

struct Spread {
    double nominal = 0, mean = 0, deviation = 0, minimum = 0, maximum = 0;
};
// Of result column `column` at row `row` over the runs (sample deviation).
Spread spreadOf(const MonteCarloRuns& runs, std::size_t column, std::size_t row);

} // namespace host
