// The test circuit's topology as the measurement thread reads it: nodes
// numbered by following the terminal links, then the branches. Works on the
// host's records (elements, and one TGest per element) and nothing else.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::tracer {

constexpr std::uint16_t kUnnumbered = 9999; // Sommet: not yet numbered
constexpr std::uint16_t kInWalk = 9998;     // Sommet: reached in the walk under way
constexpr std::int32_t kLinkRefused = 999999;

enum class TopologyFailure {
    None,
    LinkRefused,       // an element whose LienCompo is 999999
    MissingConnection, // a terminal link of kind 0
    Unnumbered,        // a terminal left without a node (or more terminals than records)
    NoBranch,          // nothing to compute
};

struct Topology {
    TopologyFailure failure = TopologyFailure::None;
    std::int32_t nodes = 0;       // NbSommet: non-ground nodes, numbered 1 to nodes
    std::int32_t lastBranch = -1; // b
};

// A ground element: the basic kind, type 0.
bool isGround(const RComposant& r);

// Elements 0 to last with their gest entries (last + 1 of each): fills
// Circuit, Sommet and ZeroPot of every entry and Indice of every element.
Topology numberCircuit(RComposant* elements, TGest* gest, std::int32_t last);

} // namespace tarvex::tracer
