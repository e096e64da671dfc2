// The layout of a circuit from its components' expanded element records, as
// a host lays it out for the math library: components expanded one after
// the other, terminals joined into nodes (a pin to the outer node it stands
// for, an inner terminal to the one its link names), nodes numbered from the
// ground, every node's links closed into a ring, the elements across two
// nodes numbered as branches, and the calculation block of a DC solution.
// Nothing here knows a netlist: the caller says which outer node a pin is on.
#pragma once

#include "disjoint_sets.h"
#include "export_signatures.h"
#include "host_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace layout {

// Expands `component` through its library's InitParCompo into the elements
// after `lastElement` (-1 when there are none yet), their numbers carried on
// from the last one. Gives the component's last element, or -1 when the
// expansion was refused.
std::int32_t expand(InitParCompoFn init, HWND window, std::uint32_t component, PTAcRef components,
                    PTRcRef elements, TabDllRef libraries, PTPaRef settings, std::uint32_t language,
                    std::int32_t lastElement);

// The elements by kind and number, the first of each: the names links use.
class ElementNumbers {
  public:
    ElementNumbers(const RComposant* elements, std::int32_t count);
    // The element, or -1 when there is none.
    std::int32_t find(std::uint32_t kind, std::uint16_t number) const;

  private:
    std::unordered_map<std::uint64_t, std::int32_t> element_; // kind << 16 | number
};

// The terminals of elements 0..count-1 (terminal t of element e) and the
// outer nodes 0..nets-1 (0 the ground), joined into circuit nodes.
class Terminals {
  public:
    Terminals(const RComposant* elements, std::int32_t count, std::size_t nets);

    // The outer node a pin of an element is on, or -1 when it has none.
    using PinNode = std::function<std::int32_t(std::int32_t element, std::int16_t pin)>;
    // Joins every terminal: a pin to its outer node, an inner terminal to
    // the terminal its link names (a link naming no element joins nothing).
    // False, with the element in `failed`, when a pin has no outer node.
    bool join(const PinNode& pinNode, std::int32_t& failed);
    // Joins an element's two terminals: the element becomes a wire.
    void shorten(std::int32_t element);

    // Numbers the nodes into each element's Sommet: the ground 0, then the
    // outer nodes 1..numberedFirst-1 in their order, then the others in the
    // order the elements' terminals reach them. Gives the number of every
    // outer node in `nodeOfNet` (-1 for one no terminal is on) and returns
    // the number of nodes besides the ground.
    int number(TGest* gest, std::size_t numberedFirst, std::vector<int>& nodeOfNet);

  private:
    std::size_t slot(std::int32_t element, int terminal) const {
        return 2 * static_cast<std::size_t>(element) + static_cast<std::size_t>(terminal);
    }
    std::size_t netSlot(std::size_t net) const { return 2 * count_ + net; }

    const RComposant* elements_;
    std::size_t count_, nets_;
    DisjointSets joiner_;
};

// Closes the links of every node into one ring, so that the records are whole.
void linkRings(RComposant* elements, const TGest* gest, std::int32_t count, int nodes);

// Numbers every element whose terminals lie on two nodes (the ground
// element aside) as a branch, in its Indice, and marks the others in
// ZeroPot. Gives the element of each branch; false when there are more
// branches than an Indice can number.
bool numberBranches(RComposant* elements, TGest* gest, std::int32_t count,
                    std::vector<std::int32_t>& branchElement);

// The arrays a calculation block points at.
struct BlockArrays {
    PTAcRef components;
    PTRcRef elements;
    TARef incidence;
    Extended* previous;
    Extended* temperatures;
    Extended* branchVoltages;
    TabDllRef libraries;
    PTPaRef settings;
    TCalCompo* evaluators;
    TGest* gest;
};

// The block of a DC solution (capacitance currents vanish) of `branches`
// branches across `nodes` nodes besides the ground and the elements
// 0..lastElement.
TBlockPar dcBlock(const BlockArrays& arrays, std::int32_t branches, int nodes,
                  std::int32_t lastElement, long double temperature, long double tolerance,
                  std::uint16_t language);

} // namespace layout
