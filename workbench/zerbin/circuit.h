// The circuit a calculation block describes, as the solver walks it: its
// branches with their nodes and evaluators, checked against the arrays.
#pragma once

#include "basic_element_current.h"
#include "host_array.h"
#include "host_records.h"
#include "real.h"
#include "x87_bit_tests.h"
#include "x87_masks.h"

#include <cstdint>
#include <vector>

namespace zerbin {

// Ideal voltage sources (basic elements of the source type) hold their
// terminal 0 at their value against terminal 1. The nodes they join form a
// group whose potentials move together: one unknown per group, the ground's
// group held at 0. Each node's potential is its group's unknown plus an
// offset, the sum of the source values on the way from the group's root.
// Kirchhoff's current law holds for each group as a whole; the currents of
// the sources themselves follow from it (the caller works them out).
//
// How a node's potential is formed: a group's first node has the offset +0
// and the ground's group the unknown +0, so that most potentials are one of
// the two as it is.
enum class PotentialForm : std::uint8_t { ground, offset, unknown, sum };

// Circuits of up to this many nodes have their potentials kept in the x87
// registers while the branch voltages are written.
constexpr std::int32_t kNodesInRegisters = 4;

// The pair of nodes a branch joins in such a circuit, as one number.
constexpr std::uint8_t endsOf(std::int32_t fromNode, std::int32_t toNode) {
    return static_cast<std::uint8_t>(fromNode * (kNodesInRegisters + 1) + toNode);
}

struct Branch {
    std::int32_t element = 0;
    std::int32_t from = 0;                 // group of terminal 0 (its node when no source joins it)
    std::int32_t to = 0;                   // group of terminal 1
    std::int32_t fromNode = 0, toNode = 0; // the nodes themselves
    TCalCompo evaluate = nullptr;
    bool foreign = false;  // not a basic element: may read other branches' voltages
    bool source = false;   // an ideal voltage source: its voltage is its value
    bool internal = false; // both ends in one group: no part of the equations
    // A resistor or leakage whose evaluator is the basic-element library's
    // own: its current is that library's relation, worked out without the
    // call (basic_element_current.h), the same bits at a fraction of the cost.
    bool linear = false;
    // A source, or a branch between nodes whose potentials the sources hold
    // against the ground: its voltage is the same at every step of a solve.
    bool heldBySources = false;
    // The forms of the potentials of fromNode and toNode (with sources).
    PotentialForm fromForm = PotentialForm::unknown, toForm = PotentialForm::unknown;
    // endsOf(fromNode, toNode) when both are at most kNodesInRegisters
    // (kEndsBeyondRegisters otherwise): the pair of potentials it joins.
    std::uint8_t ends = kEndsBeyondRegisters;
    static constexpr std::uint8_t kEndsBeyondRegisters = 0xFF;
    // A basic branch evaluated by a call: its current is kept from solve to
    // solve at a voltage it was evaluated at, while its data stay the same.
    bool keepsCurrent() const { return !foreign && !linear; }
};

// Why a block cannot be solved, or why the solve failed.
enum class Failure : std::int32_t {
    None = 0,
    Contract = 1,      // the block breaks the contract of newton.h
    Floating = 2,      // a node has no path of branches to the ground
    SourceLoop = 3,    // ideal sources form a loop (or one joins a node to itself)
    Singular = 4,      // no unique solution: the Jacobian is singular
    Evaluator = 5,     // an evaluator reported a failure
    NotFinite = 6,     // currents or voltages that are not finite
    NoConvergence = 7, // no convergence within the iteration limit
};

// What Kirchhoff's law sums for a source's current: the branches between
// its side (the nodes its terminal 0 reaches through other sources, or the
// other terminal's when that side holds the ground) and the rest, whether
// each one's terminal 0 lies on the side, and the sign of the sum.
struct SourceSum {
    std::vector<std::int32_t> branches;
    std::vector<char> leaves;
    long double outward = 1; // the source's current leaves the side it starts on
};

static_assert(sizeof(Branch) == 32); // eight to a cache line: the solver reads them at every write

struct Topology {
    std::int32_t nodes = 0;        // unknowns: the groups besides the ground's
    std::int32_t circuitNodes = 0; // the block's non-ground nodes
    std::vector<Branch> branches;
    // Per group 1..nodes (index group - 1): the branches it lies on, and the
    // branches to evaluate again when its potential is perturbed.
    std::vector<std::vector<std::int32_t>> incident, touched;
    // The branch of each element, -1 for an element that is none.
    std::vector<std::int32_t> branchOfElement;
    // Branches of a spanning tree from the ground, in growing order, with
    // the node each one reaches.
    std::vector<std::pair<std::int32_t, std::int32_t>> tree;
    // Sources: the group of each node 0..circuitNodes, and the source
    // branches in the order that gives each node its offset from the node
    // before it (branch, node reached).
    bool hasSources = false;
    std::vector<std::int32_t> groupOfNode;
    std::vector<PotentialForm> formOfNode; // 0..circuitNodes
    std::vector<std::pair<std::int32_t, std::int32_t>> sourceTree;
    // Per branch, its entry in sourceSums (-1 for a branch that is no source
    // or a source whose current was not asked for yet).
    std::vector<std::int32_t> sourceSumOf;
    std::vector<SourceSum> sourceSums;
};

// What identifies a circuit: its arrays and everything the topology is read
// from. Equal signatures give equal topologies.
void signatureOf(const TBlockPar& block, std::vector<std::uint32_t>& signature);

// Whether the block's signature is `signature`, read word by word in place:
// the check of every solve of a sweep.
bool hasSignature(const TBlockPar& block, const std::vector<std::uint32_t>& signature);

// Failure::None, or why the block cannot be solved: it breaks the contract
// of newton.h, a node has no path to the ground, or sources form a loop.
Failure readTopology(const TBlockPar& block, Topology& topology);

// The value of a source branch's element: its RDonne[0], volts.
inline long double sourceValue(const TBlockPar& block, const Branch& b) {
    return (*block.PR)[b.element].RDonne[0];
}

// The current of a linear branch (Branch::linear) from its voltage in Vm,
// by the basic-element library's relation; false where the library's
// evaluator would fail. Rounded to 64 bits in memory, as the library's
// 80-bit iq is when it is read back, wherever this is inlined.
inline bool linearCurrent(const TBlockPar& block, const Branch& b, std::int32_t k, Real& current) {
    const RComposant& r = (*block.PR)[b.element];
    long double i = 0;
    if (!basic_elements::elementCurrent(r.RNumCompo, r.RDonne[0], block.Vm[k].load(), i)) {
        return false;
    }
    volatile Real rounded = static_cast<Real>(i);
    current = rounded;
    return true;
}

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
    // The same under masks put on only where needed (x87_masks.h): on when
    // the evaluator returns with the control word changed or an exception
    // pending, or with a current not below 2^Log2Bound, before it is read.
    template <std::uint32_t Log2Bound>
    bool current(const Branch& branch, std::int32_t k, Real& current, DeferredX87Masks& masks) {
        if (branch.linear || masks.masked()) {
            return this->current(branch, k, current);
        }
        Extended iq{};
        const bool failed = call(branch, k, iq);
        masks.afterCall();
        masks.maskUnless([&] { return x87_bits::isOrdinaryBelow<Log2Bound>(iq.bytes); });
        current = iq.load();
        return !failed;
    }

  private:
    // The evaluator's call; true when it reports a failure.
    bool call(const Branch& branch, std::int32_t k, Extended& iq);

    const TBlockPar& block_;
    // Every argument but the element, its entry and the current's address,
    // which change from call to call.
    CalCompoArguments arguments_; // every field set by the constructor
    std::int16_t ok_ = 0;
    wchar_t text_[8] = {};
};

} // namespace zerbin
