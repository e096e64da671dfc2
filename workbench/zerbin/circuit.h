// The circuit a calculation block describes, as the solver walks it: its
// branches with their nodes and evaluators, checked against the arrays.
#pragma once

#include "host_array.h"
#include "host_records.h"
#include "real.h"

#include <cstdint>
#include <vector>

namespace zerbin {

struct Branch {
    std::int32_t element = 0;
    std::int32_t from = 0; // node of terminal 0
    std::int32_t to = 0;   // node of terminal 1
    TCalCompo evaluate = nullptr;
    bool foreign = false; // not a basic element: may read other branches' voltages
};

struct Topology {
    std::int32_t nodes = 0; // non-ground nodes
    std::vector<Branch> branches;
    // Per node 1..nodes (index node - 1): the branches it lies on, and the
    // branches to evaluate again when its potential is perturbed.
    std::vector<std::vector<std::int32_t>> incident, touched;
    // The branch of each element, -1 for an element that is none.
    std::vector<std::int32_t> branchOfElement;
    // Branches of a spanning tree from the ground, in growing order, with
    // the node each one reaches.
    std::vector<std::pair<std::int32_t, std::int32_t>> tree;
};

// What identifies a circuit: its arrays and everything the topology is read
// from. Equal signatures give equal topologies.
void signatureOf(const TBlockPar& block, std::vector<std::uint32_t>& signature);

// Whether the block's signature is `signature`, read word by word in place
// and left at the first difference: the check of every solve of a sweep.
bool hasSignature(const TBlockPar& block, const std::vector<std::uint32_t>& signature);

// False when the block breaks the contract of newton.h or a node has no
// path to the ground.
bool readTopology(const TBlockPar& block, Topology& topology);

// Calls the branches' evaluators with the block's arrays.
class Evaluator {
  public:
    Evaluator(TBlockPar& block, const OwnedHostArray<Extended>& currents,
              const OwnedHostArray<Extended>& voltages);
    // The arguments point into the evaluator itself.
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
    // The current of branch k from the voltages now in Vm; false when the
    // evaluator reports a failure.
    bool current(const Branch& branch, std::int32_t k, Real& current);

  private:
    // Every argument but the element, its entry and the current's address,
    // which change from call to call.
    CalCompoArguments arguments_; // every field set by the constructor
    std::int16_t ok_ = 0;
    wchar_t text_[8] = {};
};

} // namespace zerbin
