// `montecarlo NETLIST [--runs N] [--csv FILE] [--png FILE]`: tolerance
// analysis. Every run places and sets up the circuit afresh, so that each
// transistor draws the scatter of its data text's tolerances anew, and
// solves the netlist's .dc (or its .op). Prints, per node voltage and
// current, the nominal value, mean, standard deviation, minimum and maximum
// (for a sweep at the point where the spread is widest); the CSV holds every
// run (run 0 the nominal circuit) with the scatter factors each transistor
// drew; the PNG shows the spread of the quantities that vary most.
#include "commands.h"
#include "console.h"
#include "file_bytes.h"
#include "montecarlo.h"
#include "netlist.h"
#include "plot.h"
#include "spread_plot.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace host {

namespace {

constexpr int kDefaultRuns = 100;
constexpr int kMaxRuns = 1000000;
constexpr std::size_t kHistograms = 6, kEnvelopes = 4, kRunsDrawn = 5;
constexpr double kQuietSeconds = 1.0;     // runs shorter than this show no progress
constexpr double kNegligibleShare = 1e-6; // of the largest quantity of a unit

struct Options {
    std::wstring netlist, csv, png;
    int runs = kDefaultRuns;
};

bool readOptions(const Arguments& args, Options& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        if ((args[k] == L"--csv" || args[k] == L"--png") && k + 1 < args.size()) {
            (args[k] == L"--csv" ? o.csv : o.png) = args[k + 1];
            ++k;
        } else if (args[k] == L"--runs" && k + 1 < args.size()) {
            wchar_t* end = nullptr;
            long n = std::wcstol(args[k + 1].c_str(), &end, 10);
            if (end == args[k + 1].c_str() || *end != L'\0' || n < 1 || n > kMaxRuns) {
                return false;
            }
            o.runs = static_cast<int>(n);
            ++k;
        } else if (o.netlist.empty() && args[k].rfind(L"--", 0) != 0) {
            o.netlist = args[k];
        } else {
            return false;
        }
    }
    return !o.netlist.empty();
}

// "montecarlo: run 37 of 200" on one line of standard error, rewritten in
// place, once the runs have taken a while.
class Progress {
  public:
    explicit Progress(int total) : total_(total) {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    ~Progress() {
        if (shown_) {
            std::fputs("\n", stderr);
        }
    }
    void done(int runs) {
        double now = seconds();
        if (now < kQuietSeconds || (now - lastShown_ < 0.2 && runs != total_)) {
            return;
        }
        lastShown_ = now;
        shown_ = true;
        std::fprintf(stderr, "\rmontecarlo: run %d of %d", runs, total_);
        std::fflush(stderr);
    }

  private:
    double seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) /
               static_cast<double>(frequency_.QuadPart);
    }
    int total_;
    LARGE_INTEGER frequency_{}, start_{};
    double lastShown_ = 0;
    bool shown_ = false;
};

std::wstring unitOf(const std::wstring& column) {
    return column.rfind(L"v(", 0) == 0 ? L"V" : L"A";
}

std::wstring number(double v) {
    wchar_t text[40];
    swprintf(text, 40, L"%.9g", v);
    return text;
}

std::wstring cell(const std::wstring& text, int width) {
    return text.size() >= static_cast<std::size_t>(width)
               ? text + L" "
               : text + std::wstring(static_cast<std::size_t>(width) - text.size(), L' ');
}

// Per result column: the row where its deviation is largest, and the spread there.
struct Widest {
    std::size_t column, row;
    Spread spread;
};

std::vector<Widest> widestSpreads(const MonteCarloRuns& runs) {
    std::vector<Widest> list;
    for (std::size_t c = static_cast<std::size_t>(runs.sweepColumns); c < runs.columns.size();
         ++c) {
        Widest w{c, 0, spreadOf(runs, c, 0)};
        for (std::size_t r = 1; r < runs.nominal.rows.size(); ++r) {
            Spread s = spreadOf(runs, c, r);
            if (s.deviation > w.spread.deviation) {
                w = {c, r, s};
            }
        }
        list.push_back(w);
    }
    return list;
}

