#include "test_circuit.h"

#include "disjoint_sets.h"

#include <algorithm>
#include <map>

namespace zerbin_tests {

using testing_support::GuardedHostArray;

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

bool TestCircuit::build() {
    add({0, 0, 0, 0, 0, nullptr, {}}); // the ground closes the circuit
    const int count = static_cast<int>(parts_.size());
    components_ = std::make_unique<GuardedHostArray<AComposant>>(count);
    elements_ = std::make_unique<GuardedHostArray<RComposant>>(elementCount_);
    std::uint16_t counter = 0;
    for (int c = 0; c < count; ++c) {
        Part& p = parts_[c];
        AComposant& comp = (*components_)[c];
        comp.RangCompo = static_cast<std::uint16_t>(c);
        if (p.type < 0) {
            RComposant& r = (*elements_)[p.first];
            r.RComposant = kTestKind;
            r.AffiCompo = c;
            r.RangCompo = ++counter;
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
        std::uint16_t cursor = static_cast<std::uint16_t>(p.first);
        if (!qx41_.makeCompo(nullptr, c, components_->ref(), nullptr, nullptr, nullptr, 9) ||
            !qx41_.initParCompo(nullptr, c, &cursor, components_->ref(), elements_->ref(), nullptr,
                                &counter, nullptr, 9, nullptr, 0) ||
            cursor != p.last) {
            return false;
        }
        // Values as a host sets them after the expansion.
        if (p.type == 2 || p.type == 10 || p.type == 8) {
            (*elements_)[p.first].RDonne[0] = p.value;
        }
        if (p.type == 8) {
            (*elements_)[p.first + 1].RDonne[0] = p.series;
        }
    }
    // Terminals: pins join their netlist node, inner terminals follow links.
    const std::size_t terminals = 2 * static_cast<std::size_t>(elementCount_);
    DisjointSets joiner(terminals + static_cast<std::size_t>(netNodes_) + 1);
    std::map<std::pair<std::uint32_t, int>, int> byNumber;
    for (int e = 0; e < elementCount_; ++e) {
        byNumber[{(*elements_)[e].RComposant, (*elements_)[e].RangCompo}] = e;
    }
    for (const Part& p : parts_) {
        for (int e = p.first; e <= p.last; ++e) {
            const RComposant& r = (*elements_)[e];
            for (int t = 0; t < 2; ++t) {
                std::size_t here = 2 * static_cast<std::size_t>(e) + t;
                if (r.RABorn[t] >= 0) {
                    int net = r.RABorn[t] == 0 ? p.a : p.b;
                    joiner.join(here, terminals + static_cast<std::size_t>(net));
                } else {
                    int other = byNumber.at({r.RBorne[t].kind, r.RBorne[t].number});
                    joiner.join(here, 2 * static_cast<std::size_t>(other) + r.RBorne[t].terminal);
                }
            }
        }
    }
    // Node numbers: the ground 0, netlist nodes 1..netNodes_ as given, inner
    // nodes after them.
    std::map<std::size_t, int> number;
    for (int net = 0; net <= netNodes_; ++net) {
        number.emplace(joiner.find(terminals + static_cast<std::size_t>(net)), net);
    }
    gest_ = std::make_unique<GuardedHostArray<TGest>>(elementCount_);
    for (int e = 0; e < elementCount_; ++e) {
        TGest& g = (*gest_)[e];
        g.Circuit = 1;
        for (int t = 0; t < 2; ++t) {
            std::size_t root = joiner.find(2 * static_cast<std::size_t>(e) + t);
            auto [it, added] = number.emplace(root, static_cast<int>(number.size()));
            g.Sommet[t] = static_cast<std::uint16_t>(it->second);
        }
    }
    nodeCount_ = static_cast<int>(number.size()) - 1;
    // Branches and their evaluators.
    std::vector<TCalCompo> evaluate;
    for (const Part& p : parts_) {
        for (int e = p.first; e <= p.last; ++e) {
            RComposant& r = (*elements_)[e];
            TGest& g = (*gest_)[e];
            bool ground = r.RComposant == kBasicElementKind && r.RNumCompo == 0;
            bool branch = !ground && g.Sommet[0] != g.Sommet[1];
            g.ZeroPot = branch ? 0 : 1;
            r.Indice = static_cast<std::int16_t>(branch ? ++lastBranch_ : -1);
            if (branch) {
                evaluate.push_back(p.type < 0 ? p.evaluate : qx41_.calCompo);
            }
        }
    }
    const int branches = lastBranch_ + 1;
    evaluators_ = std::make_unique<GuardedHostArray<TCalCompo>>(branches);
    vm_ = std::make_unique<GuardedHostArray<Extended>>(branches);
    par_ = std::make_unique<GuardedHostArray<Extended>>(branches);
    par2_ = std::make_unique<GuardedHostArray<Extended>>(count + 1);
    settings_ = std::make_unique<GuardedHostArray<double>>(10);
    libraries_ = std::make_unique<GuardedHostArray<TabLibDll>>(1);
    incidence_ = std::make_unique<GuardedHostArray<Extended*>>(0);
    for (int k = 0; k < branches; ++k) {
        (*evaluators_)[k] = evaluate[k];
        (*vm_)[k].store(0);
        (*par_)[k].store(0);
    }
    for (int c = 0; c <= count; ++c) {
        (*par2_)[c].store(27);
    }
    block_ = TBlockPar{};
    block_.Ni = 1;
    block_.j = lastBranch_;
    block_.l = nodeCount_;
    block_.JNbrComposant = static_cast<std::uint16_t>(elementCount_ - 1);
    block_.T.store(1e40L);
    block_.VPci.store(1e-9L);
    block_.Dxt.store(0);
    block_.VTa.store(27);
    block_.NumLg = 9;
    block_.Pa = components_->ref();
    block_.PR = elements_->ref();
    block_.A = incidence_->ref();
    block_.C = incidence_->ref();
    block_.Par = par_->first();
    block_.Par2 = par2_->first();
    block_.Vm = vm_->first();
    block_.PD = libraries_->ref();
    block_.Parms = settings_->ref();
    block_.TAdr = evaluators_->first();
    block_.Gest = gest_->first();
    return true;
}

long double TestCircuit::branchVoltage(int element) {
    return (*vm_)[branchOf(element)].load();
}

long double TestCircuit::nodeVoltage(int node) {
    std::vector<long double> u(static_cast<std::size_t>(nodeCount_) + 1, 0);
    std::vector<bool> known(u.size(), false);
    known[0] = true;
    for (bool changed = true; changed;) {
        changed = false;
        for (int e = 0; e < elementCount_; ++e) {
            const TGest& g = (*gest_)[e];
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

std::vector<Extended> TestCircuit::voltages() const {
    return std::vector<Extended>(vm_->first(), vm_->first() + lastBranch_ + 1);
}

} // namespace zerbin_tests
