// A netlist turned into the host's records: components placed through the
// plugins' MakeCompo, expanded through their InitParCompo, pin terminals
// joined into nodes, nodes and branches numbered, evaluators looked up, and a
// calculation block for the math library's Newton.
#pragma once

#include "export_signatures.h"
#include "host_array.h"
#include "host_records.h"
#include "netlist.h"
#include "session.h"
#include "solve_clock.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One netlist device as placed: its component and its elements.
struct PlacedDevice {
    const Device* device = nullptr;
    std::int32_t component = -1;
    std::int32_t firstElement = 0, lastElement = -1;
    std::int32_t sourceElement = -1; // V: the element whose first value is the voltage
    std::int32_t seriesElement = -1; // V: its series resistance, made a wire
    std::int32_t currentBranch = -1; // V: branch of the source; M: branch of its drain element
    int currentSign = 1;             // M: -1 when that branch's current leaves by the drain pin
    double channel = 0;              // M: 1 N channel, 2 P channel
};

// What a solved point goes through besides Newton: nothing; the commit
// operations (5) of every branch, which check the transistors' destruction
// limits and give back their messages, the temperatures kept at the
// ambient; or those commits repeated until every transistor's temperature
// (self-heating through its thermal resistance) settles.
enum class Commit { None, Isothermal, ElectroThermal };

class Circuit {
  public:
    // Builds everything; on failure returns nothing after `error` names the line.
    static std::unique_ptr<Circuit> build(Session& session, const Netlist& netlist,
                                          NetlistError& error);

    // Sets a source's value (volts) for the next solve.
    void setSource(const std::wstring& name, double volts);
    // The elements of the sources of that name (any case), so that a sweep
    // finds them once and sets them at every point without comparing names.
    std::vector<std::int32_t> sourceElements(const std::wstring& name) const;
    void setSourceElements(const std::vector<std::int32_t>& elements, double volts);
    // Solves the circuit for the present source values, starting from the
    // last solution (and, electro-thermal, from the last temperatures); false
    // when Newton fails or the temperatures find no equilibrium.
    bool solve();
    void setCommit(Commit mode) { commit_ = mode; }
    Commit commitMode() const { return commit_; }
    // After solve() with commits: the destruction messages of the point (the
    // plugin's texts, in the user's language), ";"-separated; and a
    // transistor's temperature, degrees C.
    const std::wstring& messages() const { return messages_; }
    double temperature(const PlacedDevice& transistor) const;
    // Time spent in Newton since the circuit was built.
    double solveSeconds() const { return solveClock_.seconds(); }
    // Solves with another math library's Newton from now on (a benchmark
    // compares two builds of it in one run).
    void useNewton(NewtonFn newton) { newton_ = newton; }
    // Every branch evaluated by `from` is evaluated by `to` from now on (a
    // benchmark compares two builds of a plugin in one run).
    void useEvaluator(TCalCompo from, TCalCompo to) {
        for (std::int32_t k = 0; k < evaluators_.size(); ++k) {
            if (evaluators_[k] == from) {
                evaluators_[k] = to;
            }
        }
    }

    // After solve(): potential of a netlist node (by name, or by its index in
    // nodeNames()), current of a device (by name, or by its index in
    // devices(); V: from + through the source to -, as SPICE reports it;
    // M: into the drain), evaluated through the device's own branch.
    double nodeVoltage(const std::wstring& node) const;
    double nodeVoltage(std::size_t netIndex) const;
    double deviceCurrent(const std::wstring& name);
    double deviceCurrent(std::size_t deviceIndex);
    const std::vector<std::wstring>& nodeNames() const { return nodeNames_; }
    const std::vector<PlacedDevice>& devices() const { return placed_; }

    // The operating-point values of one of a transistor's own elements.
    struct OperatingPoint {
        std::int32_t element;
        double resistance, capacitance;
    };
    std::vector<OperatingPoint> operatingPoint(const PlacedDevice& transistor) const;

    // After a failed solve(): why, as the user reads it.
    const std::wstring& failure() const { return failure_; }

    // The parameter block of a transistor.
    const double* parameterBlock(const PlacedDevice& transistor) const;

  private:
    explicit Circuit(Session& session) : session_(session) {}
    bool place(const Netlist& netlist, NetlistError& error);
    bool placeDevice(PlacedDevice& placed, NetlistError& error);
    bool expand(PlacedDevice& placed, NetlistError& error);
    bool joinNodes(NetlistError& error);
    void nameNetlistNodes();
    bool checkSources(NetlistError& error);
    bool numberBranches(NetlistError& error);
    bool indexBranches(NetlistError& error);
    bool reachesGround(NetlistError& error) const;
    bool findEvaluators(NetlistError& error);
    void findMeasuredBranches();
    std::wstring nameOfNode(int node) const;
    void fillBlock(double temperature, std::optional<double> tolerance);
    void orderPotentials();
    std::int32_t pinNode(const PlacedDevice& placed, int pin) const;
    std::int32_t drainElement(const PlacedDevice& placed, int& sign) const;
    void computePotentials();
    bool newtonSolve();
    bool commitPoint(); // operation 5 on every branch; false when one fails
    void addMessages(std::int32_t element, const std::wstring& text);
    bool settleTemperatures(); // solve and commit until the temperatures settle

    Session& session_;
    std::vector<PlacedDevice> placed_;
    std::int32_t groundComponent_ = -1;
    OwnedHostArray<AComposant> components_;
    OwnedHostArray<RComposant> elements_;
    std::int32_t lastElement_ = -1;
    std::vector<std::unique_ptr<double[]>> blocks_;
    std::map<std::wstring, int> netNode_; // netlist node name -> index in nodeNames_
    std::vector<std::wstring> nodeNames_;
    std::vector<int> nodeOfNet_;    // netlist node index -> circuit node number
    std::vector<double> potential_; // by circuit node number
    std::vector<std::pair<std::int32_t, int>> treeOrder_; // branch, node it reaches from ground
    int nodeCount_ = 0;                                   // non-ground nodes
    std::int32_t lastBranch_ = -1;
    OwnedHostArray<TGest> gest_;
    OwnedHostArray<TCalCompo> evaluators_;
    OwnedHostArray<Extended> branchVoltages_, previous_, temperatures_, currents_;
    std::vector<OwnedHostArray<Extended>> incidenceRows_;
    OwnedHostArray<Extended*> incidence_;
    TBlockPar block_{};
    std::vector<std::int32_t> branchElement_; // branch -> element
    SolveClock solveClock_;
    NewtonFn newton_ = nullptr;
    FuncCompoFn funcCompo_ = nullptr;
    std::wstring failure_;
    Commit commit_ = Commit::None;
    std::wstring messages_;
    double ambient_ = 27;
};

} // namespace host