void printSpreads(const MonteCarloRuns& runs, const std::vector<Widest>& spreads) {
    const bool swept = runs.sweepColumns > 0;
    std::wstring header = cell(L"quantity", 16) + (swept ? cell(L"at", 24) : L"");
    for (const wchar_t* h : {L"nominal", L"mean", L"std dev", L"minimum", L"maximum"}) {
        header += cell(h, 17);
    }
    printLine(header);
    for (const Widest& w : spreads) {
        std::wstring line = cell(runs.columns[w.column], 16);
        if (swept) {
            std::wstring at;
            for (int s = 0; s < runs.sweepColumns; ++s) {
                at += (s ? L"," : L"") + runs.columns[static_cast<std::size_t>(s)] + L"=" +
                      number(runs.nominal.rows[w.row][static_cast<std::size_t>(s)]);
            }
            line += cell(at, 24);
        }
        for (double v : {w.spread.nominal, w.spread.mean, w.spread.deviation, w.spread.minimum,
                         w.spread.maximum}) {
            line += cell(number(v), 17);
        }
        printLine(line);
    }
}

bool writeRuns(const std::wstring& path, const MonteCarloRuns& runs) {
    std::wstring text = L"run";
    for (const auto& c : runs.columns) {
        text += L"," + c;
    }
    for (const auto& f : runs.factorNames) {
        text += L"," + f;
    }
    text += L"\n";
    auto rowsOf = [&](int run, const Table& table, const std::vector<double>* factors) {
        for (const auto& row : table.rows) {
            text += std::to_wstring(run);
            for (double v : row) {
                text += L"," + number(v);
            }
            for (std::size_t f = 0; f < runs.factorNames.size(); ++f) {
                text += L"," + (factors ? number((*factors)[f]) : std::wstring(L"1"));
            }
            text += L"\n";
        }
    };
    rowsOf(0, runs.nominal, nullptr);
    for (std::size_t r = 0; r < runs.runs.size(); ++r) {
        rowsOf(static_cast<int>(r) + 1, runs.runs[r], &runs.factors[r]);
    }
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    std::string bytes = toUtf8(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The quantities that vary most relative to their size, at most `count`;
// the first ones when nothing varies. A quantity a millionth or less of the
// largest of its unit (a gate's current, a node held near the ground) is
// left out: its spread is numerical dust, however wide relative to itself.
std::vector<Widest> chosen(const MonteCarloRuns& runs, std::vector<Widest> spreads,
                           std::size_t count) {
    auto size = [](const Widest& w) {
        return std::max(std::fabs(w.spread.nominal), std::fabs(w.spread.mean));
    };
    auto relative = [&](const Widest& w) {
        return size(w) > 0 ? w.spread.deviation / size(w) : 0.0;
    };
    std::map<std::wstring, double> largest; // by unit
    for (const Widest& w : spreads) {
        double& l = largest[unitOf(runs.columns[w.column])];
        l = std::max(l, size(w));
    }
    std::vector<Widest> varying;
    for (const Widest& w : spreads) {
        if (w.spread.deviation > 0 &&
            size(w) > kNegligibleShare * largest[unitOf(runs.columns[w.column])]) {
            varying.push_back(w);
        }
    }
    std::stable_sort(varying.begin(), varying.end(),
                     [&](const Widest& a, const Widest& b) { return relative(a) > relative(b); });
    std::vector<Widest>& list = varying.empty() ? spreads : varying;
    list.resize(std::min(list.size(), count));
    return list;
}

// Curves of one column over the inner sweep, one per outer sweep value.
std::vector<Curve> curvesOf(const MonteCarloRuns& runs, const std::vector<double>& values) {
    std::vector<Curve> curves;
    const auto& rows = runs.nominal.rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r == 0 || (runs.sweepColumns > 1 && rows[r][1] != rows[r - 1][1])) {
            curves.push_back({});
        }
        curves.back().x.push_back(rows[r][0]);
        curves.back().y.push_back(values[r]);
    }
    return curves;
}

