// A full default trace in the window against the same circuit solved by the
// workbench host's `run`: the drain source with its 1 ohm in series, the
// gate source, the transistor without self-heating. Every solved point,
// mapped to pixels as the plot maps them, must be drawn red within a pixel;
// the power-limit hyperbola is drawn in black where the model has a power
// limit and absent where it has none. Screenshots go to the bin folder.
#include "editor/number_pattern.h"
#include "editor/par_mos.h"
#include "tracer/gate_step.h"
#include "tracer/plot_mapping.h"
#include "tracer/tracer_state.h"
#include "tracer_window_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace tracer_test {
namespace {

using namespace tarvex::tracer;

struct Point {
    double vd, vg, id;
};

std::wstring decimal(long double v) {
    wchar_t text[64];
    swprintf(text, 64, L"%.17Lg", v);
    return text;
}

// The tracer's circuit as a netlist of the workbench host, swept over the
// same family: the drain voltage in 517 steps, the gate from the threshold.
std::wstring netlistFor(const std::wstring& model, bool nChannel, long double vdMx, long double vt0,
                        long double vgsMax, long double incVg) {
    std::wstring n;
    n += L"the tracer's circuit\n";
    if (nChannel) {
        n += L"Vds x 0 0\nRser x d 1\nVgs g 0 0\nM1 d g 0 0 " + model + L"\n";
    } else {
        n += L"Vds x 0 0\nRser x s 1\nVgs s g 0\nM1 0 g s s " + model + L"\n";
    }
    n += L".temp 25\n.dc Vds 0 " + decimal(vdMx) + L" " + decimal(vdMx / 517) + L" Vgs " +
         decimal(vt0) + L" " + decimal(vgsMax) + L" " + decimal(incVg) + L"\n.end\n";
    return n;
}

bool runHost(const std::wstring& netlist, const std::wstring& csv) {
    std::wstring command = L"tarvexhost.exe run " + netlist + L" --csv " + csv;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
        return false;
    }
    bool ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ended && code == 0;
}

std::vector<Point> readSolved(const std::wstring& csv) {
    std::ifstream in(std::string(csv.begin(), csv.end()));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns;
    std::stringstream header(line);
    for (std::string c; std::getline(header, c, ',');) {
        columns.push_back(c);
    }
    std::size_t id = columns.size();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] == "id(M1)") {
            id = k;
        }
    }
    std::vector<Point> points;
    while (std::getline(in, line)) {
        std::vector<double> v;
        std::stringstream row(line);
        for (std::string c; std::getline(row, c, ',');) {
            v.push_back(std::strtod(c.c_str(), nullptr));
        }
        if (id < v.size()) {
            points.push_back({v[0], v[1], v[id]});
        }
    }
    return points;
}

bool writeText(const std::wstring& path, const std::wstring& text) {
    std::ofstream out(std::string(path.begin(), path.end()), std::ios::binary);
    out << std::string(text.begin(), text.end());
    return static_cast<bool>(out);
}

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlack = 0x000000;

bool drawnNear(const std::vector<std::uint32_t>& pixels, int x, int y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < kPlotWidth && py < kPlotHeight &&
                pixels[py * kPlotWidth + px] == colour) {
                return true;
            }
        }
    }
    return false;
}

struct Family {
    int record;
    const wchar_t* name;
    bool nChannel;
    double powerLimit;
};

class TracePixels : public ::testing::TestWithParam<Family> {
  protected:
    TracerEnvironment env;
};

// A field's number, with either decimal separator.
double numberIn(const std::wstring& text) {
    std::wstring plain = text;
    for (wchar_t& c : plain) {
        c = c == L',' ? L'.' : c;
    }
    return std::wcstod(plain.c_str(), nullptr);
}

