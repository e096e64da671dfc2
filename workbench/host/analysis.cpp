/*
 * Turns solved circuit states into table rows and writes the table to the console or to a CSV
 * file. runSweeps builds the headings, then sets the sources and calls solvePoint for each
 * combination of sweep values. Headings and values are matched by position alone: resultColumns
 * and solvePoint walk nodes, devices and temperatures with the same filters and in the same order,
 * so a change to one has to be made in the other. The sweep values lead each row, the inner sweep
 * first.
 */
#include "analysis.h"

#include "console.h"
#include "masked_arithmetic.h"
#include "number_format.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace host {

// Index 0 of the node names is left out, here and in solvePoint. The commit mode decides whether
// temperature columns exist, so it has to be set before the headings are made and kept until the
// last row.
std::vector<std::wstring> resultColumns(const Circuit& circuit) {
    std::vector<std::wstring> columns;
    for (std::size_t k = 1; k < circuit.nodeNames().size(); ++k) {
        columns.push_back(L"v(" + circuit.nodeNames()[k] + L")");
    }
    for (const PlacedDevice& p : circuit.devices()) {
        if (p.device != nullptr && p.device->kind != L'R') {
            columns.push_back((p.device->kind == L'M' ? L"id(" : L"i(") + p.device->name + L")");
        }
    }
    if (circuit.commitMode() == Commit::ElectroThermal) {
        for (const PlacedDevice& p : circuit.devices()) {
            if (p.device != nullptr && p.device->kind == L'M') {
                columns.push_back(L"temp(" + p.device->name + L")");
            }
        }
    }
    return columns;
}

// The row arrives with its sweep values already in it and is completed here. A failed solve
// returns before the table is touched, so the table holds solved points only.
bool solvePoint(Circuit& circuit, std::vector<double> row, Table& table) {
    if (!circuit.solve()) {
        return false;
    }
    for (std::size_t k = 1; k < circuit.nodeNames().size(); ++k) {
        row.push_back(circuit.nodeVoltage(k));
    }
    // Walks by index because deviceCurrent by index compares no names. Placed entries without a
    // device, and resistors, are skipped just as in the headings.
    for (std::size_t k = 0; k < circuit.devices().size(); ++k) {
        const Device* d = circuit.devices()[k].device;
        if (d != nullptr && d->kind != L'R') {
            row.push_back(circuit.deviceCurrent(k));
        }
    }
    if (circuit.commitMode() == Commit::ElectroThermal) {
        for (const PlacedDevice& p : circuit.devices()) {
            if (p.device != nullptr && p.device->kind == L'M') {
                row.push_back(circuit.temperature(p));
            }
        }
    }
    table.rows.push_back(std::move(row));
    // Notes are added only when the column has a name, one for each row appended here, empty texts
    // included, so that notes[r] belongs to rows[r].
    if (!table.noteColumn.empty()) {
        table.notes.push_back(circuit.messages());
    }
    return true;
}

// A downward sweep works as well, since a negative step with stop below start gives a positive
// span. An empty result means that the three numbers describe no usable sweep.
std::vector<double> sweepValues(const Sweep& s) {
    std::vector<double> values;
    // The volatile write ties the division to the guarded block, so its result is stored before
    // the guard ends.
    volatile double span = 0;
    {
        MaskedArithmetic guard; // values from outside: judged by the result, never trapped
        span = (s.stop - s.start) / s.step;
    }
    // Written as a negation so that NaN is refused too, every comparison with it being false. A
    // zero step gives NaN or an infinity and ends here, before the conversion to long, which is
    // undefined for such values.
    if (!(span >= 0 && span < kMaxSweepPoints)) {
        return values;
    }
    // From 0 to 1 by 0.1 the span is about 10, giving 11 values. The 1e-9 saves the last one if
    // rounding leaves the span just under 10. From 0 to 1 by 0.3 the span is 3.33, giving 4 values
    // that end at 0.9.
    long count = static_cast<long>(std::floor(span + 1e-9)) + 1;
    values.resize(static_cast<std::size_t>(count));
    {
        MaskedArithmetic guard;
        // Multiplying from the start keeps rounding errors from adding up as repeated addition
        // would.
        for (long k = 0; k < count; ++k) {
            values[static_cast<std::size_t>(k)] = s.start + static_cast<double>(k) * s.step;
        }
    }
    for (double v : values) {
        if (!std::isfinite(v)) {
            return {};
        }
    }
    return values;
}

