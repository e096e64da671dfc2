// `trace [MODEL] [--out DIR] [--steps N] [--timing] [--spice] [--transfer [--vds V,...]]`: the
// output characteristic Id(Vds) of a model of the database (default: the first), as the curve
// tracer draws it: the drain voltage from 0 to the model's voltage limit in 517 steps, the gate
// voltage from the zero-bias threshold up through twenty steps of the gate range. Writes
// DIR/trace.png, with the model's current, voltage and power limits and the points beyond them,
// and DIR/trace.csv with a column naming the limits each point exceeds (DIR defaults to out), and
// a line per curve; --timing adds the solve time, --spice prints the ngspice equivalent of the
// sweep instead, --steps sets the drain steps (517). --transfer traces Id(Vgs) instead
// (command_transfer.cpp).
#include "analysis.h"
#include "circuit.h"
#include "commands.h"
#include "console.h"
#include "device_limits.h"
#include "masked_arithmetic.h"
#include "mos/device_relations.h"
#include "mos/model_slots.h"
#include "number_format.h"
#include "options.h"
#include "plot.h"
#include "plugin_calls.h"
#include "trace_setup.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace host {

namespace {

namespace slot = tarvex::device::slot;

constexpr double kFallbackVoltage = 5; // V, for a model without voltage limit
constexpr int kMaxDrainSteps = 100000;
constexpr const wchar_t* kUsage = L"usage: tarvexhost trace [MODEL] [--out DIR] [--steps N] "
                                  L"[--timing] [--spice] [--transfer [--vds V,...]]";

std::wstring fixed(double v, int decimals) {
    wchar_t text[48];
    swprintf(text, 48, L"%.*f", decimals, v);
    return text;
}

// "1,2.5,10": drain voltages with SPICE suffixes.
bool readVoltages(const std::wstring& text, std::vector<double>& volts) {
    volts.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L',', start);
        std::wstring item = text.substr(start, end == std::wstring::npos ? end : end - start);
        auto v = parseSpiceNumber(item);
        if (!v || !std::isfinite(*v)) {
            return false;
        }
        volts.push_back(*v);
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return !volts.empty();
}

// The first slot the trace reads that holds no finite number, described by
// the record fields it comes from; empty when all are usable.
std::wstring unusableField(const double* P) {
    const int slots[] = {0, 1, 2, 3, 5, 6, 12, 13, 14, 17, 19, 20, 21, 22, 23, 25};
    for (int n : slots) {
        if (!std::isfinite(P[n])) {
            std::wstring value = std::isnan(P[n]) ? L"nan" : P[n] > 0 ? L"inf" : L"-inf";
            return (n == 17 ? std::wstring(L"Cox, field 17 over field 4,")
                            : L"field " + std::to_wstring(n)) +
                   L" is " + value;
        }
    }
    return {};
}

} // namespace

// The tracer's defaults from the model: Vt0 and Go as the editor works them
// out at 298.15 K, the gate range from the gate-voltage limit, or from the
// gate voltage at which the square law reaches the current limit.
bool traceSetup(const double* P, TraceSetup& s) {
    // Values of a model record: the relations run masked and are judged by
    // their results, as nothing the host computes from outside may trap.
    MaskedArithmetic guard;
    namespace device = tarvex::device;
    device::BiasFree r = device::roomTemperatureRelations(P);
    if (r.failure != device::RelationFailure::None) {
        return false;
    }
    s.nChannel = P[slot::Channel] == device::kNChannel;
    s.ownBulk = P[slot::BulkTied] == 0;
    s.vt0 = static_cast<double>(r.Vt0);
    long double mu =
        device::mobility(device::Profile::Editor, s.nChannel, device::kRoomTemperature);
    s.go = static_cast<double>(
        device::currentFactor(mu, P[slot::Width], P[slot::Length], P[slot::Cox]));
    double gate = 0;
    if (P[slot::GateLimit] != 0) {
        gate = P[slot::GateLimit];
    } else if (s.go == 0 || P[slot::CurrentLimit] <= 0) {
        gate = P[slot::VoltageLimit];
    } else {
        gate = std::sqrt(2 * P[slot::CurrentLimit] / s.go) + s.vt0;
    }
    double range = gate - s.vt0;
    s.drainMax = P[slot::VoltageLimit] > 0 ? P[slot::VoltageLimit] : kFallbackVoltage;
    s.gateStep = range > 0 ? range / kGateSteps : kFallbackVoltage / kGateSteps;
    return std::isfinite(s.vt0) && std::isfinite(s.gateStep);
}

