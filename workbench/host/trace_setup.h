// The curve tracer's set-up of a model, shared by the output family and the
// transfer characteristic: its defaults and its circuit as a netlist.
#pragma once

#include "commands.h"
#include "netlist.h"

#include <string>
#include <vector>

namespace host {

constexpr int kDrainSteps = 517;
constexpr int kGateSteps = 20;
constexpr double kTraceTemperature = 25; // degrees C, the tracer's default

struct TraceSetup {
    bool nChannel = true;
    bool ownBulk = true;
    double vt0 = 0, go = 0, drainMax = 0, gateStep = 0;
};

// The tracer's defaults from a placed transistor's parameter block; false
// when the model has no threshold.
bool traceSetup(const double* parameters, TraceSetup& setup);

// The tracer's circuit: the drain source swept in `drainSteps` steps inside
// the gate source's twenty steps from the threshold.
Netlist traceNetlist(const std::wstring& model, const TraceSetup& setup,
                     int drainSteps = kDrainSteps);

// `trace MODEL --transfer`: Id(Vgs) at each drain voltage (volts; empty for
// 10, 25, 50, 75 and 100 % of the voltage limit) and its transconductance,
// into DIR/transfer.csv and DIR/transfer.png.
int traceTransfer(Session& session, const std::wstring& model, const TraceSetup& setup,
                  const double* parameters, std::vector<double> drainVoltages,
                  const std::wstring& folder);

} // namespace host
