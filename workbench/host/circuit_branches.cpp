// The branches of a joined circuit: every element across two nodes
// numbered, checked to reach the ground, given its library's evaluator; the
// branches the devices report their currents through; and the calculation
// block the math library's Newton reads.
#include "circuit.h"

#include "layout/circuit_layout.h"
#include "lower_case.h"

#include <cstdint>
#include <queue>

namespace host {

namespace {

// Largest incidence matrix (branches x nodes) the host lays out densely.
constexpr std::int64_t kLargestIncidence = 1 << 16;

} // namespace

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
    if (!layout::numberBranches(elements_.data(), gest_.data(), lastElement_ + 1, branchElement_)) {
        error = {0, L"the circuit has more than " + std::to_wstring(INT16_MAX + 1) +
                        L" branches, the most that the element records can number"};
        return false;
    }
    lastBranch_ = static_cast<std::int32_t>(branchElement_.size()) - 1;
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
    const layout::BlockArrays arrays{components_.ref(),       elements_.ref(),
                                     incidence_.ref(),        previous_.data(),
                                     temperatures_.data(),    branchVoltages_.data(),
                                     session_.libraryTable(), session_.settings(),
                                     evaluators_.data(),      gest_.data()};
    block_ = layout::dcBlock(arrays, branches, nodeCount_, lastElement_, temperature,
                             tolerance.value_or((*session_.settings())[5]), session_.language());
}

} // namespace host