// The tracer's circuit as a netlist: N channel, drain source to the drain and
// gate source to the gate, source grounded; P channel mirrored, the drain
// grounded and both sources measured from the source node.
Netlist traceNetlist(const std::wstring& model, const TraceSetup& s, int drainSteps) {
    Netlist net;
    net.title = L"Id(Vds) of " + model;
    net.temperature = kTraceTemperature;
    auto add = [&](wchar_t kind, std::wstring name, std::vector<std::wstring> nodes) {
        Device d;
        d.kind = kind;
        d.name = std::move(name);
        d.nodes = std::move(nodes);
        d.model = kind == L'M' ? model : L"";
        net.devices.push_back(d);
    };
    if (s.nChannel) {
        add(L'V', L"Vds", {L"d", L"0"});
        add(L'V', L"Vgs", {L"g", L"0"});
        add(L'M', L"M1",
            s.ownBulk ? std::vector<std::wstring>{L"d", L"g", L"0", L"0"}
                      : std::vector<std::wstring>{L"d", L"g", L"0"});
    } else {
        add(L'V', L"Vds", {L"s", L"0"});
        add(L'V', L"Vgs", {L"s", L"g"});
        add(L'M', L"M1",
            s.ownBulk ? std::vector<std::wstring>{L"0", L"g", L"s", L"s"}
                      : std::vector<std::wstring>{L"0", L"g", L"s"});
    }
    Sweep drain;
    drain.source = L"Vds";
    drain.start = 0;
    drain.stop = s.drainMax;
    drain.step = s.drainMax / drainSteps;
    Sweep gate;
    gate.source = L"Vgs";
    gate.start = s.vt0;
    gate.stop = s.vt0 + kGateSteps * s.gateStep;
    gate.step = s.gateStep;
    net.sweeps = {drain, gate};
    return net;
}

