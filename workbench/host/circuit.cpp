#include "circuit.h"
#include "basic_elements.h"
#include "export_signatures.h"

#include "console.h"
#include "disjoint_sets.h"
#include "lower_case.h"
#include "mos/model_slots.h"
#include "plugin_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <queue>

namespace host {

namespace {

namespace slot = tarvex::device::slot;

// The M card's node (drain, gate, source, bulk) a transistor's pin stands
// for: N channel pins drain, gate, source, bulk; P channel source, gate,
// drain, bulk.
int transistorNodeOfPin(double channel, int pin) {
    static const int kN[] = {0, 1, 2, 3}, kP[] = {2, 1, 0, 3};
    return (channel == tarvex::device::kNChannel ? kN : kP)[pin & 3];
}

constexpr int kDrainNode = 0;
using basic_elements::code;
using basic_elements::Type;

// Room in the element array for one component's elements.
constexpr int kElementsPerComponent = 16;
// Largest incidence matrix (branches x nodes) the host lays out densely.
constexpr std::int64_t kLargestIncidence = 1 << 16;

// What zerbin's NewtonFailure reports, as the user reads it.
std::wstring newtonFailureText(std::int32_t code) {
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
    std::unique_ptr<Circuit> circuit(new Circuit(session));
    if (!circuit->place(netlist, error) || !circuit->joinNodes(error) ||
        !circuit->checkSources(error) || !circuit->numberBranches(error)) {
        return nullptr;
    }
    circuit->fillBlock(netlist.temperature, netlist.tolerance);
    // Looked up once: the host calls them at every point of a sweep.
    circuit->newton_ = Session::find<NewtonFn>(session.math(), "Newton");
    circuit->funcCompo_ = Session::find<FuncCompoFn>(session.math(), "FuncCompo");
    return circuit;
}

bool Circuit::place(const Netlist& netlist, NetlistError& error) {
    if (session_.basics() == nullptr) {
        error = {0, L"qx41.dll is missing: no sources, resistors or ground"};
        return false;
    }
    std::int32_t count = static_cast<std::int32_t>(netlist.devices.size()) + 1;
    components_.resize(count);
    elements_.resize(count * kElementsPerComponent);
    for (const Device& d : netlist.devices) {
        PlacedDevice p;
        p.device = &d;
        p.component = static_cast<std::int32_t>(placed_.size());
        placed_.push_back(p);
    }
    for (PlacedDevice& p : placed_) {
        if (!placeDevice(p, error) || !expand(p, error)) {
            return false;
        }
    }
    // The ground closes the array: one qx41 component of type 0.
    PlacedDevice ground;
    ground.component = count - 1;
    groundComponent_ = ground.component;
    if (!placeDevice(ground, error) || !expand(ground, error)) {
        return false;
    }
    placed_.push_back(ground);
    return true;
}

bool Circuit::placeDevice(PlacedDevice& p, NetlistError& error) {
    const Device* d = p.device;
    int line = d ? d->line : 0;
    AComposant& c = components_[p.component];
    c.RangCompo = static_cast<std::uint16_t>(p.component);
    HMODULE library = session_.basics();
    double* block = nullptr;
    if (d == nullptr || d->kind != L'M') {
        c.RComposant = kQx41Kind;
        c.RNumCompo = d == nullptr ? 0 : d->kind == L'R' ? 2 : 8;
    } else {
        library = session_.plugin();
        std::int32_t record = modelRecord(session_, d->model);
        if (record == 0) {
            error = {line, d->name + L": unknown model " + d->model};
            return false;
        }
        c.RComposant = kTarvexKind;
        c.RNumCompo = static_cast<std::uint16_t>(record - 1);
        enterData(session_, c, d->data);
        blocks_.push_back(std::make_unique<double[]>(parameterSlots(session_)));
        block = blocks_.back().get();
        c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
    }
    auto make = Session::find<MakeCompoFn>(library, "MakeCompo");
    if (make == nullptr ||
        !make(session_.window().handle(), static_cast<std::uint32_t>(p.component),
              components_.ref(), session_.libraryTable(), session_.settings(), block,
              session_.language())) {
        error = {line, (d ? d->name : std::wstring(L"ground")) + L": the component was refused"};
        return false;
    }
    if (block != nullptr) {
        c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
        p.channel = block[slot::Channel];
        if (block[slot::BulkTied] != 0 && d->nodes.size() == 4) {
            error = {line, d->name + L": model " + d->model +
                               L" has its bulk tied to the source; give three nodes"};
            return false;
        }
    }
    return true;
}

bool Circuit::expand(PlacedDevice& p, NetlistError& error) {
    const Device* d = p.device;
    HMODULE library = d != nullptr && d->kind == L'M' ? session_.plugin() : session_.basics();
    auto init = Session::find<InitParCompoFn>(library, "InitParCompo");
    // Element positions and numbers are 16-bit in the expansion's records.
    if (lastElement_ + kElementsPerComponent > static_cast<std::int32_t>(UINT16_MAX)) {
        error = {d ? d->line : 0, L"the circuit has more elements than the element records can "
                                  L"number (" +
                                      std::to_wstring(UINT16_MAX) + L")"};
        return false;
    }
    std::uint16_t cursor = static_cast<std::uint16_t>(lastElement_ + 1);
    std::uint16_t rang = static_cast<std::uint16_t>(lastElement_ + 1);
    if (lastElement_ >= 0) {
        rang = elements_[lastElement_].RangCompo;
    }
    if (init == nullptr ||
        !init(session_.window().handle(), static_cast<std::uint32_t>(p.component), &cursor,
              components_.ref(), elements_.ref(), session_.libraryTable(), &rang,
              session_.settings(), session_.language(), nullptr, 0)) {
        error = {d ? d->line : 0,
                 (d ? d->name : std::wstring(L"ground")) + L": the expansion was refused"};
        return false;
    }
    p.firstElement = lastElement_ + 1;
    p.lastElement = cursor;
    lastElement_ = cursor;
    for (std::int32_t e = p.firstElement; d != nullptr && e <= p.lastElement; ++e) {
        RComposant& r = elements_[e];
        if (d->kind == L'R' && r.RNumCompo == code(Type::resistor)) {
            r.RDonne[0] = d->value;
        } else if (d->kind == L'V' && r.RNumCompo == code(Type::source)) {
            r.RDonne[0] = d->value;
            p.sourceElement = e;
        } else if (d->kind == L'V' && r.RNumCompo == code(Type::resistor)) {
            p.seriesElement = e; // a SPICE source is ideal: this one becomes a wire
        }
    }
    return true;
}

std::int32_t Circuit::elementByNumber(std::uint32_t kind, std::uint16_t number) const {
    auto it = elementOf_.find((static_cast<std::uint64_t>(kind) << 16) | number);
    return it == elementOf_.end() ? -1 : it->second;
}

// Elements by kind and number, the first of each: a link names its element so.
void Circuit::indexElements() {
    elementOf_.clear();
    elementOf_.reserve(static_cast<std::size_t>(lastElement_) + 1);
    for (std::int32_t e = 0; e <= lastElement_; ++e) {
        elementOf_.emplace((static_cast<std::uint64_t>(elements_[e].RComposant) << 16) |
                               elements_[e].RangCompo,
                           e);
    }
}

// The element of a transistor that carries its drain current, as its
// records tell: the one with a terminal on the drain pin. Its current runs
// from terminal 0 to terminal 1, so `sign` is 1 when that terminal is
// terminal 0 (the current flows in through the pin) and -1 otherwise.
std::int32_t Circuit::drainElement(const PlacedDevice& p, int& sign) const {
    for (std::int32_t e = p.firstElement; e <= p.lastElement; ++e) {
        for (int t = 0; t < 2; ++t) {
            std::int16_t pin = elements_[e].RABorn[t];
            if (pin >= 0 && transistorNodeOfPin(p.channel, pin) == kDrainNode) {
                sign = t == 0 ? 1 : -1;
                return e;
            }
        }
    }
    return -1;
}

// The netlist node a component pin stands for, as an index into nodeNames_,
// or -1 for the ground component's pin (which is ground).
std::int32_t Circuit::pinNode(const PlacedDevice& p, int pin) const {
    const Device* d = p.device;
    if (d == nullptr) {
        return -1;
    }
    int at = pin;
    if (d->kind == L'M') {
        at = transistorNodeOfPin(p.channel, pin);
        if (at == 3 && d->nodes.size() == 3) {
            at = 2; // no bulk node given: the bulk goes to the source
        }
    }
    if (at < 0 || at >= static_cast<int>(d->nodes.size())) {
        return -2;
    }
    return netNode_.at(lower(d->nodes[at]));
}

bool Circuit::joinNodes(NetlistError& error) {
    nameNetlistNodes();
    indexElements();
    DisjointSets joiner(netSlot(static_cast<std::int32_t>(nodeNames_.size())));
    if (!joinTerminals(joiner, error) || !numberNodes(joiner, error)) {
        return false;
    }
    linkRings();
    return true;
}

// Netlist nodes get indices; ground is index 0.
void Circuit::nameNetlistNodes() {
    nodeNames_ = {L"0"};
    netNode_[L"0"] = 0;
    netNode_[L"gnd"] = 0;
    for (const PlacedDevice& p : placed_) {
        for (std::size_t k = 0; p.device && k < p.device->nodes.size(); ++k) {
            std::wstring key = lower(p.device->nodes[k]);
            if (!netNode_.count(key)) {
                netNode_[key] = static_cast<int>(nodeNames_.size());
                nodeNames_.push_back(p.device->nodes[k]);
            }
        }
    }
}

// The slot of netlist node `net` among the element terminals' (two per element).
std::size_t Circuit::netSlot(std::int32_t net) const {
    return 2 * static_cast<std::size_t>(lastElement_ + 1) + static_cast<std::size_t>(net);
}

// Each terminal joined to its pin's netlist node or to the terminal its
// link names.
bool Circuit::joinTerminals(DisjointSets& joiner, NetlistError& error) const {
    for (const PlacedDevice& p : placed_) {
        for (std::int32_t e = p.firstElement; e <= p.lastElement; ++e) {
            const RComposant& r = elements_[e];
            for (int t = 0; t < 2; ++t) {
                std::size_t here = 2 * static_cast<std::size_t>(e) + t;
                if (r.RABorn[t] >= 0) {
                    std::int32_t net = pinNode(p, r.RABorn[t]);
                    if (net == -2) {
                        error = {p.device->line, p.device->name + L": a pin without a node"};
                        return false;
                    }
                    joiner.join(here, netSlot(net < 0 ? 0 : net));
                    continue;
                }
                const TerminalRecord& link = r.RBorne[t];
                std::int32_t other = elementByNumber(link.kind, link.number);
                if (other >= 0 && link.terminal < 2) {
                    joiner.join(here, 2 * static_cast<std::size_t>(other) + link.terminal);
                }
            }
            if (e == p.seriesElement) {
                joiner.join(2 * static_cast<std::size_t>(e), 2 * static_cast<std::size_t>(e) + 1);
            }
        }
    }
    return true;
}

// Circuit node numbers from the joined terminals, and every netlist node's.
bool Circuit::numberNodes(DisjointSets& joiner, NetlistError& error) {
    // Circuit node numbers: ground 0, then in order of first appearance.
    std::map<std::size_t, int> number;
    number[joiner.find(netSlot(0))] = 0;
    gest_.resize(lastElement_ + 1);
    for (std::int32_t e = 0; e <= lastElement_; ++e) {
        gest_[e].Circuit = 1;
        for (int t = 0; t < 2; ++t) {
            std::size_t root = joiner.find(2 * static_cast<std::size_t>(e) + t);
            auto [it, added] = number.emplace(root, static_cast<int>(number.size()));
            gest_[e].Sommet[t] = static_cast<std::uint16_t>(it->second);
        }
    }
    nodeCount_ = static_cast<int>(number.size()) - 1;
    nodeOfNet_.assign(nodeNames_.size(), 0);
    for (std::size_t k = 0; k < nodeNames_.size(); ++k) {
        auto it = number.find(joiner.find(netSlot(static_cast<std::int32_t>(k))));
        nodeOfNet_[k] = it == number.end() ? -1 : it->second;
    }
    for (std::size_t k = 1; k < nodeNames_.size(); ++k) {
        if (nodeOfNet_[k] < 0) {
            error = {0, L"node " + nodeNames_[k] + L" is connected to nothing"};
            return false;
        }
    }
    return true;
}

void Circuit::linkRings() {
    // The links of every node form one ring, so that the records are whole.
    std::vector<std::vector<std::pair<std::int32_t, int>>> rings(
        static_cast<std::size_t>(nodeCount_) + 1);
    for (std::int32_t e = 0; e <= lastElement_; ++e) {
        for (int t = 0; t < 2; ++t) {
            rings[gest_[e].Sommet[t]].push_back({e, t});
        }
    }
    for (const auto& ring : rings) {
        for (std::size_t k = 0; k < ring.size(); ++k) {
            auto [e, t] = ring[k];
            auto [ne, nt] = ring[(k + 1) % ring.size()];
            TerminalRecord& link = elements_[e].RBorne[t];
            link.kind = elements_[ne].RComposant;
            link.number = elements_[ne].RangCompo;
            link.terminal = static_cast<std::uint8_t>(nt);
        }
    }
}

std::wstring Circuit::nameOfNode(int node) const {
    for (std::size_t k = 0; k < nodeOfNet_.size(); ++k) {
        if (nodeOfNet_[k] == node) {
            return nodeNames_[k];
        }
    }
    return L"?";
}

// Ideal sources: one whose ends share a node, or one that closes a loop of
// sources, leaves the circuit without a unique solution.
bool Circuit::checkSources(NetlistError& error) {
    struct Held {
        int other;
        const Device* source;
    };
    std::map<int, std::vector<Held>> around; // the sources accepted so far
    auto path = [&](int from, int to) {
        // The sources from `from` to `to` through those accepted (a tree).
        std::map<int, std::pair<int, const Device*>> cameFrom{{from, {from, nullptr}}};
        std::vector<int> pending{from};
        while (!pending.empty()) {
            int n = pending.back();
            pending.pop_back();
            for (const Held& h : around[n]) {
                if (cameFrom.emplace(h.other, std::make_pair(n, h.source)).second) {
                    pending.push_back(h.other);
                }
            }
        }
        std::wstring names;
        for (int n = to; n != from && cameFrom.count(n); n = cameFrom[n].first) {
            names += (names.empty() ? L"" : L", ") + cameFrom[n].second->name;
        }
        return names;
    };
    DisjointSets joined(static_cast<std::size_t>(nodeCount_) + 1);
    for (const PlacedDevice& p : placed_) {
        if (p.device == nullptr || p.device->kind != L'V') {
            continue;
        }
        const Device& d = *p.device;
        int a = gest_[p.sourceElement].Sommet[0], b = gest_[p.sourceElement].Sommet[1];
        if (a == b) {
            error = {d.line, d.name + L" is shorted: both its ends are on node " + nameOfNode(a)};
            return false;
        }
        if (joined.find(static_cast<std::size_t>(a)) == joined.find(static_cast<std::size_t>(b))) {
            error = {d.line, d.name + L" closes a loop of voltage sources with " + path(a, b)};
            return false;
        }
        joined.join(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        around[a].push_back({b, &d});
        around[b].push_back({a, &d});
    }
    return true;
}

bool Circuit::numberBranches(NetlistError& error) {
    if (!indexBranches(error) || !reachesGround(error) || !findEvaluators(error)) {
        return false;
    }
    findMeasuredBranches();
    return true;
}

// Every element whose terminals lie on two nodes is a branch, numbered in
// its Indice.
bool Circuit::indexBranches(NetlistError& error) {
    lastBranch_ = -1;
    branchElement_.clear();
    for (std::int32_t e = 0; e <= lastElement_; ++e) {
        RComposant& r = elements_[e];
        bool ground = r.RComposant == kBasicElementKind && r.RNumCompo == code(Type::ground);
        bool branch = !ground && gest_[e].Sommet[0] != gest_[e].Sommet[1];
        if (branch && lastBranch_ + 1 > INT16_MAX) {
            error = {0, L"the circuit has more than " + std::to_wstring(INT16_MAX + 1) +
                            L" branches, the most that the element records can number"};
            return false;
        }
        gest_[e].ZeroPot = branch ? 0 : 1;
        r.Indice = static_cast<std::int16_t>(branch ? ++lastBranch_ : -1);
        if (branch) {
            branchElement_.push_back(e);
        }
    }
    if (lastBranch_ < 0) {
        error = {0, L"the circuit has nothing to compute"};
        return false;
    }
    return true;
}

// Every node must reach ground through branches.
bool Circuit::reachesGround(NetlistError& error) const {
    std::vector<std::vector<int>> adjacent(static_cast<std::size_t>(nodeCount_) + 1);
    for (std::int32_t e : branchElement_) {
        adjacent[gest_[e].Sommet[0]].push_back(gest_[e].Sommet[1]);
        adjacent[gest_[e].Sommet[1]].push_back(gest_[e].Sommet[0]);
    }
    std::vector<bool> reached(adjacent.size(), false);
    std::queue<int> pending;
    pending.push(0);
    reached[0] = true;
    while (!pending.empty()) {
        int n = pending.front();
        pending.pop();
        for (int m : adjacent[n]) {
            if (!reached[m]) {
                reached[m] = true;
                pending.push(m);
            }
        }
    }
    for (std::size_t k = 1; k < nodeNames_.size(); ++k) {
        if (!reached[nodeOfNet_[k]]) {
            int line = 0;
            for (const PlacedDevice& p : placed_) {
                for (std::size_t n = 0; p.device && n < p.device->nodes.size(); ++n) {
                    if (line == 0 && lower(p.device->nodes[n]) == lower(nodeNames_[k])) {
                        line = p.device->line;
                    }
                }
            }
            error = {line, L"node " + nodeNames_[k] + L" is floating: no path to ground"};
            return false;
        }
    }
    return true;
}

// Each branch is evaluated by the library whose kind code its element has.
bool Circuit::findEvaluators(NetlistError& error) {
    evaluators_.resize(lastBranch_ + 1);
    auto table = HostArray<TabLibDll>::fromRef(session_.libraryTable());
    for (std::int32_t k = 0; k <= lastBranch_; ++k) {
        std::uint32_t kind = elements_[branchElement_[k]].RComposant;
        for (std::int32_t t = 0; t < table.count() && table.at(t)->Handle != 0; ++t) {
            if (table.at(t)->Composant == kind) {
                auto module =
                    reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(table.at(t)->Handle));
                evaluators_[k] = Session::find<TCalCompo>(module, "CalCompo");
                break;
            }
        }
        if (evaluators_[k] == nullptr) {
            error = {0, L"no library evaluates the elements of kind " + std::to_wstring(kind)};
            return false;
        }
    }
    return true;
}

// The branch whose current a device reports: a source's own, a
// transistor's drain element's.
void Circuit::findMeasuredBranches() {
    for (PlacedDevice& p : placed_) {
        if (p.device == nullptr) {
            continue;
        }
        std::int32_t e = p.device->kind == L'V' ? p.sourceElement : -1;
        p.currentSign = 1;
        if (p.device->kind == L'M') {
            e = drainElement(p, p.currentSign);
        }
        p.currentBranch = e >= 0 ? elements_[e].Indice : -1;
    }
}

void Circuit::fillBlock(double temperature, std::optional<double> tolerance) {
    std::int32_t branches = lastBranch_ + 1;
    branchVoltages_.resize(branches);
    previous_.resize(branches);
    currents_.resize(branches);
    ambient_ = temperature;
    temperatures_.resize(static_cast<std::int32_t>(placed_.size()) + 1);
    for (std::int32_t k = 0; k < temperatures_.size(); ++k) {
        temperatures_[k].store(temperature);
    }
    // The incidence matrix, dense as the block lays it out, for a circuit of
    // the tracer's size; no evaluator reads it, and for a large circuit its
    // branches x nodes entries would not fit: that one gets an empty matrix.
    incidenceRows_.clear();
    incidence_.resize(0);
    if (static_cast<std::int64_t>(branches) * (nodeCount_ + 1) <= kLargestIncidence) {
        incidenceRows_.assign(static_cast<std::size_t>(branches), {});
        incidence_.resize(branches);
        for (std::int32_t k = 0; k < branches; ++k) {
            incidenceRows_[k].resize(nodeCount_ + 1);
            incidenceRows_[k][gest_[branchElement_[k]].Sommet[0]].store(-1);
            incidenceRows_[k][gest_[branchElement_[k]].Sommet[1]].store(1);
            incidence_[k] = incidenceRows_[k].data();
        }
    }
    orderPotentials();
    block_ = TBlockPar{};
    block_.Ni = 1;
    block_.j = lastBranch_;
    block_.l = nodeCount_;
    block_.JNbrComposant = static_cast<std::uint16_t>(lastElement_);
    block_.T.store(1e40L); // capacitance currents vanish: a DC solution
    block_.VPci.store(tolerance.value_or((*session_.settings())[5]));
    block_.Dxt.store(0);
    block_.VTa.store(temperature);
    block_.NumLg = session_.language();
    block_.Pa = components_.ref();
    block_.PR = elements_.ref();
    block_.A = incidence_.ref();
    block_.Par = previous_.data();
    block_.Par2 = temperatures_.data();
    block_.Vm = branchVoltages_.data();
    block_.PD = session_.libraryTable();
    block_.Parms = session_.settings();
    block_.TAdr = evaluators_.data();
    block_.Gest = gest_.data();
}

void Circuit::setSource(const std::wstring& name, double volts) {
    for (const PlacedDevice& p : placed_) {
        if (p.device && p.device->kind == L'V' && lower(p.device->name) == lower(name)) {
            elements_[p.sourceElement].RDonne[0] = volts;
        }
    }
}

bool Circuit::solve() {
    messages_.clear();
    switch (commit_) {
    case Commit::None:
        return newtonSolve();
    case Commit::Isothermal:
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
    bool failed = newton_(&block_) != 0 || block_.Err != 0;
    solveClock_.stop();
    if (failed) {
        auto why = Session::find<NewtonFailureFn>(session_.math(), "NewtonFailure");
        failure_ = newtonFailureText(why ? why() : 0);
        return false;
    }
    computePotentials();
    return true;
}

// A spanning tree of the branches grown from the ground: each entry a branch
// and the node it reaches, in the order they are reached. A node is reached
// across as few branches other than sources as it can be, so that a node a
// source holds against the ground reads the source's value itself.
void Circuit::orderPotentials() {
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
    std::deque<std::pair<int, std::int32_t>> pending{{0, -1}}; // node, the branch reaching it
    while (!pending.empty()) {
        auto [n, reaching] = pending.front();
        pending.pop_front();
        if (known[static_cast<std::size_t>(n)]) {
            continue;
        }
        known[static_cast<std::size_t>(n)] = true;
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
    for (auto [k, node] : treeOrder_) {
        const TGest& g = gest_[branchElement_[k]];
        double v = static_cast<double>(branchVoltages_[k].load());
        if (node == g.Sommet[1]) {
            potential_[static_cast<std::size_t>(node)] = potential_[g.Sommet[0]] - v;
        } else {
            potential_[static_cast<std::size_t>(node)] = potential_[g.Sommet[1]] + v;
        }
    }
}

double Circuit::nodeVoltage(const std::wstring& node) const {
    auto it = netNode_.find(lower(node));
    return it == netNode_.end() ? 0 : nodeVoltage(static_cast<std::size_t>(it->second));
}

double Circuit::nodeVoltage(std::size_t netIndex) const {
    if (netIndex >= nodeOfNet_.size() || nodeOfNet_[netIndex] < 0) {
        return 0;
    }
    return potential_[static_cast<std::size_t>(nodeOfNet_[netIndex])];
}

double Circuit::deviceCurrent(const std::wstring& name) {
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        if (placed_[k].device && lower(placed_[k].device->name) == lower(name)) {
            return deviceCurrent(k);
        }
    }
    return 0;
}

double Circuit::deviceCurrent(std::size_t deviceIndex) {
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
    return p.currentSign * static_cast<double>(currents_[p.currentBranch].load());
}

const double* Circuit::parameterBlock(const PlacedDevice& p) const {
    return reinterpret_cast<const double*>(
        static_cast<std::uintptr_t>(components_[p.component].RPtr & 0xFFFFFFFFu));
}

std::vector<Circuit::OperatingPoint> Circuit::operatingPoint(const PlacedDevice& p) const {
    std::vector<OperatingPoint> list;
    auto calOpera = Session::find<CalOperaFn>(session_.plugin(), "CalOpera");
    if (calOpera == nullptr) {
        return list;
    }
    for (std::int32_t e = p.firstElement; e <= p.lastElement; ++e) {
        if (elements_[e].RComposant != kTarvexKind) {
            continue;
        }
        std::uint8_t record[128] = {};
        calOpera(components_.ref(), elements_.ref(), branchVoltages_.ref(), 0, session_.language(),
                 0, e, 0, record, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, temperatures_.ref());
        double r = 0, c = 0;
        std::memcpy(&r, record, 8);
        std::memcpy(&c, record + 8, 8);
        list.push_back({e, r, c});
    }
    return list;
}

} // namespace host
