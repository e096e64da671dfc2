#include "tracer/measurement.h"

#include "device/parameter_block.h"
#include "export_signatures.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "tracer/plot_image.h"
#include "tracer/plot_mapping.h"
#include "tracer/test_circuit.h"
#include "tracer/topology.h"
#include "tracer/tracer_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace tarvex::tracer {

namespace {

// Error numbers of the thread's own reports.
constexpr int kExceptTA = 36;
constexpr int kNoLibraryEntry = 37;
constexpr int kNoCycMat = 40;
constexpr int kNoMathLock = 41;
constexpr int kNoNewton = 42;
constexpr int kNoFuncCompo = 46;

constexpr int kDrainCurrentBranch = 4; // the transistor's first element
constexpr std::int32_t kAnoCapacity = 5000;
constexpr long double kDcTimeStep = 1e40L; // divides the capacitance currents away
constexpr COLORREF kCurveColour = RGB(255, 0, 0);
constexpr COLORREF kPowerLimitColour = RGB(0, 0, 0);

std::wstring localDate() {
    wchar_t text[128] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 128);
    return text;
}

std::wstring localTime() {
    wchar_t text[128] = L"";
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, 128);
    return text;
}

// Passes per point: the host's setting rounded up; none for NaN or <= 0.
std::int32_t passesOf(double setting) {
    if (!(setting > 0)) {
        return 0;
    }
    long double up = std::ceil(static_cast<long double>(setting));
    return up > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(up);
}

// Nearest integer, ties to even, kept inside what GDI takes.
int pixelOf(long double v) {
    constexpr long double kLimit = 1 << 27;
    long double r = std::nearbyint(v);
    return static_cast<int>(r < -kLimit ? -kLimit : r > kLimit ? kLimit : r);
}

struct HostSettings {
    double passes = 0, tolerance = 0;
    bool present = false;
};

HostSettings hostSettings(PTPaRef hostParm) {
    auto parm = HostArray<double>::fromRef(hostParm);
    if (!parm.contains(std::int32_t{5})) {
        return {};
    }
    return {*parm.at(std::int32_t{3}), *parm.at(std::int32_t{5}), true};
}

HMODULE moduleOf(std::uint32_t handle) {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(handle));
}