namespace {

struct TraceOptions {
    std::wstring model; // empty: the database's first
    std::wstring folder = L"out";
    bool timing = false;
    bool spice = false;
    bool transfer = false;
    std::vector<double> drainVoltages; // --vds, for --transfer
    int drainSteps = kDrainSteps;
};

// The command's options; false after the usage was printed.
bool readTraceOptions(const Arguments& args, TraceOptions& o) {
    ParsedOptions parsed;
    if (!commandArguments(L"trace", args,
                          {{L"--out", true},
                           {L"--steps", true},
                           {L"--timing", false},
                           {L"--spice", false},
                           {L"--transfer", false},
                           {L"--vds", true}},
                          0, 1, kUsage, parsed)) {
        return false;
    }
    o.model = parsed.positional.empty() ? L"" : parsed.positional[0];
    if (parsed.has(L"--out")) {
        o.folder = parsed.value(L"--out");
    }
    o.timing = parsed.has(L"--timing");
    o.spice = parsed.has(L"--spice");
    o.transfer = parsed.has(L"--transfer");
    if (parsed.has(L"--vds") && !readVoltages(parsed.value(L"--vds"), o.drainVoltages)) {
        printErrorLine(L"host: trace: --vds " + parsed.value(L"--vds") +
                       L": expected drain voltages as V,V,...");
        printErrorLine(kUsage);
        return false;
    }
    if (parsed.has(L"--steps")) {
        auto steps = wholeNumber(parsed.value(L"--steps"), 1, kMaxDrainSteps);
        if (!steps) {
            printErrorLine(L"host: trace: --steps takes a whole number from 1 to " +
                           std::to_wstring(kMaxDrainSteps) + L", not " + parsed.value(L"--steps"));
            printErrorLine(kUsage);
            return false;
        }
        o.drainSteps = *steps;
    }
    return true;
}

// The model to trace, the database's first when none is named; false after
// a report.
bool findModel(Session& session, std::wstring& model) {
    auto names = catalogueNames(session);
    if (names.empty()) {
        printErrorLine(L"host: the model database holds no model");
        return false;
    }
    if (model.empty()) {
        model = names.front();
    }
    if (modelRecord(session, model) == 0) {
        printErrorLine(L"host: no model named " + model + L" in DBMos.xml");
        return false;
    }
    return true;
}

// The family of output curves: Id into the drain of an N channel, out of
// the drain of a P channel, a curve per gate voltage, and the limits each
// point exceeds.
struct Family {
    Table table;
    std::vector<Curve> curves;
};

Family familyOf(const Table& solved, const TraceSetup& setup, const DeviceLimits& limits) {
    Family f;
    std::size_t idColumn = solved.columns.size() - 1;
    double sign = setup.nChannel ? 1 : -1;
    Table& trace = f.table;
    trace.columns = {setup.nChannel ? L"Vds" : L"Vsd", setup.nChannel ? L"Vgs" : L"Vsg", L"Id"};
    trace.sweepColumns = 2;
    trace.noteColumn = L"limit";
    for (const auto& row : solved.rows) {
        double id = sign * row[idColumn];
        trace.rows.push_back({row[0], row[1], id});
        trace.notes.push_back(limits.exceeded(row[0], row[1], id));
        std::wstring label = trace.columns[1] + L"=" + engineering(row[1], L"V");
        if (f.curves.empty() || f.curves.back().label != label) {
            f.curves.push_back({label, {}, {}});
        }
        f.curves.back().x.push_back(row[0]);
        f.curves.back().y.push_back(id);
        f.curves.back().marked.push_back(!trace.notes.back().empty());
    }
    return f;
}

// trace.csv and trace.png in `folder`; false after a report.
bool writeFamily(const Family& f, const std::wstring& model, const DeviceLimits& limits,
                 const std::wstring& folder, std::wstring& csv, std::wstring& png) {
    std::filesystem::create_directories(std::filesystem::path(folder));
    csv = folder + L"/trace.csv";
    png = folder + L"/trace.png";
    Panel family{f.table.columns[0],
                 L"V",
                 L"Id",
                 L"A",
                 f.curves,
                 {limits.current, limits.voltage, limits.power}};
    if (!writeCsv(csv, f.table) ||
        !writePanels(png, L"Tarvex: Id(" + f.table.columns[0] + L") of " + model, {family})) {
        printErrorLine(L"host: cannot write " + csv + L" or " + png);
        return false;
    }
    return true;
}

void printSummary(const Family& f, const std::wstring& model, const TraceSetup& setup,
                  const std::wstring& csv, const std::wstring& png) {
    // The threshold as the sweep starts from it (Vgs, or Vsg of a P
    // channel), and as the info text gives it (Vt, negative for a P channel).
    printLine(L"Model " + model + (setup.nChannel ? L", N channel" : L", P channel") +
              (setup.nChannel ? L", threshold Vgs = Vt0 = " + engineeringText(setup.vt0, L"V")
                              : L", threshold Vsg = " + engineeringText(setup.vt0, L"V") +
                                    L" (Vt = " + engineeringText(-setup.vt0, L"V") + L")") +
              L", Go = " + engineering(setup.go, L"A/V2") + L", at " + fixed(kTraceTemperature, 0) +
              L" C");
    for (const Curve& c : f.curves) {
        printLine(L"  " + c.label + L": Id(" + f.table.columns[0] + L"=" +
                  engineering(c.x.back(), L"V") + L") = " + engineering(c.y.back(), L"A"));
    }
    printLine(std::to_wstring(f.table.rows.size()) + L" points written to " + csv + L" and " + png);
}

// A first placement of the model: its parameter block, and so the trace's
// defaults in `setup`; without a bulk node, which every model takes. Nothing
// after the error is printed.
std::unique_ptr<Circuit> probeModel(Session& session, const std::wstring& model,
                                    TraceSetup& setup) {
    TraceSetup plain;
    plain.ownBulk = false;
    Netlist probe = traceNetlist(model, plain);
    NetlistError error;
    auto first = Circuit::build(session, probe, error);
    if (!first) {
        printErrorLine(L"host: cannot trace " + model + L": " + error.message);
        return nullptr;
    }
    if (std::wstring field = unusableField(first->parameterBlock(first->devices()[2]));
        !field.empty()) {
        printErrorLine(L"host: cannot trace " + model + L": in its record of DBMos.xml, " + field);
        return nullptr;
    }
    if (!traceSetup(first->parameterBlock(first->devices()[2]), setup)) {
        printErrorLine(L"host: cannot trace " + model + L": its record gives no threshold");
        return nullptr;
    }
    return first;
}

// The family of output curves traced, written and summed up; the exit status.
int traceFamily(Session& session, const TraceOptions& o, const TraceSetup& setup,
                const double* parameters) {
    const std::wstring& model = o.model;
    Netlist net = traceNetlist(model, setup, o.drainSteps);
    NetlistError error;
    auto circuit = Circuit::build(session, net, error);
    if (!circuit) {
        printErrorLine(L"host: cannot trace " + model + L": " + error.message);
        return 1;
    }
    if (o.spice) {
        printLine(spiceEquivalent(session, net, *circuit));
        return 0;
    }
    Table table;
    std::wstring failure;
    if (!runSweeps(*circuit, net, table, failure)) {
        printErrorLine(L"host: " + model + L": " + failure);
        return 1;
    }
    double seconds = circuit->solveSeconds();
    const DeviceLimits limits = DeviceLimits::ofBlock(parameters);
    Family family = familyOf(table, setup, limits);
    std::wstring csv, png;
    if (!writeFamily(family, model, limits, o.folder, csv, png)) {
        return 1;
    }
    printSummary(family, model, setup, csv, png);
    if (o.timing) {
        double points = static_cast<double>(family.table.rows.size());
        printLine(L"solve time: " + fixed(seconds * 1e6 / points, 3) + L" us per point, " +
                  fixed(seconds * 1e3, 3) + L" ms in all");
    }
    return 0;
}

} // namespace

int traceModel(Session& session, const Arguments& args) {
    TraceOptions o;
    if (!readTraceOptions(args, o)) {
        return 2;
    }
    if (!findModel(session, o.model)) {
        return 1;
    }
    TraceSetup setup;
    auto first = probeModel(session, o.model, setup);
    if (!first) {
        return 1;
    }
    const double* parameters = first->parameterBlock(first->devices()[2]);
    if (o.transfer) {
        return traceTransfer(session, o.model, setup, parameters, o.drainVoltages, o.folder);
    }
    return traceFamily(session, o, setup, parameters);
}

} // namespace host
