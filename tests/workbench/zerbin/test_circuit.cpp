/*
 * Turns a list of parts into the arrays and calculation block that a solver works on. Parts are
 * only recorded at first, each with the range of elements it will occupy; build() then closes the
 * circuit with a ground, has place() expand the parts, and numbers nodes and branches before
 * filling the block. The block refers to arrays this object owns, so the object must outlive its
 * use. Add all parts first and call build() once, since every call appends another ground. The
 * voltage readers work from the branch voltages in Vm and need a completed build.
 */
#include "test_circuit.h"

#include "layout/circuit_layout.h"

#include <algorithm>

namespace zerbin_tests {

using testing_support::GuardedHostArray;

// Reserves consecutive element indices: after one resistor at 0, a source (type 8) takes 1 and 2
// and returns 1. The highest node seen becomes the netlist node count, which is why node numbers
// must have no gaps.
int TestCircuit::add(Part p) {
    p.first = elementCount_;
    elementCount_ += p.type == 8 ? 2 : 1;
    p.last = elementCount_ - 1;
    netNodes_ = std::max({netNodes_, p.a, p.b});
    parts_.push_back(std::move(p));
    return parts_.back().first;
}

int TestCircuit::resistor(int a, int b, double ohms) {
    return add({2, a, b, ohms, 0, nullptr, {}});
}
int TestCircuit::leakage(int a, int b, double siemens) {
    return add({10, a, b, siemens, 0, nullptr, {}});
}
int TestCircuit::source(int plus, int minus, double volts, double seriesOhms) {
    return add({8, plus, minus, volts, seriesOhms, nullptr, {}});
}
int TestCircuit::foreign(int a, int b, TCalCompo evaluate, std::vector<double> data) {
    return add({-1, a, b, 0, 0, evaluate, std::move(data)});
}

// Components placed and expanded in order, the test elements written as a
// foreign library's expansion would write them; values set as a host sets
// them after the expansion.
bool TestCircuit::place() {
    const int count = static_cast<int>(parts_.size());
    components_ = std::make_unique<GuardedHostArray<AComposant>>(count);
    elements_ = std::make_unique<GuardedHostArray<RComposant>>(elementCount_);
    for (int c = 0; c < count; ++c) {
        Part& p = parts_[c];
        AComposant& comp = (*components_)[c];
        comp.RangCompo = static_cast<std::uint16_t>(c);
        // Foreign parts bypass makeCompo and expand, so everything set here is what their element
        // record gets; pins 0 and 1 are their two terminals.
        if (p.type < 0) {
            RComposant& r = (*elements_)[p.first];
            r.RComposant = kTestKind;
            r.AffiCompo = c;
            // The numbering carries on from the preceding element, whichever part it belongs to,
            // and starts at 1 for element 0.
            r.RangCompo = static_cast<std::uint16_t>(
                (p.first > 0 ? (*elements_)[p.first - 1].RangCompo : 0) + 1);
            r.RNbBorn = 2;
            r.RABorn[0] = 0;
            r.RABorn[1] = 1;
            for (std::size_t d = 0; d < p.data.size(); ++d) {
                r.RDonne[d] = p.data[d];
            }
            continue;
        }
        comp.RComposant = kBasicElementKind;
        comp.RNumCompo = static_cast<std::uint16_t>(p.type);
        // Expansion is told the last index already used and must return the part's own last index:
        // a source with first 1 passes 0 and must yield 2. Any other result means add() reserved
        // the wrong range.
        if (!qx41_.makeCompo(nullptr, c, components_->ref(), nullptr, nullptr, nullptr, 9) ||
            layout::expand(qx41_.initParCompo, nullptr, static_cast<std::uint32_t>(c),
                           components_->ref(), elements_->ref(), nullptr, nullptr, 9,
                           p.first - 1) != p.last) {
            return false;
        }
        if (p.type == 2 || p.type == 10 || p.type == 8) {
            (*elements_)[p.first].RDonne[0] = p.value;
        }
        // The source's second element carries its series resistance; the first holds the volts.
        if (p.type == 8) {
            (*elements_)[p.first + 1].RDonne[0] = p.series;
        }
    }
    return true;
}

bool TestCircuit::build() {
    add({0, 0, 0, 0, 0, nullptr, {}}); // the ground closes the circuit
    if (!place()) {
        return false;
    }
    // One entry per element, so a source appears twice. The pointers into parts_ hold because no
    // part is added after this point.
    std::vector<const Part*> owner;
    for (const Part& p : parts_) {
        owner.insert(owner.end(), static_cast<std::size_t>(p.last - p.first + 1), &p);
    }
    // Nodes: the ground 0, netlist nodes 1..netNodes_ as given, inner nodes
    // after them.
    const std::size_t nets = static_cast<std::size_t>(netNodes_) + 1;
    layout::Terminals terminals(elements_->first(), elementCount_, nets);
    std::int32_t failed = -1;
    if (!terminals.join(
            [&](std::int32_t e, std::int16_t pin) {
                const Part& p = *owner[static_cast<std::size_t>(e)];
                return pin == 0 ? p.a : p.b;
            },
            failed)) {
        return false;
    }
    gest_ = std::make_unique<GuardedHostArray<TGest>>(elementCount_);
    std::vector<int> nodeOfNet;
    // The order matters: numbering fills the TGest records and yields the node count that
    // linkRings needs, and numberBranches then works on those records.
    nodeCount_ = terminals.number(gest_->first(), nets, nodeOfNet);
    layout::linkRings(elements_->first(), gest_->first(), elementCount_, nodeCount_);
    std::vector<std::int32_t> branchElement;
    if (!layout::numberBranches(elements_->first(), gest_->first(), elementCount_, branchElement)) {
        return false;
    }
    lastBranch_ = static_cast<int>(branchElement.size()) - 1;
    const int branches = lastBranch_ + 1;
    evaluators_ = std::make_unique<GuardedHostArray<TCalCompo>>(branches);
    vm_ = std::make_unique<GuardedHostArray<Extended>>(branches);
    par_ = std::make_unique<GuardedHostArray<Extended>>(branches);
    par2_ = std::make_unique<GuardedHostArray<Extended>>(static_cast<int>(parts_.size()) + 1);
    settings_ = std::make_unique<GuardedHostArray<double>>(10);
    libraries_ = std::make_unique<GuardedHostArray<TabLibDll>>(1);
    incidence_ = std::make_unique<GuardedHostArray<Extended*>>(0);
    for (int k = 0; k < branches; ++k) {
        // Branch k leads to its element and from there to the owning part, so a foreign part gets
        // its own evaluator and the others share qx41's.
        const Part& p = *owner[static_cast<std::size_t>(branchElement[k])];
        (*evaluators_)[k] = p.type < 0 ? p.evaluate : qx41_.calCompo;
        (*vm_)[k].store(0);
        (*par_)[k].store(0);
    }
    // The bound is inclusive because par2_ has one entry more than there are parts.
    for (int c = 0; c <= static_cast<int>(parts_.size()); ++c) {
        (*par2_)[c].store(27);
    }
    const layout::BlockArrays arrays{components_->ref(), elements_->ref(), incidence_->ref(),
                                     par_->first(),      par2_->first(),   vm_->first(),
                                     libraries_->ref(),  settings_->ref(), evaluators_->first(),
                                     gest_->first()};
    block_ = layout::dcBlock(arrays, branches, nodeCount_, elementCount_ - 1, 27, 1e-9L, 9);
    block_.C = incidence_->ref();
    return true;
}

long double TestCircuit::branchVoltage(int element) {
    return (*vm_)[branchOf(element)].load();
}

// Spreads potentials outward from node 0, held at 0. With 5 V on a branch from 1 to 0, node 1 gets
// 0 + 5 = 5; 3 V from 1 to 2 then gives node 2 5 - 3 = 2. A node that no branch connects to the
// ground reads as 0.
long double TestCircuit::nodeVoltage(int node) {
    std::vector<long double> u(static_cast<std::size_t>(nodeCount_) + 1, 0);
    std::vector<bool> known(u.size(), false);
    known[0] = true;
    // Each further pass needs a newly known node, so the loop ends after at most as many passes as
    // there are nodes, plus one.
    for (bool changed = true; changed;) {
        changed = false;
        for (int e = 0; e < elementCount_; ++e) {
            const TGest& g = (*gest_)[e];
            // These elements are passed over before their branch voltage is looked up.
            if (g.ZeroPot != 0) {
                continue;
            }
            long double v = branchVoltage(e);
            int a = g.Sommet[0], b = g.Sommet[1];
            if (known[a] && !known[b]) {
                u[b] = u[a] - v;
                known[b] = changed = true;
            } else if (known[b] && !known[a]) {
                u[a] = u[b] + v;
                known[a] = changed = true;
            }
        }
    }
    return u[static_cast<std::size_t>(node)];
}

long double TestCircuit::current(Zerbin& zerbin, int element) {
    GuardedHostArray<Extended> ai(lastBranch_ + 1);
    // An unlikely start value makes a call that reports success without storing a current stand
    // out; a reported failure gives -99999 instead.
    Extended iq = Extended::of(-12345);
    std::int16_t ok = 0;
    wchar_t text[4] = {};
    if (zerbin.funcCompo(block_, 2, element, ai.ref(), &iq, branchOf(element), 1, text, 4, &ok)) {
        return -99999;
    }
    return iq.load();
}

void TestCircuit::setVoltages(long double v) {
    for (int k = 0; k <= lastBranch_; ++k) {
        (*vm_)[k].store(v);
    }
}

// A copy, so it can be compared with Vm after a later solve has changed it.
std::vector<Extended> TestCircuit::voltages() const {
    return std::vector<Extended>(vm_->first(), vm_->first() + lastBranch_ + 1);
}

} // namespace zerbin_tests
