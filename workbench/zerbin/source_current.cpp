#include "source_current.h"

#include "circuit.h"
#include "solver_state.h"

#include <mutex>

#include <vector>

namespace zerbin {

namespace {
constexpr std::uint16_t kSourceType = 8;
} // namespace

bool isSourceElement(const RComposant& r) {
    return r.RComposant == kBasicElementKind && r.RNumCompo == kSourceType;
}

namespace {

// The nodes that `start` reaches through sources other than `except`.
void sideOf(const Topology& t, std::int32_t except, std::int32_t start, std::vector<char>& side) {
    side.assign(static_cast<std::size_t>(t.circuitNodes) + 1, 0);
    side[static_cast<std::size_t>(start)] = 1;
    // Sources are few: sweep them until no node is added.
    for (bool added = true; added;) {
        added = false;
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
            const Branch& b = t.branches[k];
            if (b.source && k != except && side[b.fromNode] != side[b.toNode]) {
                side[b.fromNode] = side[b.toNode] = 1;
                added = true;
            }
        }
    }
}

// The sum for source branch s, worked out at its first current.
const SourceSum& sumOf(Topology& t, std::int32_t s) {
    std::int32_t& entry = t.sourceSumOf[static_cast<std::size_t>(s)];
    if (entry >= 0) {
        return t.sourceSums[static_cast<std::size_t>(entry)];
    }
    const Branch& source = t.branches[s];
    SourceSum sum;
    std::vector<char> side;
    sideOf(t, s, source.fromNode, side);
    if (side[0]) {
        sideOf(t, s, source.toNode, side);
        sum.outward = -1;
    }
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (!b.source && side[b.fromNode] != side[b.toNode]) {
            sum.branches.push_back(k); // between the side and the rest
            sum.leaves.push_back(side[b.fromNode]);
        }
    }
    entry = static_cast<std::int32_t>(t.sourceSums.size());
    t.sourceSums.push_back(std::move(sum));
    return t.sourceSums.back();
}

bool currentOf(TBlockPar& block, Topology& t, std::int32_t branch,
               const OwnedHostArray<Extended>& currents, const OwnedHostArray<Extended>& voltages,
               long double& current) {
    if (branch < 0 || branch >= static_cast<std::int32_t>(t.branches.size()) ||
        !t.branches[branch].source) {
        return false;
    }
    const SourceSum& sum = sumOf(t, branch);
    Evaluator evaluator(block, currents, voltages);
    // Kirchhoff's law for the side: the source's outflow and the others' add to 0.
    long double others = 0;
    for (std::size_t j = 0; j < sum.branches.size(); ++j) {
        const std::int32_t k = sum.branches[j];
        Real i = 0;
        if (!evaluator.current(t.branches[k], k, i)) {
            return false;
        }
        others += sum.leaves[j] ? i : -i;
    }
    current = -others * sum.outward;
    return true;
}

} // namespace

// A host reads the sources' currents right after each solve: the circuit
// the solver knows from that solve gives its topology and scratch arrays,
// read once instead of at every call.
bool sourceCurrent(TBlockPar& block, std::int32_t branch, long double& current) {
    StateCache& cache = stateCache();
    std::unique_lock<TryLock> lock(cache.lock(), std::try_to_lock);
    if (lock.owns_lock()) {
        SolverState* state = cache.mostRecent();
        if (state != nullptr && state->read && state->readFailure == Failure::None &&
            hasSignature(block, state->signature)) {
            return currentOf(block, state->topology, branch, state->currents, state->voltages,
                             current);
        }
    }
    Topology t;
    if (readTopology(block, t) != Failure::None) {
        return false;
    }
    OwnedHostArray<Extended> currents(static_cast<std::int32_t>(t.branches.size()));
    OwnedHostArray<Extended> voltages(static_cast<std::int32_t>(t.branches.size()));
    return currentOf(block, t, branch, currents, voltages, current);
}

} // namespace zerbin
