// `run NETLIST [--csv FILE] [--png FILE]`: solves a netlist's .op and .dc.
#include "analysis.h"
#include "circuit.h"
#include "commands.h"
#include "console.h"
#include "plot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace host {

namespace {

struct RunOptions {
    std::wstring netlist, csv, png;
    bool spice = false;
};

bool readOptions(const Arguments& args, RunOptions& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        if ((args[k] == L"--csv" || args[k] == L"--png") && k + 1 < args.size()) {
            std::wstring& target = args[k] == L"--csv" ? o.csv : o.png;
            target = args[++k];
        } else if (args[k] == L"--spice") {
            o.spice = true;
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

} // namespace

int runNetlist(Session& session, const Arguments& args) {
    RunOptions options;
    if (!readOptions(args, options)) {
        printErrorLine(L"usage: tarvexhost run NETLIST [--csv FILE] [--png FILE] [--spice]");
        return 2;
    }
    std::wstring text;
    if (!readFile(options.netlist, text)) {
        printErrorLine(L"host: cannot read " + options.netlist);
        return 1;
    }
    NetlistError error;
    auto netlist = parseNetlist(text, error);
    std::unique_ptr<Circuit> circuit;
    if (netlist) {
        circuit = Circuit::build(session, *netlist, error);
    }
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
    return 0;
}

} // namespace host