// Needs at least one sweep, because the first is read unconditionally. The columns are rebuilt,
// but rows already in the table stay and new ones follow them.
bool runSweeps(Circuit& circuit, const Netlist& net, Table& table, std::wstring& failure) {
    table.columns.clear();
    for (const Sweep& s : net.sweeps) {
        table.columns.push_back(s.source);
    }
    table.sweepColumns = static_cast<int>(net.sweeps.size());
    for (const auto& c : resultColumns(circuit)) {
        table.columns.push_back(c);
    }
    const bool nested = net.sweeps.size() > 1;
    // With one sweep the outer list holds a single placeholder, so the inner loop runs once; that
    // 0 is neither set on a source nor put in a row.
    std::vector<double> outer = nested ? sweepValues(net.sweeps[1]) : std::vector<double>{0};
    std::vector<double> inner = sweepValues(net.sweeps[0]);
    // The sources found once, and each row given room for all its columns:
    // between two solves no names are compared and no row grows, work that
    // slowed the solves after it.
    const std::vector<std::int32_t> outerSources =
        nested ? circuit.sourceElements(net.sweeps[1].source) : std::vector<std::int32_t>{};
    const std::vector<std::int32_t> innerSources = circuit.sourceElements(net.sweeps[0].source);
    table.rows.reserve(table.rows.size() + outer.size() * inner.size());
    // The first sweep runs fastest: 11 inner and 3 outer values give 33 rows, in 3 groups of 11.
    for (double o : outer) {
        if (nested) {
            circuit.setSourceElements(outerSources, o);
        }
        for (double i : inner) {
            circuit.setSourceElements(innerSources, i);
            std::vector<double> row;
            row.reserve(table.columns.size());
            row.push_back(i);
            if (nested) {
                row.push_back(o);
            }
            // On failure the rows solved so far remain in the table, and the message names the
            // source values of the point that failed.
            if (!solvePoint(circuit, std::move(row), table)) {
                failure =
                    L"no solution at " + net.sweeps[0].source + L" = " + engineeringText(i, L"V");
                if (nested) {
                    failure += L", " + net.sweeps[1].source + L" = " + engineeringText(o, L"V");
                }
                failure += L": " + circuit.failure();
                return false;
            }
        }
    }
    return true;
}

namespace {
// A text as one CSV field: quoted when it holds a separator, a quote or a
// line break (a destruction message's number may carry a decimal comma).
std::wstring csvField(const std::wstring& text) {
    // Inner quotes are doubled inside the added pair, so a"b becomes "a""b". Other texts pass
    // unchanged.
    if (text.find_first_of(L",\"\r\n") == std::wstring::npos) {
        return text;
    }
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        quoted += c == L'"' ? L"\"\"" : std::wstring(1, c);
    }
    return quoted + L"\"";
}
} // namespace

void printTable(const Table& table) {
    std::wstring header;
    for (const auto& c : table.columns) {
        wchar_t cell[64];
        swprintf(cell, 64, L"%16ls", c.c_str());
        header += cell;
    }
    printLine(header);
    for (const auto& row : table.rows) {
        std::wstring line;
        for (double v : row) {
            wchar_t cell[64];
            swprintf(cell, 64, L"%16ls", engineeringText(v).c_str());
            line += cell;
        }
        // The row number comes from the element's address, which works only while row is a
        // reference into the vector; a copy would give a meaningless distance.
        const std::size_t r = static_cast<std::size_t>(&row - table.rows.data());
        if (r < table.notes.size() && !table.notes[r].empty()) {
            line += L"  " + table.notes[r];
        }
        printLine(line);
    }
}

bool writeCsv(const std::wstring& path, const Table& table) {
    // Binary mode keeps the line ends as bare line feeds and the UTF-8 bytes as they are.
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    if (!out) {
        return false;
    }
    std::wstring text;
    for (std::size_t k = 0; k < table.columns.size(); ++k) {
        text += (k ? L"," : L"") + table.columns[k];
    }
    const bool notes = !table.noteColumn.empty();
    text += notes ? L"," + table.noteColumn + L"\n" : L"\n";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (std::size_t k = 0; k < row.size(); ++k) {
            text += (k ? L"," : L"") + shortestText(row[k]);
        }
        // A row without a note still gets its comma and an empty field, to keep the field count
        // equal to the heading's.
        if (notes) {
            text += L"," + csvField(r < table.notes.size() ? table.notes[r] : std::wstring());
        }
        text += L"\n";
    }
    std::string bytes = toUtf8(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace host
