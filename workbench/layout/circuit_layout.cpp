/*
 * Turns expanded element records into a numbered circuit. Terminals puts terminals and outer nodes
 * into one disjoint-set structure, where join and shorten merge them; number then writes each
 * set's node to Sommet, so merges have to come first. linkRings and numberBranches read Sommet and
 * follow it, and linkRings overwrites the links that join reads. The branch and node counts
 * finally go into dcBlock.
 */
#include "layout/circuit_layout.h"

#include "basic_elements.h"

#include <map>

namespace layout {

std::int32_t expand(InitParCompoFn init, HWND window, std::uint32_t component, PTAcRef components,
                    PTRcRef elements, TabDllRef libraries, PTPaRef settings, std::uint32_t language,
                    std::int32_t lastElement) {
    // The cursor is the first free position, while the number is the last one used. With
    // lastElement 4 and its RangCompo 7, expansion starts at position 5 and numbers from 8; with
    // no elements both start as 0.
    std::uint16_t cursor = static_cast<std::uint16_t>(lastElement + 1);
    std::uint16_t number = static_cast<std::uint16_t>(lastElement + 1);
    if (lastElement >= 0) {
        number = (*elements)[lastElement].RangCompo;
    }
    if (init == nullptr || !init(window, component, &cursor, components, elements, libraries,
                                 &number, settings, language, nullptr, 0)) {
        return -1;
    }
    // The callee has moved the cursor onto its last element, which serves as lastElement for the
    // next component.
    return cursor;
}

ElementNumbers::ElementNumbers(const RComposant* elements, std::int32_t count) {
    element_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t e = 0; e < count; ++e) {
        // Widened before the shift, or the upper half of the 32-bit kind would be lost: kind 2,
        // number 3 gives 0x20003. emplace ignores a key it already holds, which keeps the first of
        // duplicates.
        element_.emplace(
            (static_cast<std::uint64_t>(elements[e].RComposant) << 16) | elements[e].RangCompo, e);
    }
}

std::int32_t ElementNumbers::find(std::uint32_t kind, std::uint16_t number) const {
    auto it = element_.find((static_cast<std::uint64_t>(kind) << 16) | number);
    return it == element_.end() ? -1 : it->second;
}

// Terminals take the slots below 2 * count and outer nodes those after: 3 elements and 4 nets give
// terminals 0 to 5 and nets 6 to 9. joiner_ is sized from count_ and nets_, so it must stay
// declared after them.
Terminals::Terminals(const RComposant* elements, std::int32_t count, std::size_t nets)
    : elements_(elements), count_(static_cast<std::size_t>(count)), nets_(nets),
      joiner_(2 * count_ + nets) {}

bool Terminals::join(const PinNode& pinNode, std::int32_t& failed) {
    const ElementNumbers numbers(elements_, static_cast<std::int32_t>(count_));
    for (std::int32_t e = 0; e < static_cast<std::int32_t>(count_); ++e) {
        const RComposant& r = elements_[e];
        for (int t = 0; t < 2; ++t) {
            // A pin's own link is ignored here, as it may be only a placeholder.
            if (r.RABorn[t] >= 0) {
                const std::int32_t net = pinNode(e, r.RABorn[t]);
                if (net < 0) {
                    failed = e;
                    return false;
                }
                joiner_.join(slot(e, t), netSlot(static_cast<std::size_t>(net)));
                continue;
            }
            const TerminalRecord& link = r.RBorne[t];
            const std::int32_t other = numbers.find(link.kind, link.number);
            // A terminal of 2 would give the slot of the next element's terminal 0, hence the
            // range check.
            if (other >= 0 && link.terminal < 2) {
                joiner_.join(slot(e, t), slot(other, link.terminal));
            }
        }
    }
    return true;
}

// After this both Sommet entries come out equal, so numberBranches gives the element no branch.
void Terminals::shorten(std::int32_t element) {
    joiner_.join(slot(element, 0), slot(element, 1));
}

