// Joining the elements' terminals into circuit nodes: each terminal to its
// pin's netlist node or to the terminal its link names, nodes numbered from
// the ground, every node's links closed into a ring; and the ideal sources
// checked against the nodes they join.
#include "basic_elements.h"
#include "circuit.h"

#include "disjoint_sets.h"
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

} // namespace host