bool writePicture(const std::wstring& path, const std::wstring& title, const MonteCarloRuns& runs,
                  const std::vector<Widest>& spreads) {
    std::wstring heading = title + L": " + std::to_wstring(runs.runs.size()) + L" runs";
    if (runs.sweepColumns == 0) {
        std::vector<Histogram> panels;
        for (const Widest& w : chosen(runs, spreads, kHistograms)) {
            Histogram h{
                runs.columns[w.column], unitOf(runs.columns[w.column]), {}, w.spread.nominal};
            for (const Table& t : runs.runs) {
                h.values.push_back(t.rows[0][w.column]);
            }
            panels.push_back(std::move(h));
        }
        return writeHistograms(path, heading, panels);
    }
    std::vector<Envelope> panels;
    for (const Widest& w : chosen(runs, spreads, kEnvelopes)) {
        const std::size_t points = runs.nominal.rows.size();
        std::vector<double> nominal, lower(points, INFINITY), upper(points, -INFINITY);
        for (std::size_t r = 0; r < points; ++r) {
            nominal.push_back(runs.nominal.rows[r][w.column]);
            for (const Table& t : runs.runs) {
                lower[r] = std::min(lower[r], t.rows[r][w.column]);
                upper[r] = std::max(upper[r], t.rows[r][w.column]);
            }
        }
        Envelope e{
            runs.columns[w.column],  unitOf(runs.columns[w.column]), runs.columns[0],       L"V",
            curvesOf(runs, nominal), curvesOf(runs, lower),          curvesOf(runs, upper), {}};
        for (std::size_t k = 0; k < runs.runs.size() && k < kRunsDrawn; ++k) {
            std::vector<double> values;
            for (const auto& row : runs.runs[k].rows) {
                values.push_back(row[w.column]);
            }
            e.runs.push_back(curvesOf(runs, values));
        }
        panels.push_back(std::move(e));
    }
    return writeEnvelopes(path, heading, panels);
}

} // namespace

int monteCarlo(Session& session, const Arguments& args) {
    Options options;
    if (!readOptions(args, options)) {
        printErrorLine(L"usage: tarvexhost montecarlo NETLIST [--runs N] [--csv FILE] [--png FILE]"
                       L"   (N from 1 to 1000000)");
        return 2;
    }
    std::string bytes;
    if (!readFileBytes(options.netlist, bytes)) {
        printErrorLine(L"host: cannot read " + options.netlist);
        return 1;
    }
    NetlistError error;
    std::optional<Netlist> netlist = readNetlist(bytes, error);
    if (!netlist) {
        printErrorLine(options.netlist + L":" + std::to_wstring(error.line) + L": " +
                       error.message);
        return 1;
    }
    // A sweep when the netlist has one, its operating point otherwise.
    Netlist analysed = *netlist;
    MonteCarloRuns runs;
    std::wstring failure;
    bool solved = false;
    {
        Progress progress(options.runs);
        solved = runMonteCarlo(
            session, analysed, options.runs, [&](int done) { progress.done(done); }, runs, failure);
    }
    if (!solved) {
        printErrorLine(options.netlist + L": " + failure);
        return 1;
    }
    std::vector<Widest> spreads = widestSpreads(runs);
    printLine(netlist->title + L": " + std::to_wstring(runs.runs.size()) + L" runs, " +
              (runs.sweepColumns > 0 ? L"sweep" : L"operating point"));
    printSpreads(runs, spreads);
    if (!options.csv.empty() && !writeRuns(options.csv, runs)) {
        printErrorLine(L"host: cannot write " + options.csv);
        return 1;
    }
    if (!options.png.empty() && !writePicture(options.png, netlist->title, runs, spreads)) {
        printErrorLine(L"host: cannot write " + options.png);
        return 1;
    }
    return 0;
}

} // namespace host