int Terminals::number(TGest* gest, std::size_t numberedFirst, std::vector<int>& nodeOfNet) {
    std::map<std::size_t, int> number; // joined set -> node
    // The ground's set is entered first, so whatever was joined to it gets 0. This needs at least
    // one outer node.
    number[joiner_.find(netSlot(0))] = 0;
    // The map size is taken before the insertion and a known set keeps its number, so numbers have
    // no gaps. If net 2 is joined to net 1, both are node 1 and the next new set is node 2.
    for (std::size_t net = 1; net < numberedFirst && net < nets_; ++net) {
        number.emplace(joiner_.find(netSlot(net)), static_cast<int>(number.size()));
    }
    for (std::int32_t e = 0; e < static_cast<std::int32_t>(count_); ++e) {
        gest[e].Circuit = 1;
        for (int t = 0; t < 2; ++t) {
            auto [it, added] =
                number.emplace(joiner_.find(slot(e, t)), static_cast<int>(number.size()));
            gest[e].Sommet[t] = static_cast<std::uint16_t>(it->second);
        }
    }
    nodeOfNet.assign(nets_, 0);
    // Nets below numberedFirst have a number even with no terminal on them; -1 is left for later
    // nets that no terminal reached.
    for (std::size_t net = 0; net < nets_; ++net) {
        auto it = number.find(joiner_.find(netSlot(net)));
        nodeOfNet[net] = it == number.end() ? -1 : it->second;
    }
    return static_cast<int>(number.size()) - 1;
}

void linkRings(RComposant* elements, const TGest* gest, std::int32_t count, int nodes) {
    std::vector<std::vector<std::pair<std::int32_t, int>>> rings(static_cast<std::size_t>(nodes) +
                                                                 1);
    for (std::int32_t e = 0; e < count; ++e) {
        for (int t = 0; t < 2; ++t) {
            rings[gest[e].Sommet[t]].push_back({e, t});
        }
    }
    // Each terminal names the next on its node and the last names the first: 0.1, 2.0, 5.1 link as
    // 0.1 to 2.0 to 5.1 to 0.1. A terminal alone on its node names itself.
    for (const auto& ring : rings) {
        for (std::size_t k = 0; k < ring.size(); ++k) {
            auto [e, t] = ring[k];
            auto [ne, nt] = ring[(k + 1) % ring.size()];
            TerminalRecord& link = elements[e].RBorne[t];
            link.kind = elements[ne].RComposant;
            link.number = elements[ne].RangCompo;
            link.terminal = static_cast<std::uint8_t>(nt);
        }
    }
}

bool numberBranches(RComposant* elements, TGest* gest, std::int32_t count,
                    std::vector<std::int32_t>& branchElement) {
    using basic_elements::code;
    using basic_elements::Type;
    std::int32_t lastBranch = -1;
    branchElement.clear();
    for (std::int32_t e = 0; e < count; ++e) {
        RComposant& r = elements[e];
        const bool ground = r.RComposant == kBasicElementKind && r.RNumCompo == code(Type::ground);
        const bool branch = !ground && gest[e].Sommet[0] != gest[e].Sommet[1];
        // Tested before the increment, so 32767 is the last usable index. Elements handled before
        // a refusal keep what was written.
        if (branch && lastBranch + 1 > INT16_MAX) {
            return false;
        }
        gest[e].ZeroPot = branch ? 0 : 1;
        // Indice and branchElement are inverse maps: the element with Indice b is
        // branchElement[b].
        r.Indice = static_cast<std::int16_t>(branch ? ++lastBranch : -1);
        if (branch) {
            branchElement.push_back(e);
        }
    }
    return true;
}

TBlockPar dcBlock(const BlockArrays& arrays, std::int32_t branches, int nodes,
                  std::int32_t lastElement, long double temperature, long double tolerance,
                  std::uint16_t language) {
    // The arrays are pointed at, not copied, so they must outlive the block.
    TBlockPar block{};
    block.Ni = 1;
    block.j = branches - 1;
    block.l = nodes;
    block.JNbrComposant = static_cast<std::uint16_t>(lastElement);
    block.T.store(1e40L); // capacitance currents vanish: a DC solution
    block.VPci.store(tolerance);
    block.Dxt.store(0);
    block.VTa.store(temperature);
    block.NumLg = language;
    block.Pa = arrays.components;
    block.PR = arrays.elements;
    block.A = arrays.incidence;
    block.Par = arrays.previous;
    block.Par2 = arrays.temperatures;
    block.Vm = arrays.branchVoltages;
    block.PD = arrays.libraries;
    block.Parms = arrays.settings;
    block.TAdr = arrays.evaluators;
    block.Gest = arrays.gest;
    return block;
}

} // namespace layout
