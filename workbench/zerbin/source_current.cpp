#include "source_current.h"

#include "circuit.h"

#include <vector>

namespace zerbin {

namespace {
constexpr std::uint16_t kSourceType = 8;
} // namespace

bool isSourceElement(const RComposant& r) {
    return r.RComposant == kBasicElementKind && r.RNumCompo == kSourceType;
}

bool sourceCurrent(TBlockPar& block, std::int32_t branch, long double& current) {
    Topology t;
    if (readTopology(block, t) != Failure::None || branch < 0 ||
        branch >= static_cast<std::int32_t>(t.branches.size()) || !t.branches[branch].source) {
        return false;
    }
    const std::size_t nodes = static_cast<std::size_t>(t.circuitNodes) + 1;
    // The source's side: the nodes that its terminal 0 reaches through other
    // sources; the other side when that one holds the ground.
    std::vector<std::vector<std::int32_t>> around(nodes);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (b.source && k != branch) {
            around[b.fromNode].push_back(b.toNode);
            around[b.toNode].push_back(b.fromNode);
        }
    }
    auto sideOf = [&](std::int32_t start, std::vector<char>& side) {
        side.assign(nodes, 0);
        std::vector<std::int32_t> pending{start};
        side[start] = 1;
        while (!pending.empty()) {
            std::int32_t n = pending.back();
            pending.pop_back();
            for (std::int32_t m : around[n]) {
                if (!side[m]) {
                    side[m] = 1;
                    pending.push_back(m);
                }
            }
        }
    };
    const Branch& s = t.branches[branch];
    std::vector<char> side;
    sideOf(s.fromNode, side);
    long double outward = 1; // the source's current leaves the side it starts on
    if (side[0]) {
        sideOf(s.toNode, side);
        outward = -1;
    }
    OwnedHostArray<Extended> currents(static_cast<std::int32_t>(t.branches.size()));
    OwnedHostArray<Extended> voltages(static_cast<std::int32_t>(t.branches.size()));
    Evaluator evaluator(block, currents, voltages);
    // Kirchhoff's law for the side: the source's outflow and the others' add to 0.
    long double others = 0;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (b.source || side[b.fromNode] == side[b.toNode]) {
            continue; // inside the side or outside it: no part of its sum
        }
        Real i = 0;
        if (!evaluator.current(b, k, i)) {
            return false;
        }
        others += side[b.fromNode] ? i : -i;
    }
    current = -others * outward;
    return true;
}

} // namespace zerbin
