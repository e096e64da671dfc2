// The built circuit at work: sources set, Newton run on the calculation
// block, node potentials walked out from the ground, and the currents and
// operating points read back through the devices' own branches.
#include "circuit.h"
#include "basic_elements.h"
#include "export_signatures.h"

#include "console.h"
#include "lower_case.h"

#include <cstdint>
#include <cstring>
#include <deque>

namespace host {

namespace {

using basic_elements::code;
using basic_elements::Type;

// What zerbin's NewtonFailure reports, as the user reads it.
std::wstring newtonFailureText(std::int32_t code) {
    // The default also serves code 0, which newtonSolve passes when the library has no
    // NewtonFailure.
    switch (code) {
    case 2:
        return L"a node has no path to ground";
    case 3:
        return L"voltage sources form a loop";
    case 4:
        return L"the circuit has no unique solution (a node held by nothing)";
    case 5:
        return L"an element could not be evaluated";
    case 6:
        return L"the solution is not finite";
    case 7:
        return L"the solver did not converge";
    default:
        return L"the solver failed";
    }
}

} // namespace

std::unique_ptr<Circuit> Circuit::build(Session& session, const Netlist& netlist,
                                        NetlistError& error) {
    // The constructor is private, so make_unique cannot be used here. The circuit keeps a
    // reference to the session, which must outlive it.
    std::unique_ptr<Circuit> circuit(new Circuit(session));
    // The chain stops at the first step that fails, so later steps run only on what earlier ones
    // completed. The calculation block is filled after all four have succeeded.
    if (!circuit->place(netlist, error) || !circuit->joinNodes(error) ||
        !circuit->checkSources(error) || !circuit->numberBranches(error)) {
        return nullptr;
    }
    circuit->fillBlock(netlist.temperature, netlist.tolerance);
    // Looked up once: the host calls them at every point of a sweep.
    circuit->newton_ = Session::find<NewtonFn>(session.math(), "Newton");
    // Either lookup may give null: newtonSolve then reports failure, and deviceCurrent returns 0.
    circuit->funcCompo_ = Session::find<FuncCompoFn>(session.math(), "FuncCompo");
    return circuit;
}

// A name that matches no source gives an empty list, and nothing is changed.
void Circuit::setSource(const std::wstring& name, double volts) {
    setSourceElements(sourceElements(name), volts);
}

std::vector<std::int32_t> Circuit::sourceElements(const std::wstring& name) const {
    std::vector<std::int32_t> elements;
    const std::wstring wanted = lower(name);
    for (const PlacedDevice& p : placed_) {
        if (p.device && p.device->kind == L'V' && lower(p.device->name) == wanted) {
            elements.push_back(p.sourceElement);
        }
    }
    return elements;
}

// Writes only the element's value; node voltages and currents keep describing the last solution
// until solve runs again. The indices are used unchecked and should come from sourceElements of
// this same circuit.
void Circuit::setSourceElements(const std::vector<std::int32_t>& elements, double volts) {
    for (std::int32_t e : elements) {
        elements_[e].RDonne[0] = volts;
    }
}

bool Circuit::solve() {
    // Cleared before any mode runs, so that a point which fails or makes no commits does not show
    // the previous point's messages.
    messages_.clear();
    switch (commit_) {
    case Commit::None:
        return newtonSolve();
    case Commit::Isothermal:
        // The commits run only on a converged solution, and either step can fail the point.
        return newtonSolve() && commitPoint();
    case Commit::ElectroThermal:
        break;
    }
    return settleTemperatures();
}

bool Circuit::newtonSolve() {
    if (newton_ == nullptr) {
        printErrorLine(L"host: zerbin.dll has no Newton");
        return false;
    }
    block_.Err = 0;
    solveClock_.start();
    // A failure may show in the return value or in Err, so both are tested, with Err zeroed
    // beforehand to drop an old code.
    bool failed = newton_(&block_) != 0 || block_.Err != 0;
    // Stopped before the failure lookup and the walk over the potentials, so the reported time
    // covers Newton alone.
    solveClock_.stop();
    if (failed) {
        auto why = Session::find<NewtonFailureFn>(session_.math(), "NewtonFailure");
        failure_ = newtonFailureText(why ? why() : 0);
        return false;
    }
    // Reached on success only; after a failure the potentials of the last solved point remain.
    computePotentials();
    return true;
}

// A spanning tree of the branches grown from the ground: each entry a branch
// and the node it reaches, in the order they are reached. A node is reached
// across as few branches other than sources as it can be, so that a node a
// source holds against the ground reads the source's value itself.
void Circuit::orderPotentials() {
    // Lists the branches touching each node. The extra place is for node 0, the ground, from which
    // the walk starts.
    std::vector<std::vector<std::int32_t>> around(static_cast<std::size_t>(nodeCount_) + 1);
    for (std::int32_t k = 0; k <= lastBranch_; ++k) {
        const TGest& g = gest_[branchElement_[k]];
        around[g.Sommet[0]].push_back(k);
        around[g.Sommet[1]].push_back(k);
    }
    auto isSource = [&](std::int32_t k) {
        const RComposant& r = elements_[branchElement_[k]];
        return r.RComposant == kBasicElementKind && r.RNumCompo == code(Type::source);
    };
    treeOrder_.clear();
    std::vector<bool> known(around.size(), false);
    // A queue open at both ends. Sources go to the front and other branches to the back, so a
    // source costs nothing and another branch costs one. Say a resistor and source V1 leave the
    // ground for A and B, and V2 joins B to A: B is taken first, then A through V2, ahead of the
    // resistor.
    std::deque<std::pair<int, std::int32_t>> pending{{0, -1}}; // node, the branch reaching it
    while (!pending.empty()) {
        auto [n, reaching] = pending.front();
        pending.pop_front();
        // A node can be queued more than once before it is reached. The first entry taken has the
        // cheapest path; later ones are dropped, which also keeps loops out of the tree.
        if (known[static_cast<std::size_t>(n)]) {
            continue;
        }
        known[static_cast<std::size_t>(n)] = true;
        // The ground's own entry carries -1 and adds no branch to the tree.
        if (reaching >= 0) {
            treeOrder_.push_back({reaching, n});
        }
        for (std::int32_t k : around[static_cast<std::size_t>(n)]) {
            const TGest& g = gest_[branchElement_[k]];
            int other = g.Sommet[0] == n ? g.Sommet[1] : g.Sommet[0];
            if (!known[static_cast<std::size_t>(other)]) {
                if (isSource(k)) {
                    pending.push_front({other, k});
                } else {
                    pending.push_back({other, k});
                }
            }
        }
    }
}

void Circuit::computePotentials() {
    // Branch voltages are potential differences: walk out from ground.
    potential_.assign(static_cast<std::size_t>(nodeCount_) + 1, 0.0);
    // The tree order puts the near end of a branch before its far end, so the potential read here
    // is already known. Reordering treeOrder_ would read zeros.
    for (auto [k, node] : treeOrder_) {
        const TGest& g = gest_[branchElement_[k]];
        double v = static_cast<double>(branchVoltages_[k].load());
        // A branch voltage is the potential of Sommet[0] less that of Sommet[1]. With 5 V at the
        // first and 2 V across, the second is at 3 V; walking the other way, 3 plus 2 gives 5.
        if (node == g.Sommet[1]) {
            potential_[static_cast<std::size_t>(node)] = potential_[g.Sommet[0]] - v;
        } else {
            potential_[static_cast<std::size_t>(node)] = potential_[g.Sommet[1]] + v;
        }
    }
}

// An unknown name reads as 0, which a caller cannot tell from a node really at 0 V.
double Circuit::nodeVoltage(const std::wstring& node) const {
    auto it = netNode_.find(lower(node));
    return it == netNode_.end() ? 0 : nodeVoltage(static_cast<std::size_t>(it->second));
}

double Circuit::nodeVoltage(std::size_t netIndex) const {
    // An index past the end, or a name with no circuit node, also reads as 0.
    if (netIndex >= nodeOfNet_.size() || nodeOfNet_[netIndex] < 0) {
        return 0;
    }
    return potential_[static_cast<std::size_t>(nodeOfNet_[netIndex])];
}

// The first device with that name is used, in any case; an unknown name gives 0.
double Circuit::deviceCurrent(const std::wstring& name) {
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        if (placed_[k].device && lower(placed_[k].device->name) == lower(name)) {
            return deviceCurrent(k);
        }
    }
    return 0;
}

