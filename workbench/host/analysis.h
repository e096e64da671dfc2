// Running a netlist's analyses on a built circuit: the operating point and
// DC sweeps, as tables of named columns.
#pragma once

#include "circuit.h"
#include "netlist.h"

#include <string>
#include <vector>

namespace host {

struct Table {
    std::vector<std::wstring> columns; // sweep variables first
    std::vector<std::vector<double>> rows;
    int sweepColumns = 0;
    // A last column of texts, one per row, when it has a name.
    std::wstring noteColumn;
    std::vector<std::wstring> notes;
};

// The columns every result holds: node voltages, then device currents.
std::vector<std::wstring> resultColumns(const Circuit& circuit);

// Solves the circuit at the present source values and appends the results.
bool solvePoint(Circuit& circuit, std::vector<double> sweepValues, Table& table);

// The whole .dc analysis (one or two sweeps), false at the first failed point
// with `failure` describing it.
bool runSweeps(Circuit& circuit, const Netlist& netlist, Table& table, std::wstring& failure);

// Values of one sweep, start to stop inclusive.
std::vector<double> sweepValues(const Sweep& sweep);

void printTable(const Table& table);
bool writeCsv(const std::wstring& path, const Table& table);

} // namespace host
