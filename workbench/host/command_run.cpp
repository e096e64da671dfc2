// `run NETLIST [--csv FILE] [--png FILE] [--spice] [--timing]`: solves a netlist's .op and .dc;
// --timing tells the time of each step and the peak memory on standard error.
#include "analysis.h"
#include "circuit.h"
#include "commands.h"
#include "console.h"
#include "plot.h"

#include <psapi.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace host {

namespace {

struct RunOptions {
    std::wstring netlist, csv, png;
    bool spice = false;
    bool timing = false; // the time of each step and the peak memory, on standard error
};

bool readOptions(const Arguments& args, RunOptions& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        if ((args[k] == L"--csv" || args[k] == L"--png") && k + 1 < args.size()) {
            std::wstring& target = args[k] == L"--csv" ? o.csv : o.png;
            target = args[++k];
        } else if (args[k] == L"--spice") {
            o.spice = true;
        } else if (args[k] == L"--timing") {
            o.timing = true;
        } else if (o.netlist.empty() && args[k].rfind(L"--", 0) != 0) {
            o.netlist = args[k];
        } else {
            return false;
        }
    }
    return !o.netlist.empty();
}

bool readFile(const std::wstring& path, std::wstring& text) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text = fromUtf8(bytes);
    return true;
}

// One curve per current column and outer sweep value, over the inner sweep.
std::vector<Curve> sweptCurrents(const Table& table) {
    std::vector<Curve> curves;
    for (std::size_t c = static_cast<std::size_t>(table.sweepColumns); c < table.columns.size();
         ++c) {
        if (table.columns[c].rfind(L"v(", 0) == 0) {
            continue;
        }
        for (const auto& row : table.rows) {
            std::wstring label = table.columns[c];
            if (table.sweepColumns > 1) {
                label += L" " + table.columns[1] + L"=" + engineering(row[1], L"V");
            }
            if (curves.empty() || curves.back().label != label) {
                curves.push_back({label, {}, {}});
            }
            curves.back().x.push_back(row[0]);
            curves.back().y.push_back(row[c]);
        }
    }
    return curves;
}

void printOperatingPoint(const Circuit& circuit, const Table& table) {
    std::vector<std::wstring> columns = resultColumns(circuit);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        printLine(columns[k] + L" = " + std::to_wstring(table.rows.back()[k]));
    }
    for (const PlacedDevice& p : circuit.devices()) {
        if (p.device == nullptr || p.device->kind != L'M') {
            continue;
        }
        for (const auto& op : circuit.operatingPoint(p)) {
            int own = op.element - p.firstElement + 1;
            printLine(p.device->name + L" element " + std::to_wstring(own) +
                      (op.resistance != 0 ? L": R = " + engineering(op.resistance, L"Ohm")
                                          : L": C = " + engineering(op.capacitance, L"F")));
        }
    }
}

// Seconds since the command began, and the peak memory of the process.
class StepClock {
  public:
    StepClock() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) /
               static_cast<double>(frequency_.QuadPart);
    }
    static double peakMegabytes() {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
            return 0;
        }
        return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }

  private:
    LARGE_INTEGER frequency_{}, start_{};
};

std::wstring seconds(double s) {
    wchar_t text[32];
    swprintf(text, 32, L"%.3f s", s);
    return text;
}

} // namespace

int runNetlist(Session& session, const Arguments& args) {
    RunOptions options;
    if (!readOptions(args, options)) {
        printErrorLine(
            L"usage: tarvexhost run NETLIST [--csv FILE] [--png FILE] [--spice] [--timing]");
        return 2;
    }
    std::wstring text;
    if (!readFile(options.netlist, text)) {
        printErrorLine(L"host: cannot read " + options.netlist);
        return 1;
    }
    StepClock clock;
    NetlistError error;
    auto netlist = parseNetlist(text, error);
    const double parsed = clock.seconds();
    std::unique_ptr<Circuit> circuit;
    if (netlist) {
        circuit = Circuit::build(session, *netlist, error);
    }
    const double built = clock.seconds();
    if (!circuit) {
        printErrorLine(options.netlist + L":" + std::to_wstring(error.line) + L": " +
                       error.message);
        return 1;
    }
    if (options.spice) {
        printLine(spiceEquivalent(session, *netlist, *circuit));
        return 0;
    }
    if (netlist->operatingPoint || netlist->sweeps.empty()) {
        Table op;
        if (!solvePoint(*circuit, {}, op)) {
            printErrorLine(options.netlist + L": no operating point: the solver did not converge");
            return 1;
        }
        printOperatingPoint(*circuit, op);
    }
    if (!netlist->sweeps.empty()) {
        Table table;
        std::wstring failure;
        if (!runSweeps(*circuit, *netlist, table, failure)) {
            printErrorLine(options.netlist + L": " + failure);
            return 1;
        }
        if (options.csv.empty() && options.png.empty()) {
            printTable(table);
        }
        if (!options.csv.empty() && !writeCsv(options.csv, table)) {
            printErrorLine(L"host: cannot write " + options.csv);
            return 1;
        }
        PlotText labels{netlist->title, table.columns[0], L"V", L"I", L"A"};
        if (!options.png.empty() && !writePlot(options.png, labels, sweptCurrents(table))) {
            printErrorLine(L"host: cannot write " + options.png);
            return 1;
        }
    }
    if (options.timing) {
        printErrorLine(L"timing: parse " + seconds(parsed) + L", build " + seconds(built - parsed) +
                       L", solve " + seconds(circuit->solveSeconds()) + L", all " +
                       seconds(clock.seconds()) + L"; peak memory " +
                       std::to_wstring(static_cast<long>(StepClock::peakMegabytes() + 0.5)) +
                       L" MB");
    }
    return 0;
}

} // namespace host
