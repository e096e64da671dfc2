// A registered plugin with a recording host window, and a circuit of placed
// transistors laid out byte for byte in the host's formats at the end of
// guarded memory: the component array, each transistor's parameter block,
// the element array and the solver's vectors. The exports of the device
// model are called by name.
#pragma once

#include "export_signatures.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace device_test {

using namespace testing_support;

// Every byte the plugin must not touch starts as this.
constexpr std::uint8_t kUntouched = 0xA5;

// The model of most tests: an N-channel enhancement transistor whose
// relations were worked out independently (reference_values.py). Slot 17
// holds Cox, as the creation leaves it.
std::vector<double> nChannelModel();

// A parameter block of 67 doubles ending at a guard page, unused slots
// filled with kUntouched.
class Block {
  public:
    Block();
    explicit Block(const std::vector<double>& model);
    double* data() const { return reinterpret_cast<double*>(memory_.data()); }
    double& operator[](int slot) const { return data()[slot]; }
    bool untouched(int slot) const;
    std::uint64_t address() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory_.data()));
    }
    // Slots 0 to 25 := model, slot 50 := 1, as the creation writes them.
    void fill(const std::vector<double>& model);

  private:
    GuardedBlock memory_;
};

// Components, elements and vectors of a circuit.
class Circuit {
  public:
    Circuit(int components, int elements);

    AComposant& component(int k) const { return components_[k]; }
    RComposant& element(int e) const { return elements_[e]; }
    Block& block(int k) const { return *blocks_[static_cast<std::size_t>(k)]; }
    int elementCount() const { return elements_.count(); }
    PTAcRef A() const { return components_.ref(); }
    PTRcRef R() const { return elements_.ref(); }

    // Component k: a transistor of our kind with `model` in a block of its
    // own, number `number`, type "Mos", all five tolerances "0".
    void placeTransistor(int k, const std::vector<double>& model, std::uint16_t number = 3);
    void setTolerance(int k, int field, const std::wstring& text);
    // Every element's Indice := its position, so that Vm[e] is element e's voltage.
    void numberBranches();

    // Vectors indexed by element (Vm, Vi, Ai, Par) or by component (Par2).
    GuardedHostArray<Extended>& Vm() { return vm_; }
    GuardedHostArray<Extended>& Vi() { return vi_; }
    GuardedHostArray<Extended>& Ai() { return ai_; }
    GuardedHostArray<Extended>& Par() { return par_; }
    GuardedHostArray<Extended>& Par2() { return par2_; }
    void setVm(int e, long double v) { vm_[e].store(v); }

  private:
    GuardedHostArray<AComposant> components_;
    GuardedHostArray<RComposant> elements_;
    std::vector<std::unique_ptr<Block>> blocks_;
    GuardedHostArray<Extended> vm_, vi_, ai_, par_, par2_;
};

// The outcome of one CalCompo call.
struct Evaluation {
    bool failed = true;
    long double iq = 0;
    std::int16_t ok = -1;
};

class DevicePlugin : public ::testing::Test {
  protected:
    void SetUp() override;

    // InitParCompo for component i with cursor and counter in and out.
    bool initParCompo(Circuit& c, std::uint16_t i, std::uint16_t& cursor, std::uint16_t& counter,
                      bool useParMos = false);
    // CalCompo on element e (own entry i1 = e), time step T, ambient Ta.
    Evaluation calCompo(Circuit& c, std::uint16_t op, int e, long double T = 1e-3L,
                        long double Ta = 25, wchar_t* ano = nullptr, std::int32_t n = 0);
    // CalOpera on element e, record of 112 bytes filled with kUntouched.
    std::vector<std::uint8_t> calOpera(Circuit& c, int e);

    TCalCompo calCompoExport() const { return plugin.get<TCalCompo>("CalCompo"); }

    HostWindow host;
    Library plugin{L"Tarvex.dll"};
    std::unique_ptr<LibraryTable> table;
};

// Positions in R of the N-channel network that ExpandedTransistor writes
// from position 0, and the transistor's component.
constexpr int kDrainCurrent = 1; // its own voltage is V1
constexpr int kGateDrain = 4;    // capacitance kind 1
constexpr int kGateSource = 5;   // kind 2; its voltage is V2
constexpr int kSourceBulk = 6;   // V3
constexpr int kDrainBulk = 7;    // V4
constexpr int kGateBulk = 8;     // kind 3
constexpr int kComponent = 1;

// One transistor (component 1 of two) expanded by InitParCompo into
// positions 0 to 8 of ten elements, each element's branch at its position.
class ExpandedTransistor : public DevicePlugin {
  protected:
    ExpandedTransistor() : circuit(2, 10) {}
    void SetUp() override;
    void expand(const std::vector<double>& m);
    // V1 to V4 of the own elements.
    void bias(long double v1, long double v2, long double v3, long double v4 = 0);
    double& slot(int n) { return circuit.block(kComponent)[n]; }
    void temperature(long double celsius) { circuit.Par2()[kComponent].store(celsius); }

    Circuit circuit;
};

// Relative difference, for comparisons with reference values.
inline long double relativeError(long double actual, long double expected) {
    long double d = actual - expected;
    if (d < 0) {
        d = -d;
    }
    long double e = expected < 0 ? -expected : expected;
    return e == 0 ? d : d / e;
}

} // namespace device_test