// A matrix in the host's format: rows of 80-bit floats, all zero.
bool allocateMatrix(OwnedHostArray<Extended*>& matrix, std::vector<OwnedHostArray<Extended>>& rows,
                    std::int32_t rowCount, std::int32_t columns) {
    try {
        rows.assign(static_cast<std::size_t>(rowCount), {});
        matrix.resize(rowCount);
        for (std::int32_t k = 0; k < rowCount; ++k) {
            rows[k].resize(columns);
            matrix[k] = rows[k].data();
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void fill(OwnedHostArray<Extended>& v, long double value) {
    for (std::int32_t k = 0; k < v.size(); ++k) {
        v[k].store(value);
    }
}

} // namespace

TCalMesure::TCalMesure(MeasurementWindow& window, const HandOver& handOver,
                       const TraceInputs& inputs)
    : window_(window), handOver_(handOver), inputs_(inputs), Ano(kAnoCapacity, L'\0'),
      langCode_(state().langCode), hostDlls_(state().hostDlls), hostParm_(state().hostParm) {}

bool TCalMesure::acquireLock() const {
    DWORD r = WaitForSingleObject(hMutex, INFINITE);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

TCalMesure::~TCalMesure() {
    Terminate();
    WaitFor();
}

bool TCalMesure::Start() {
    thread_.reset(
        CreateThread(nullptr, 0, &TCalMesure::threadBody, this, CREATE_SUSPENDED, nullptr));
    if (!thread_) {
        return false;
    }
    SetThreadPriority(thread_.get(), THREAD_PRIORITY_NORMAL);
    ResumeThread(thread_.get());
    return true;
}

bool TCalMesure::Finished() const {
    return !thread_ || WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

void TCalMesure::WaitFor() {
    if (thread_) {
        waitServingSentMessages(thread_.get(), INFINITE);
    }
}

DWORD WINAPI TCalMesure::threadBody(void* p) {
    auto* self = static_cast<TCalMesure*>(p);
    try {
        self->Execute();
    } catch (...) {
        // Ends the trace; the end notification below still runs.
    }
    self->synchronize([self] { self->FinMesure(); });
    return 0;
}

bool TCalMesure::synchronize(const std::function<void()>& work) {
    return handOver_.run(work);
}

void TCalMesure::send(const std::function<std::wstring()>& text) {
    synchronize([&] {
        s1 = text();
        EnvoiMessage();
    });
}

void TCalMesure::sendDated(std::uint16_t textId, bool space) {
    send([&] { return localDate() + (space ? L" " : L"") + LoadLangStr(textId); });
}

void TCalMesure::reportFailure(const std::wstring& what, int errorNumber) {
    synchronize([&] { reportError(what, errorNumber); });
}

void TCalMesure::reportMissing(const char* name, int errorNumber) {
    synchronize([&] { tarvex::reportMissing(name, errorNumber); });
}

void TCalMesure::EnvoiMessage() {
    if (s1.empty()) {
        return;
    }
    std::wstring text(kProgressPrefix);
    text += s1;
    text += L" ";
    text += localTime();
    ReportToHost(text);
}

void TCalMesure::FinMesure() {
    s1 = localDate() + L" " + LoadLangStr(text::ProgramStop);
    EnvoiMessage();
    window_.measurementEnded();
}

void TCalMesure::Execute() {
    sendDated(text::ProgramStart, true);
    if (analyseCircuit()) {
        if (sweep()) {
            synchronize([this] { TraceLimiteP(); });
        }
    }
}

bool TCalMesure::analyseCircuit() {
    TracerState& s = tracerState();
    lastElement_ = s.JNbrTest;
    if (s.TestRc.size() <= lastElement_ || s.TestAc.size() < kTestComponents) {
        sendDated(text::NoComputeComponent, false);
        return false;
    }
    RComposant* r = s.TestRc.data();
    r[1].RDonne[0] = 1;
    r[kGateSource].RDonne[0] = static_cast<double>(inputs_.vt0);
    HostSettings settings = hostSettings(hostParm_);
    if (!settings.present) {
        reportFailure(L"HostParm without entries 3 and 5", errors::kNoHostSettings);
        return false;
    }
    NbIter = passesOf(settings.passes);
    vPci_ = settings.tolerance;
    Gest.resize(lastElement_ + 1);

    Topology t = numberCircuit(r, Gest.data(), lastElement_);
    s.NbSommet = t.nodes;
    switch (t.failure) {
    case TopologyFailure::None:
        break;
    case TopologyFailure::LinkRefused:
        send([] { return std::wstring(L"Error LienCompo"); });
        return false;
    case TopologyFailure::MissingConnection:
        sendDated(text::MissingConnection, false);
        return false;
    case TopologyFailure::Unnumbered:
        sendDated(text::SummitNotAssigned, false);
        return false;
    case TopologyFailure::NoBranch:
        sendDated(text::NoComputeComponent, false);
        return false;
    }
    lastBranch_ = t.lastBranch;
    nodes_ = t.nodes;
    const std::int32_t branches = lastBranch_ + 1;

    // Incidence matrix and the evaluator of each branch.
    bool allocated = allocateMatrix(TA, taRows, branches, nodes_ + 1);
    try {
        TAdr.resize(branches);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        reportFailure(L"Except TA", kExceptTA);
        return false;
    }
    auto table = HostArray<TabLibDll>::fromRef(hostDlls_);
    for (std::int32_t e = 0, k = 0; e <= lastElement_; ++e) {
        if (Gest[e].ZeroPot != 0) {
            continue;
        }
        const TabLibDll* owner = nullptr;
        for (std::int32_t n = 0; n < table.count() && owner == nullptr; ++n) {
            if (table.at(n)->Composant == r[e].RComposant) {
                owner = table.at(n);
            }
        }
        if (owner == nullptr) {
            reportFailure(L"Handle=0", kNoLibraryEntry);
            return false;
        }
        TAdr[k] = findOperation<TCalCompo>(moduleOf(owner->Handle), "CalCompo");
        if (TAdr[k] == nullptr) {
            reportMissing("CalCompo", errors::kNoEvaluator);
            return false;
        }
        Extended* row = TA[k];
        row[Gest[e].Sommet[0]].store(row[Gest[e].Sommet[0]].load() - 1);
        row[Gest[e].Sommet[1]].store(row[Gest[e].Sommet[1]].load() + 1);
        ++k;
    }

    // Loop matrix.
    const std::int32_t lastLoop = lastBranch_ - nodes_;
    if (lastLoop + 1 < 0 || !allocateMatrix(TC, tcRows, branches, lastLoop + 1)) {
        send([] { return localDate() + L" ! Error SetLength TC"; });
        return false;
    }
    auto cycMat = findOperation<CycMatFn>(state().mathLib, "CycMat");
    if (cycMat == nullptr) {
        reportMissing("CycMat", kNoCycMat);
        return false;
    }
    Err = cycMat(TA.ref(), lastBranch_, nodes_ - 1, TC.ref(), lastLoop) != 0;
    if (Err) {
        sendDated(text::CyclomaticError, false);
        return false;
    }

    // Vectors.
    try {
        TV.resize(branches);
        TX.resize(branches);
        Ai.resize(branches);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TV or Ti"; });
        return false;
    }
    try {
        TP2.resize(s.NbrCompoTest + 1);
        fill(TP2, inputs_.tempera);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TP2"; });
        return false;
    }
    try {
        TP.resize(branches);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TP"; });
        return false;
    }

    auto mathLock = findOperation<MathLockFn>(state().mathLib, "MathLock");
    if (mathLock == nullptr) {
        reportMissing("MathLock", kNoMathLock);
        return false;
    }
    hMutex = mathLock();
    return true;
}

bool TCalMesure::solvePoint() {
    TracerState& s = tracerState();
    HostSettings settings = hostSettings(hostParm_);
    NbIter = settings.present ? passesOf(settings.passes) : NbIter;
    bool failed = false;
    for (std::int32_t p = 1; p <= NbIter; ++p) {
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
                ReleaseMutex(hMutex);
                reportMissing("Newton", kNoNewton);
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

bool TCalMesure::commitPoint() {
    auto funcCompo = findOperation<FuncCompoFn>(state().mathLib, "FuncCompo");
    if (funcCompo == nullptr) {
        reportMissing("FuncCompo", kNoFuncCompo);
        return false;
    }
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
            default:
                sendDated(text::FunctionReturnError, false);
                return false;
            }
            ++k;
        }
    }
    return true;
}

bool TCalMesure::sweep() {
    TracerState& s = tracerState();
    RComposant* r = s.TestRc.data();
    double& vd = r[kDrainSource].RDonne[0];
    double& vg = r[kGateSource].RDonne[0];
    do {
        vd = 0;
        bool firstOfCurve = true;
        do {
            if (!solvePoint() || !commitPoint() || Terminated()) {
                return false;
            }
            if (!synchronize([&] { TracePoint(firstOfCurve); })) {
                return false;
            }
            firstOfCurve = false;
            vd = static_cast<double>(vd + inputs_.vdMx / kVoltageSpan);
        } while (vd <= inputs_.vdMx);
        vg = static_cast<double>(vg + inputs_.incVg);
        fill(TP2, inputs_.tempera);
        fill(TP, 0);
        fill(TV, 0);
    } while (vg <= inputs_.vgsMax);
    return true;
}

void TCalMesure::TracePoint(bool firstOfCurve) {
    const Extended* current = HostArray<Extended>(Ai.data()).at(kDrainCurrentBranch);
    if (current == nullptr) {
        return;
    }
    long double x = kOriginX + TX[0].load() * kVoltageSpan / inputs_.vdMx;
    long double y = kOriginY - std::fabs(current->load()) * kCurrentSpan / inputs_.idMx;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    i5 = pixelOf(x);
    i3 = pixelOf(y);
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
    RECT segment{std::min(j5, i5), std::min(j3, i3), std::max(j5, i5) + 1, std::max(j3, i3) + 1};
    j5 = i5;
    j3 = i3;
    window_.plotChanged(segment);
}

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