TEST_P(TracePixels, EverySolvedPointIsDrawnAndThePowerLimitToo) {
    const Family f = GetParam();
    env.importModel(f.record);
    TracerWindow w(env);
    // The default family's range in five curves (four default steps apart):
    // every point of a curve and the whole hyperbola are checked, so more
    // curves would add only time, and the screenshot still shows the
    // characteristics from the threshold up to the top of the range.
    const double gateStep = numberIn(w.text(IncVg));
    ASSERT_GT(gateStep, 0);
    wchar_t separator = tarvex::systemDecimalSeparator();
    w.setText(IncVg, maskedGateStep(formatGateStep(4 * gateStep, separator), separator));
    std::vector<std::uint32_t> background = w.plotPixels();
    ASSERT_TRUE(w.traceToEnd());
    EXPECT_TRUE(env.texts(L"0101;").empty());
    std::vector<std::uint32_t> pixels = w.plotPixels();
    ASSERT_EQ(pixels.size(), background.size());
    ASSERT_TRUE(w.saveScreenshot(std::wstring(L"tracer_trace_") + f.name + L".png"));
    ASSERT_TRUE(w.savePlot(std::wstring(L"tracer_plot_") + f.name + L".png"));

    const TracerState& s = tracerState();
    std::wstring cir = std::wstring(L"tracer_") + f.name + L".cir";
    std::wstring csv = std::wstring(L"tracer_") + f.name + L".csv";
    ASSERT_TRUE(writeText(cir, netlistFor(f.name, f.nChannel, s.ValVdMx, tarvex::ParMos().Vt0,
                                          s.ValVgsMax, s.ValIncVg)));
    ASSERT_TRUE(runHost(cir, csv));
    std::vector<Point> solved = readSolved(csv);
    ASSERT_GE(solved.size(), 517u * 3);

    std::vector<std::uint32_t> drawnOver = pixels; // black where the background is not
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        if (background[k] == kBlack) {
            drawnOver[k] = 0xFFFFFF;
        }
    }
    int missing = 0;
    for (const Point& p : solved) {
        // The host's sweep reaches the full scale exactly; the tracer's sum
        // of 517 steps may stop one step short of it.
        if (p.vd > s.ValVdMx * (1 - 1e-9L)) {
            continue;
        }
        long double x = kOriginX + p.vd * kVoltageSpan / s.ValVdMx;
        long double y = kOriginY - std::fabs(p.id) * kCurrentSpan / s.ValIdMx;
        int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        if (py < 0) {
            py = 0;
        }
        // The power-limit curve, drawn last, may cover a curve's pixels.
        if (!drawnNear(pixels, px, py, kRed) && !drawnNear(drawnOver, px, py, kBlack)) {
            if (++missing <= 10) {
                ADD_FAILURE() << "no red pixel near (" << px << ", " << py << ") for Vd=" << p.vd
                              << " Vg=" << p.vg << " Id=" << p.id;
            }
        }
    }
    EXPECT_EQ(missing, 0);

    // Black pixels that the background does not have: the hyperbola.
    std::vector<std::pair<int, int>> drawnBlack;
    for (int y = 0; y < kPlotHeight; ++y) {
        for (int x = 0; x < kPlotWidth; ++x) {
            int k = y * kPlotWidth + x;
            if (pixels[k] == kBlack && background[k] != kBlack) {
                drawnBlack.emplace_back(x, y);
            }
        }
    }
    if (f.powerLimit == 0) {
        EXPECT_TRUE(drawnBlack.empty());
        return;
    }
    EXPECT_FALSE(drawnBlack.empty());
    // On each row where the limit is reached within the searched columns,
    // the first column reaching it is drawn (or lies on the axis).
    int rows = 0;
    for (int y = kOriginY - 1; y >= 0; --y) {
        long double current = static_cast<long double>(kOriginY - y) * s.ValIdMx / kCurrentSpan;
        for (int x = kOriginX; x <= 517; ++x) {
            long double volts = static_cast<long double>(x - kOriginX) * s.ValVdMx / kVoltageSpan;
            if (volts * current >= f.powerLimit) {
                ++rows;
                EXPECT_TRUE(drawnNear(pixels, x, y, kBlack)) << "row " << y << " column " << x;
                break;
            }
        }
    }
    EXPECT_GT(rows, 100);
}

INSTANTIATE_TEST_SUITE_P(Models, TracePixels,
                         ::testing::Values(Family{TRN10, L"TRN10", true, 1},
                                           Family{TRP10, L"TRP10", false, 1},
                                           Family{TRN10NP, L"TRN10NP", true, 0}),
                         [](const auto& info) {
                             const wchar_t* n = info.param.name;
                             return std::string(n, n + wcslen(n));
                         });

} // namespace
} // namespace tracer_test
