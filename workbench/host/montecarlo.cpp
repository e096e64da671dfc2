#include "montecarlo.h"

#include "circuit.h"
#include "mos/model_slots.h"

#include <cmath>
#include <deque>
#include <memory>

namespace host {

namespace slot = tarvex::device::slot;

const ScatteredSlot kScatteredSlots[5] = {{slot::Vx, L"Vx"},
                                          {slot::Scatter, L"Vt"},
                                          {slot::Cox, L"Cox"},
                                          {slot::Width, L"l"},
                                          {slot::Length, L"L"}};

namespace {

// The math library keeps what it learnt of the last four circuits it solved
// (their Jacobians, the start of a sweep) by their arrays. A run's circuit
// built while the four circuits solved before it are still alive cannot
// share their arrays, so every run is solved from scratch as the nominal one
// was, and runs that draw no scatter give the nominal results to the last bit.
constexpr std::size_t kCircuitsKeptAlive = 4;

bool solveAll(Circuit& circuit, const Netlist& net, Table& table, std::wstring& failure) {
    if (net.sweeps.empty()) {
        table.columns = resultColumns(circuit);
        if (!solvePoint(circuit, {}, table)) {
            failure = L"no operating point: the solver did not converge";
            return false;
        }
        return true;
    }
    return runSweeps(circuit, net, table, failure);
}

// The scattered slots of every transistor, relative to the nominal blocks
// (slot 50 is a factor already).
std::vector<double> factorsOf(const Circuit& run, const Circuit& nominal) {
    std::vector<double> factors;
    for (std::size_t k = 0; k < run.devices().size(); ++k) {
        const PlacedDevice& p = run.devices()[k];
        if (p.device == nullptr || p.device->kind != L'M') {
            continue;
        }
        const double* scattered = run.parameterBlock(p);
        const double* plain = nominal.parameterBlock(nominal.devices()[k]);
        for (const ScatteredSlot& s : kScatteredSlots) {
            double base = s.slot == slot::Scatter ? 1.0 : plain[s.slot];
            factors.push_back(scattered[s.slot] / base);
        }
    }
    return factors;
}

} // namespace

Netlist nominalNetlist(const Netlist& netlist) {
    Netlist plain = netlist;
    for (Device& d : plain.devices) {
        if (d.kind == L'M') {
            std::wstring pins = d.data.substr(0, d.data.find(L';'));
            d.data = (pins.empty() ? L"DGSB" : pins) + L";0;0;0;0;0;";
        }
    }
    return plain;
}

bool runMonteCarlo(Session& session, const Netlist& netlist, int count,
                   const std::function<void(int)>& progress, MonteCarloRuns& out,
                   std::wstring& failure) {
    Netlist plain = nominalNetlist(netlist);
    NetlistError error;
    auto nominal = Circuit::build(session, plain, error);
    if (!nominal) {
        failure = L"line " + std::to_wstring(error.line) + L": " + error.message;
        return false;
    }
    if (!solveAll(*nominal, plain, out.nominal, failure)) {
        failure = L"nominal circuit: " + failure;
        return false;
    }
    out.columns = out.nominal.columns;
    out.sweepColumns = static_cast<int>(netlist.sweeps.size());
    for (const PlacedDevice& p : nominal->devices()) {
        if (p.device != nullptr && p.device->kind == L'M') {
            for (const ScatteredSlot& s : kScatteredSlots) {
                out.factorNames.push_back(p.device->name + L"." + s.name);
            }
        }
    }
    std::deque<std::unique_ptr<Circuit>> recent; // the last circuits solved
    for (int r = 1; r <= count; ++r) {
        auto circuit = Circuit::build(session, netlist, error);
        if (!circuit) {
            failure = L"line " + std::to_wstring(error.line) + L": " + error.message;
            return false;
        }
        Table table;
        if (!solveAll(*circuit, netlist, table, failure)) {
            failure = L"run " + std::to_wstring(r) + L": " + failure;
            return false;
        }
        out.factors.push_back(factorsOf(*circuit, *nominal));
        out.runs.push_back(std::move(table));
        recent.push_back(std::move(circuit));
        if (recent.size() > kCircuitsKeptAlive) {
            recent.pop_front();
        }
        if (progress) {
            progress(r);
        }
    }
    return true;
}

Spread spreadOf(const MonteCarloRuns& runs, std::size_t column, std::size_t row) {
    Spread s;
    s.nominal = runs.nominal.rows.at(row).at(column);
    if (runs.runs.empty()) {
        s.mean = s.minimum = s.maximum = s.nominal;
        return s;
    }
    s.minimum = INFINITY;
    s.maximum = -INFINITY;
    double sum = 0;
    for (const Table& t : runs.runs) {
        double v = t.rows.at(row).at(column);
        sum += v;
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
    }
    const double n = static_cast<double>(runs.runs.size());
    s.mean = sum / n;
    double squares = 0;
    for (const Table& t : runs.runs) {
        double d = t.rows[row][column] - s.mean;
        squares += d * d;
    }
    s.deviation = runs.runs.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
    return s;
}

} // namespace host