double Circuit::deviceCurrent(std::size_t deviceIndex) {
    // Unlike nodeVoltage, an index out of range throws here, through at().
    const PlacedDevice& p = placed_.at(deviceIndex);
    if (p.device == nullptr || p.currentBranch < 0 || funcCompo_ == nullptr) {
        return 0;
    }
    Extended iq{};
    std::int16_t ok = 0;
    wchar_t messages[1] = {L'\0'};
    // The branch's own evaluator gives its current (operation 2).
    if (funcCompo_(block_, 2, branchElement_[p.currentBranch], currents_.ref(), &iq,
                   p.currentBranch, 1, messages, 1, &ok) != 0) {
        return 0;
    }
    // The evaluator leaves its result in currents_ at this branch. The sign turns it to the
    // direction the caller expects: with -1, a branch current of -2 mA reads as 2 mA into the
    // drain.
    return p.currentSign * static_cast<double>(currents_[p.currentBranch].load());
}

// Only the low 32 bits of RPtr are taken as the address. The caller gets a view of the block and
// must not free it.
const double* Circuit::parameterBlock(const PlacedDevice& p) const {
    return reinterpret_cast<const double*>(
        static_cast<std::uintptr_t>(components_[p.component].RPtr & 0xFFFFFFFFu));
}

std::vector<Circuit::OperatingPoint> Circuit::operatingPoint(const PlacedDevice& p) const {
    std::vector<OperatingPoint> list;
    auto calOpera = Session::find<CalOperaFn>(session_.plugin(), "CalOpera");
    // A plugin without CalOpera gives an empty list, as does a device with no elements of
    // kTarvexKind.
    if (calOpera == nullptr) {
        return list;
    }
    for (std::int32_t e = p.firstElement; e <= p.lastElement; ++e) {
        if (elements_[e].RComposant != kTarvexKind) {
            continue;
        }
        // Zeroed for each element, so no value carries over from the one before.
        std::uint8_t record[128] = {};
        calOpera(components_.ref(), elements_.ref(), branchVoltages_.ref(), 0, session_.language(),
                 0, e, 0, record, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, temperatures_.ref());
        double r = 0, c = 0;
        // The two results are the first two doubles of the record. Copying the bytes avoids
        // reading a byte array through a double pointer, which could break alignment and aliasing
        // rules.
        std::memcpy(&r, record, 8);
        std::memcpy(&c, record + 8, 8);
        list.push_back({e, r, c});
    }
    return list;
}

} // namespace host
