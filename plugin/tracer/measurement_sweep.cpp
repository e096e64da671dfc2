// The sweep: each point solved with Newton and committed through FuncCompo
// under the math library's lock, then drawn on the window's thread; the
// power-limit curve at the end.
#include "tracer/measurement.h"

#include "device/parameter_block.h"
#include "export_signatures.h"
#include "host/error_numbers.h"
#include "host/library_lookup.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "tracer/measurement_detail.h"
#include "tracer/plot_image.h"
#include "tracer/plot_mapping.h"
#include "tracer/test_circuit.h"
#include "tracer/tracer_state.h"

#include <algorithm>
#include <cmath>

namespace tarvex::tracer {

using namespace measurement;

namespace {

constexpr int kDrainCurrentBranch = 4;     // the transistor's first element
constexpr long double kDcTimeStep = 1e40L; // divides the capacitance currents away
constexpr COLORREF kCurveColour = RGB(255, 0, 0);
constexpr COLORREF kPowerLimitColour = RGB(0, 0, 0);

// Nearest integer, ties to even, kept inside what GDI takes.
int pixelOf(long double v) {
    // The clamp comes before the cast, which is undefined for values an int cannot hold. NaN would
    // pass both comparisons, so callers must filter it out.
    constexpr long double kLimit = 1 << 27;
    long double r = std::nearbyint(v);
    return static_cast<int>(r < -kLimit ? -kLimit : r > kLimit ? kLimit : r);
}

} // namespace

// Runs the full number of Newton passes for the present source voltages, without an early exit on
// convergence. An error is reported; a stop request returns false silently and is seen only
// between passes.
bool TCalMesure::solvePoint() {
    TracerState& s = tracerState();
    HostSettings settings = hostSettings(hostParm_);
    // Read again for each point, so a changed host setting applies from the next one; if the
    // settings are absent, the last count stays.
    NbIter = settings.present ? passesOf(settings.passes) : NbIter;
    bool failed = false;
    for (std::int32_t p = 1; p <= NbIter; ++p) {
        // Each pass gets a cleared block, so no error flag carries over. The vectors lie outside
        // it and keep their values from pass to pass.
        BlkPar = TBlockPar{};
        BlkPar.Ni = p;
        BlkPar.j = lastBranch_;
        BlkPar.l = nodes_;
        BlkPar.JNbrComposant = static_cast<std::uint16_t>(lastElement_);
        BlkPar.iB = 0;
        BlkPar.T = Extended::of(kDcTimeStep);
        BlkPar.auto_ = 0;
        BlkPar.Err = 0;
        BlkPar.VPci = Extended::of(vPci_);
        BlkPar.Dxt = Extended::of(0);
        BlkPar.VTa = Extended::of(inputs_.tempera);
        BlkPar.NumLg = langCode_;
        BlkPar.Pa = s.TestAc.ref();
        BlkPar.PR = s.TestRc.ref();
        BlkPar.A = TA.ref();
        BlkPar.C = TC.ref();
        BlkPar.Par = TP.data();
        BlkPar.Par2 = TP2.data();
        BlkPar.Vm = TV.data();
        BlkPar.PD = hostDlls_;
        BlkPar.Parms = hostParm_;
        BlkPar.TAdr = TAdr.data();
        BlkPar.Gest = Gest.data();
        if (acquireLock()) {
            auto newton = findOperation<NewtonFn>(state().mathLib, "Newton");
            if (newton == nullptr) {
                // Released before reporting, because the report waits for the window's thread and
                // the lock should not be held during that wait.
                ReleaseMutex(hMutex);
                reportMissing("Newton", errors::kNoNewton);
                return false;
            }
            if (newton(&BlkPar) != 0) {
                BlkPar.Err = 1;
            }
            ReleaseMutex(hMutex);
        }
        if (BlkPar.Err != 0) {
            failed = true;
            break;
        }
        if (Terminated()) {
            return false;
        }
    }
    if (failed) {
        send([] { return std::wstring(L"! Error Point"); });
        return false;
    }
    return true;
}

// Turns the solved TV into the stored values of the point: Ai and TX, which TracePoint draws from,
// and TP. FuncCompo's answer in Ok decides what is stored for each branch.
bool TCalMesure::commitPoint() {
    auto funcCompo = findOperation<FuncCompoFn>(state().mathLib, "FuncCompo");
    if (funcCompo == nullptr) {
        reportMissing("FuncCompo", errors::kNoFuncCompo);
        return false;
    }
    // Every branch finishes operation 5 before the first gets 6, so the second round works on Ai
    // as the first left it.
    for (std::uint16_t op : {std::uint16_t{5}, std::uint16_t{6}}) {
        TypOp = op;
        for (std::int32_t e = 0, k = 0; e <= lastElement_; ++e) {
            if (Gest[e].ZeroPot != 0) {
                continue;
            }
            Ano[0] = L'\0'; // a fresh empty text for every call
            if (acquireLock()) {
                Err = funcCompo(BlkPar, TypOp, e, Ai.ref(), &iq, k, 1, Ano.data(), kAnoCapacity,
                                &Ok) != 0;
                ReleaseMutex(hMutex);
            }
            if (Err) {
                sendDated(text::CalCompoError, false);
                return false;
            }
            // The default must precede the switch, since answer 1 replaces it. With TV[k] 0.02 and
            // iq 5, TX[k] is first 0.02; then Ai[k] becomes 0.02 and TX[k] 5.
            if (op == 5) {
                TX[k] = TV[k];
            }
            switch (Ok) {
            case 1:
                Ai[k] = TV[k];
                TX[k] = iq;
                break;
            case 2:
                TP[k] = Ai[k];
                break;
            case 3:
                TP[k] = TV[k];
                break;
            case 4:
                break;
            // Any other answer ends the whole trace, not just this point.
            default:
                sendDated(text::FunctionReturnError, false);
                return false;
            }
            ++k;
        }
    }
    return true;
}

// Draws one curve per gate voltage, with the drain voltage running from 0 in each. A threshold of
// 2, a step of 1 and a maximum of 5 give curves at 2, 3, 4 and 5. Both loops test at the end, so
// at least one point is tried.
bool TCalMesure::sweep() {
    TracerState& s = tracerState();
    RComposant* r = s.TestRc.data();
    // References into the circuit's own records, so assigning them changes what the solver reads.
    // TestRc must not be resized during the sweep.
    double& vd = r[kDrainSource].RDonne[0];
    double& vg = r[kGateSource].RDonne[0];
    do {
        vd = 0;
        bool firstOfCurve = true;
        do {
            if (!solvePoint() || !commitPoint() || Terminated()) {
                return false;
            }
            // A hand-over that did not run, because the window is gone or drawing threw, ends the
            // sweep.
            if (!synchronize([&] { TracePoint(firstOfCurve); })) {
                return false;
            }
            firstOfCurve = false;
            // The same scale as in TracePoint, so each step of the source is one pixel wide.
            vd = static_cast<double>(vd + inputs_.vdMx / kVoltageSpan);
        } while (vd <= inputs_.vdMx);
        vg = static_cast<double>(vg + inputs_.incVg);
        // Clears what the last point left, so the next curve's point at 0 volts does not start
        // from the solution at full drain voltage.
        fill(TP2, inputs_.tempera);
        fill(TP, 0);
        fill(TV, 0);
    } while (vg <= inputs_.vgsMax);
    return true;
}

// Joins the new point to the previous one, remembered in j5 and j3. It runs on the window's thread
// while the worker waits. With fewer than five branches there is no drain current and nothing is
// drawn.
void TCalMesure::TracePoint(bool firstOfCurve) {
    const Extended* current = HostArray<Extended>(Ai.data()).at(kDrainCurrentBranch);
    if (current == nullptr) {
        return;
    }
    long double x = kOriginX + TX[0].load() * kVoltageSpan / inputs_.vdMx;
    // Rows count downwards, so a larger current gives a smaller y; the absolute value makes the
    // current's sign irrelevant.
    long double y = kOriginY - std::fabs(current->load()) * kCurrentSpan / inputs_.idMx;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    i5 = pixelOf(x);
    i3 = pixelOf(y);
    // A current beyond the top of the plot is drawn along row 0.
    if (i3 < 0) {
        i3 = 0;
    }
    // The first point of a curve starts it: no line from the previous curve.
    if (firstOfCurve) {
        j5 = i5;
        j3 = i3;
    }
    PlotImage& plot = window_.plot();
    plot.moveTo(j5, j3);
    plot.lineTo(i5, i3, kCurveColour);
    // Right and bottom edges are exclusive, hence the added 1: a line from (40,100) to (41,98)
    // gives 40, 98, 42, 101.
    RECT segment{std::min(j5, i5), std::min(j3, i3), std::max(j5, i5) + 1, std::max(j3, i3) + 1};
    j5 = i5;
    j3 = i3;
    window_.plotChanged(segment);
}

// Goes up row by row and finds the first column where voltage times current reaches the limit;
// these points form the curve. With a limit of 10, a row standing for a current of 2 stops where
// the voltage reaches 5. A limit of 0 means no curve.
void TCalMesure::TraceLimiteP() {
    const double* p = tracerState().parTest();
    if (p == nullptr || p[device::slot::PowerLimit] == 0) {
        return;
    }
    const long double limit = p[device::slot::PowerLimit];
    PlotImage& plot = window_.plot();
    bool started = false;
    for (int y = kOriginY; y >= 0; --y) {
        long double current = currentAtRow(y, inputs_.idMx);
        for (int x = kOriginX; x <= kLastPowerColumn; ++x) {
            if (voltageAtColumn(x, inputs_.vdMx) * current >= limit) {
                // The first point found only places the pen, so no line comes from the last
                // measured curve. Rows that never reach the limit add nothing.
                if (!started) {
                    plot.moveTo(x, y);
                    started = true;
                }
                plot.lineTo(x, y, kPowerLimitColour);
                break;
            }
        }
    }
    window_.plotChanged(RECT{0, 0, kPlotWidth, kPlotHeight});
}

} // namespace tarvex::tracer
