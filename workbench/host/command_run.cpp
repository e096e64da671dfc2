// `run NETLIST [--csv FILE] [--png FILE] [--spice] [--timing]`: solves a netlist's .op and .dc;
// --timing tells the time of each step and the peak memory on standard error.
#include "analysis.h"
#include "circuit.h"
#include "commands.h"
#include "console.h"
#include "file_bytes.h"
#include "number_format.h"
#include "options.h"
#include "plot.h"
#include "step_clock.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace host {

namespace {

// Solves a netlist and prints or writes the results. The arguments are checked before any file is
// read; the netlist bytes are then parsed and built into a circuit, which is either printed as
// SPICE text or handed to the analysis. There the operating point, when wanted, is solved before
// the sweeps, and each solution lands in a table that feeds the console, the CSV or the plot. One
// clock runs from before parsing to the timing report. Wrong arguments give status 2, later
// failures 1.
constexpr const wchar_t* kUsage =
    L"usage: tarvexhost run NETLIST [--csv FILE] [--png FILE] [--spice] [--isothermal] [--timing]";

// An empty csv or png means that output was not asked for; the later steps test for exactly that.
struct RunOptions {
    std::wstring netlist, csv, png;
    bool spice = false;
    bool isothermal = false;
    bool timing = false;
};

// False after saying what is wrong with the arguments.
bool readOptions(const Arguments& args, RunOptions& o) {
    ParsedOptions parsed;
    std::wstring problem;
    // The flag beside each name tells whether the option takes a value: those with true are read
    // back with value(), the others with has().
    if (!parseOptions(args,
                      {{L"--csv", true},
                       {L"--png", true},
                       {L"--spice", false},
                       {L"--isothermal", false},
                       {L"--timing", false}},
                      1, parsed, problem)) {
        printErrorLine(L"host: run: " + problem);
        return false;
    }
    if (parsed.positional.empty()) {
        printErrorLine(L"host: run: no netlist given");
        return false;
    }
    o.netlist = parsed.positional[0];
    o.csv = parsed.value(L"--csv");
    o.png = parsed.value(L"--png");
    o.spice = parsed.has(L"--spice");
    o.isothermal = parsed.has(L"--isothermal");
    o.timing = parsed.has(L"--timing");
    // Checked before anything is opened for writing, since the results would otherwise replace the
    // input.
    for (const std::wstring* output : {&o.csv, &o.png}) {
        if (!output->empty() && sameFile(*output, o.netlist)) {
            printErrorLine(L"host: run: " + *output + L" is the netlist itself");
            return false;
        }
    }
    // The CSV is written first, so a shared name would let the plot overwrite it.
    if (!o.csv.empty() && !o.png.empty() && sameFile(o.csv, o.png)) {
        printErrorLine(L"host: run: --csv and --png name the same file");
        return false;
    }
    return true;
}

// One curve per current column and outer sweep value, over the inner sweep.
std::vector<Curve> sweptCurrents(const Table& table) {
    std::vector<Curve> curves;
    // The sweep columns come first in the table and serve as x value and label, so the curves
    // start after them.
    for (std::size_t c = static_cast<std::size_t>(table.sweepColumns); c < table.columns.size();
         ++c) {
        if (table.columns[c].rfind(L"v(", 0) == 0 || table.columns[c].rfind(L"temp(", 0) == 0) {
            continue;
        }
        for (const auto& row : table.rows) {
            std::wstring label = table.columns[c];
            if (table.sweepColumns > 1) {
                label += L" " + table.columns[1] + L"=" + engineering(row[1], L"V");
            }
            // Consecutive rows with the same label extend one curve, which relies on the rows of
            // one outer value standing together. Two current columns, two outer values and three
            // inner points give four curves of three points.
            if (curves.empty() || curves.back().label != label) {
                curves.push_back({label, {}, {}});
            }
            curves.back().x.push_back(row[0]);
            curves.back().y.push_back(row[c]);
        }
    }
    return curves;
}

// Prints the table's last row, so the table must hold at least one. Values are matched to names by
// position, which works because analyse fills op.columns from the same resultColumns call.
void printOperatingPoint(const Circuit& circuit, const Table& table) {
    std::vector<std::wstring> columns = resultColumns(circuit);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const wchar_t* unit = columns[k].rfind(L"v(", 0) == 0      ? L"V"
                              : columns[k].rfind(L"temp(", 0) == 0 ? L"C"
                                                                   : L"A";
        printLine(columns[k] + L" = " + engineeringText(table.rows.back()[k], unit));
    }
    for (const PlacedDevice& p : circuit.devices()) {
        if (p.device == nullptr || p.device->kind != L'M') {
            continue;
        }
        for (const auto& op : circuit.operatingPoint(p)) {
            // Turns the circuit-wide element index into a number counted from 1 within the device:
            // element 12 of a device whose first element is 10 prints as 3.
            int own = op.element - p.firstElement + 1;
            // A nonzero resistance marks the element as a resistor; otherwise its capacitance is
            // shown.
            printLine(p.device->name + L" element " + std::to_wstring(own) +
                      (op.resistance != 0 ? L": R = " + engineeringText(op.resistance, L"Ohm")
                                          : L": C = " + engineeringText(op.capacitance, L"F")));
        }
    }
}

// The plugin's destruction messages, one per line.
void printMessages(const std::wstring& messages) {
    std::size_t start = 0;
    for (std::size_t end; (end = messages.find(L';', start)) != std::wstring::npos;
         start = end + 1) {
        printLine(messages.substr(start, end - start));
    }
    // A last message without a semicolon is still printed: "a;b" gives two lines, "a;" one, and an
    // empty text none.
    if (start < messages.size()) {
        printLine(messages.substr(start));
    }
}

