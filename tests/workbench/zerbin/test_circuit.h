// Small circuits for the solver tests, laid out by the workbench host's own
// layout steps: qx41's components through its MakeCompo and InitParCompo,
// elements of a foreign kind added beside them, pin terminals joined into
// nodes, branches numbered, evaluators and a calculation block filled in.
#pragma once

#include "host_records.h"
#include "support/guarded_memory.h"
#include "zerbin_api.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zerbin_tests {

// Kind code of the tests' own elements (not the basic kind).
constexpr std::uint32_t kTestKind = 0x7E570001;

class TestCircuit {
  public:
    explicit TestCircuit(Qx41& qx41) : qx41_(qx41) {}

    // Components between netlist nodes (0 is the ground, others from 1 up,
    // without gaps). Each returns the index of its first element.
    int resistor(int a, int b, double ohms);
    int leakage(int a, int b, double siemens);
    // The source holds `plus` at `volts` above `minus`, through its series resistance.
    int source(int plus, int minus, double volts, double seriesOhms = 1e-6);
    // A test element of kind kTestKind from a to b with its data values.
    int foreign(int a, int b, TCalCompo evaluate, std::vector<double> data);

    // Lays everything out; false when qx41 refused a component.
    bool build();

    TBlockPar& block() { return block_; }
    RComposant& element(int e) { return (*elements_)[e]; }
    TGest& gest(int e) { return (*gest_)[e]; }
    int branchOf(int element) { return (*elements_)[element].Indice; }
    int lastBranch() const { return lastBranch_; }
    int nodes() const { return nodeCount_; }
    long double branchVoltage(int element);
    // Node potential of a netlist node, from the branch voltages in Vm.
    long double nodeVoltage(int node);
    // Current of an element through FuncCompo (operation 2).
    long double current(Zerbin& zerbin, int element);
    void setVoltages(long double v);
    std::vector<Extended> voltages() const;

  private:
    struct Part {
        int type; // qx41 type, or -1 for a test element
        int a, b;
        double value, series;
        TCalCompo evaluate;
        std::vector<double> data;
        int first = 0, last = 0;
    };
    int add(Part p);
    bool place();

    Qx41& qx41_;
    std::vector<Part> parts_;
    int elementCount_ = 0, lastBranch_ = -1, nodeCount_ = 0, netNodes_ = 0;
    std::unique_ptr<testing_support::GuardedHostArray<AComposant>> components_;
    std::unique_ptr<testing_support::GuardedHostArray<RComposant>> elements_;
    std::unique_ptr<testing_support::GuardedHostArray<TGest>> gest_;
    std::unique_ptr<testing_support::GuardedHostArray<TCalCompo>> evaluators_;
    std::unique_ptr<testing_support::GuardedHostArray<Extended>> vm_, par_, par2_;
    std::unique_ptr<testing_support::GuardedHostArray<double>> settings_;
    std::unique_ptr<testing_support::GuardedHostArray<TabLibDll>> libraries_;
    std::unique_ptr<testing_support::GuardedHostArray<Extended*>> incidence_;
    TBlockPar block_{};
};

} // namespace zerbin_tests
