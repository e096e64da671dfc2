// `trace MODEL --transfer [--vds V,...]`: the transfer characteristic Id(Vgs),
// the gate swept over the output family's range in as many steps as the
// drain is there, one curve per drain voltage, and the transconductance
// dId/dVgs beside it. P channel in its own orientation (Vsd, Vsg, the drain
// current out of the drain), as the output family.
#include "analysis.h"
#include "circuit.h"
#include "console.h"
#include "device_limits.h"
#include "plot.h"
#include "trace_setup.h"

#include <cmath>
#include <filesystem>

namespace host {

namespace {

constexpr double kDefaultFractions[] = {0.10, 0.25, 0.50, 0.75, 1.00}; // of the voltage limit

// dy/dx by central differences, one-sided at the ends.
std::vector<double> slopeOf(const std::vector<double>& x, const std::vector<double>& y) {
    // Starts at zero, which is what a single point keeps: the loop is skipped there, as both
    // neighbours would be the point itself and the quotient 0/0.
    std::vector<double> slope(x.size(), 0.0);
    for (std::size_t k = 0; k < x.size() && x.size() > 1; ++k) {
        // With three points the pairs (a, b) are (0, 1), (0, 2) and (1, 2), so an index never
        // leaves the arrays.
        std::size_t a = k == 0 ? 0 : k - 1, b = k + 1 == x.size() ? k : k + 1;
        slope[k] = (y[b] - y[a]) / (x[b] - x[a]);
    }
    return slope;
}

Netlist transferNetlist(const std::wstring& model, const TraceSetup& setup) {
    Netlist net = traceNetlist(model, setup);
    // Relies on traceNetlist listing the drain sweep first and the gate second. Only the gate is
    // kept, leaving Vds a fixed source for the caller to set.
    Sweep gate = net.sweeps[1];
    // Same range, finer steps: with a gate step of 0.1 V, twenty of them span 2 V, and 517 steps
    // over that are about 3.9 mV each.
    gate.step = (gate.stop - gate.start) / kDrainSteps;
    net.sweeps = {gate};
    return net;
}

} // namespace

int traceTransfer(Session& session, const std::wstring& model, const TraceSetup& setup,
                  const double* parameters, std::vector<double> drainVoltages,
                  const std::wstring& folder) {
    if (drainVoltages.empty()) {
        for (double f : kDefaultFractions) {
            // drainMax is already 5 V for a model without a voltage limit, giving 0.5, 1.25, 2.5,
            // 3.75 and 5 V.
            drainVoltages.push_back(f * setup.drainMax);
        }
    }
    Netlist net = transferNetlist(model, setup);
    NetlistError error;
    auto circuit = Circuit::build(session, net, error);
    if (!circuit) {
        printErrorLine(L"host: cannot trace " + model + L": " + error.message);
        return 1;
    }
    const DeviceLimits limits = DeviceLimits::ofBlock(parameters);
    const double sign = setup.nChannel ? 1 : -1;
    const std::wstring vds = setup.nChannel ? L"Vds" : L"Vsd",
                       vgs = setup.nChannel ? L"Vgs" : L"Vsg";
    Table out;
    out.columns = {vds, vgs, L"Id", L"gm"};
    out.sweepColumns = 2;
    out.noteColumn = L"limit";
    // A zero stands for no limit: neither panel has a power limit, and gm has none of its own.
    Panel current{vgs, L"V", L"Id", L"A", {}, {limits.current, limits.gate, 0}};
    Panel slope{vgs, L"V", L"gm", L"A/V", {}, {0, limits.gate, 0}}; // the same gate axis
    for (double vd : drainVoltages) {
        // One circuit serves all curves, so the drain voltage must be set before each sweep.
        circuit->setSource(L"Vds", vd);
        Table table;
        std::wstring failure;
        if (!runSweeps(*circuit, net, table, failure)) {
            printErrorLine(L"host: " + model + L" at " + vds + L" = " + engineering(vd, L"V") +
                           L": " + failure);
            // Files are written after the last curve, so a failure here leaves none from this run.
            return 1;
        }
        Curve id{vds + L"=" + engineering(vd, L"V"), {}, {}};
        for (const auto& row : table.rows) {
            // The gate is the only sweep, hence column 0; the current is the last column, negated
            // for a P channel.
            id.x.push_back(row[0]);
            id.y.push_back(sign * row.back());
        }
        // Taken from the current after its sign change, so gm follows the plotted curve.
        Curve gm{id.label, id.x, slopeOf(id.x, id.y)};
        for (std::size_t k = 0; k < id.x.size(); ++k) {
            out.rows.push_back({vd, id.x[k], id.y[k], gm.y[k]});
            out.notes.push_back(limits.exceeded(vd, id.x[k], id.y[k]));
            id.marked.push_back(!out.notes.back().empty());
        }
        std::size_t top = 0;
        for (std::size_t k = 0; k < gm.y.size(); ++k) {
            // The strict comparison keeps the lowest gate voltage among equal maxima.
            top = gm.y[k] > gm.y[top] ? k : top;
        }
        printLine(L"  " + id.label + L": Id(" + vgs + L"=" + engineering(id.x.back(), L"V") +
                  L") = " + engineering(id.y.back(), L"A") + L", gm at most " +
                  engineering(gm.y[top], L"A/V") + L" at " + vgs + L"=" +
                  engineering(id.x[top], L"V"));
        // Moved only now, as the summary line above still reads both curves.
        current.curves.push_back(std::move(id));
        slope.curves.push_back(std::move(gm));
    }
    std::filesystem::create_directories(std::filesystem::path(folder));
    std::wstring csv = folder + L"/transfer.csv", png = folder + L"/transfer.png";
    if (!writeCsv(csv, out) ||
        !writePanels(png, L"Tarvex: Id(" + vgs + L") and gm of " + model, {current, slope})) {
        printErrorLine(L"host: cannot write " + csv + L" or " + png);
        return 1;
    }
    printLine(std::to_wstring(out.rows.size()) + L" points written to " + csv + L" and " + png);
    return 0;
}

} // namespace host