// The first failure ends the writing, so a CSV that cannot be written also means no plot, while a
// CSV already written stays when the plot fails.
bool writeResults(const RunOptions& options, const Table& table, const std::wstring& title) {
    if (!options.csv.empty()) {
        if (!writeCsv(options.csv, table)) {
            printErrorLine(L"host: cannot write " + options.csv);
            return false;
        }
        printLine(L"wrote " + options.csv);
    }
    if (!options.png.empty()) {
        // Column 0 is the inner sweep here, because analyse turns away --png for a netlist without
        // sweeps.
        PlotText labels{title, table.columns[0], L"V", L"I", L"A"};
        if (!writePlot(options.png, labels, sweptCurrents(table))) {
            printErrorLine(L"host: cannot write " + options.png);
            return false;
        }
        printLine(L"wrote " + options.png);
    }
    return true;
}

} // namespace

std::wstring seconds(double s) {
    wchar_t text[32];
    swprintf(text, 32, L"%.3f s", s);
    return text;
}

// What each step took: the netlist read, the circuit built, the solves.
struct RunTimes {
    StepClock clock;
    // Both are clock readings since the start, not durations, so the build time is their
    // difference: parsed at 0.2 and built at 0.5 report a build of 0.300 s.
    double parsed = 0, built = 0;
    void report(const Circuit& circuit) const {
        // Goes to standard error so that redirected results stay free of timing text. The total
        // also covers printing and writing, so it can exceed the sum of the three steps.
        printErrorLine(L"timing: parse " + seconds(parsed) + L", build " + seconds(built - parsed) +
                       L", solve " + seconds(circuit.solveSeconds()) + L", all " +
                       seconds(clock.seconds()) + L"; peak memory " +
                       std::to_wstring(std::lround(StepClock::peakMegabytes())) + L" MB");
    }
};

namespace {

// The netlist decoded and parsed, and its circuit built, each step timed;
// nothing after the error is printed.
std::unique_ptr<Circuit> buildCircuit(Session& session, const RunOptions& options,
                                      const std::string& bytes, RunTimes& times,
                                      std::optional<Netlist>& netlist) {
    // Shared by both steps: the build runs only after a successful parse, so the error printed
    // below belongs to whichever step failed. A failed parse leaves the circuit null, and one test
    // covers both.
    NetlistError error;
    netlist = readNetlist(bytes, error);
    times.parsed = times.clock.seconds();
    std::unique_ptr<Circuit> circuit;
    if (netlist) {
        circuit = Circuit::build(session, *netlist, error);
    }
    times.built = times.clock.seconds();
    if (!circuit) {
        printErrorLine(options.netlist + L":" + std::to_wstring(error.line) + L": " +
                       error.message);
    }
    return circuit;
}

// The operating point (of a netlist that asks for it or has no sweep) and
// the sweeps, printed or written; the exit status.
int analyse(Circuit& circuit, const Netlist& netlist, const RunOptions& options,
            const RunTimes& times) {
    // Refused before solving, so no results are printed for a request that cannot be met.
    if (!options.png.empty() && netlist.sweeps.empty()) {
        printErrorLine(options.netlist + L": --png draws a .dc sweep, and the netlist has none");
        return 1;
    }
    // Set ahead of both solves, so the operating point and the sweeps run in the same mode.
    circuit.setCommit(options.isothermal ? Commit::Isothermal : Commit::ElectroThermal);
    Table op;
    op.noteColumn = L"destruction";
    if (netlist.operatingPoint || netlist.sweeps.empty()) {
        op.columns = resultColumns(circuit);
        // The empty list means no sweep values, so this table's columns are results only.
        if (!solvePoint(circuit, {}, op)) {
            printErrorLine(options.netlist + L": no operating point: " + circuit.failure());
            return 1;
        }
        printOperatingPoint(circuit, op);
        printMessages(op.notes.back());
    }
    // Without sweeps the operating point is what goes to the CSV. With sweeps it is only printed,
    // and the files hold the sweep table.
    if (netlist.sweeps.empty()) {
        bool written = writeResults(options, op, netlist.title);
        if (options.timing) {
            times.report(circuit);
        }
        return written ? 0 : 1;
    }
    Table table;
    table.noteColumn = L"destruction";
    std::wstring failure;
    if (!runSweeps(circuit, netlist, table, failure)) {
        printErrorLine(options.netlist + L": " + failure);
        return 1;
    }
    // The sweep table goes to the console only when no file was asked for.
    if (options.csv.empty() && options.png.empty()) {
        printTable(table);
    }
    // The status is kept until the timing is out, so --timing reports even when writing failed.
    bool written = writeResults(options, table, netlist.title);
    if (options.timing) {
        times.report(circuit);
    }
    return written ? 0 : 1;
}

} // namespace

int runNetlist(Session& session, const Arguments& args) {
    RunOptions options;
    if (!readOptions(args, options)) {
        printErrorLine(kUsage);
        return 2;
    }
    std::string bytes;
    if (!readFileBytes(options.netlist, bytes)) {
        printErrorLine(L"host: cannot read " + options.netlist);
        return 1;
    }
    RunTimes times;
    std::optional<Netlist> netlist;
    // Fills netlist as well as returning the circuit. A circuit exists only if the netlist was
    // parsed, which is why netlist is dereferenced below without a test of its own.
    std::unique_ptr<Circuit> circuit = buildCircuit(session, options, bytes, times, netlist);
    if (!circuit) {
        return 1;
    }
    // Returns ahead of analyse, so --csv, --png, --isothermal and --timing have no effect together
    // with --spice.
    if (options.spice) {
        printLine(spiceEquivalent(session, *netlist, *circuit));
        return 0;
    }
    return analyse(*circuit, *netlist, options, times);
}

} // namespace host
