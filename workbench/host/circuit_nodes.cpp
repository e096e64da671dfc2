// The netlist's nodes on the circuit: each pin the netlist node it stands
// for, the terminals joined into circuit nodes by the layout's steps, and
// the ideal sources checked against the nodes they join.
#include "circuit.h"

#include "disjoint_sets.h"
#include "layout/circuit_layout.h"
#include "lower_case.h"
#include "mos/model_slots.h"

#include <cstdint>
#include <map>

namespace host {

namespace {

// The M card's node (drain, gate, source, bulk) a transistor's pin stands
// for: N channel pins drain, gate, source, bulk; P channel source, gate,
// drain, bulk.
int transistorNodeOfPin(double channel, int pin) {
    static const int kN[] = {0, 1, 2, 3}, kP[] = {2, 1, 0, 3};
    return (channel == tarvex::device::kNChannel ? kN : kP)[pin & 3];
}

constexpr int kDrainNode = 0;

} // namespace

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

// Terminals joined into nodes: a pin to the netlist node it stands for (the
// ground component's to the ground), an inner terminal by its link, a
// source's series resistance made a wire.
bool Circuit::joinNodes(NetlistError& error) {
    nameNetlistNodes();
    const std::int32_t count = lastElement_ + 1;
    std::vector<const PlacedDevice*> owner(static_cast<std::size_t>(count));
    for (const PlacedDevice& p : placed_) {
        for (std::int32_t e = p.firstElement; e <= p.lastElement; ++e) {
            owner[static_cast<std::size_t>(e)] = &p;
        }
    }
    layout::Terminals terminals(elements_.data(), count, nodeNames_.size());
    auto netOfPin = [&](std::int32_t e, std::int16_t pin) {
        const std::int32_t net = pinNode(*owner[static_cast<std::size_t>(e)], pin);
        return net == -2 ? -1 : net < 0 ? 0 : net;
    };
    std::int32_t failed = -1;
    if (!terminals.join(netOfPin, failed)) {
        const Device& d = *owner[static_cast<std::size_t>(failed)]->device;
        error = {d.line, d.name + L": a pin without a node"};
        return false;
    }
    for (const PlacedDevice& p : placed_) {
        if (p.seriesElement >= 0) {
            terminals.shorten(p.seriesElement);
        }
    }
    gest_.resize(count);
    nodeCount_ = terminals.number(gest_.data(), 1, nodeOfNet_);
    for (std::size_t k = 1; k < nodeNames_.size(); ++k) {
        if (nodeOfNet_[k] < 0) {
            error = {0, L"node " + nodeNames_[k] + L" is connected to nothing"};
            return false;
        }
    }
    layout::linkRings(elements_.data(), gest_.data(), count, nodeCount_);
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

} // namespace host
