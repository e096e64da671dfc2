/*
 * Shows a window that traces a transistor's curves into an off-screen plot, with one button to
 * start and stop the trace. Messages enter through windowProcedure, which finds the object behind
 * the window and hands them to handle. An activation fills the fields from ParMos and the test
 * circuit; a button press reads them back, stores them in the tracer state and starts a
 * TCalMesure, which reports through the MeasurementWindow methods. Plot changes gather in one
 * rectangle that a timer passes to the image control. On closing, the measurement has to end
 * before the hand-over object and the test circuit are released.
 */
#include "tracer/tracer_window.h"

#include "editor/modal_loop.h"
#include "host/help_request.h"

#include "device/parameter_block.h"
#include "editor/number_pattern.h"
#include "editor/par_mos.h"
#include "export_signatures.h"
#include "fpu_guard.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/math_library.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "host_array.h"
#include "tracer/gate_step.h"
#include "tracer/hand_over.h"
#include "tracer/measurement.h"
#include "tracer/plot_image.h"
#include "tracer/plot_mapping.h"
#include "tracer/test_circuit.h"
#include "tracer/toggle_button.h"
#include "tracer/tracer_controls.h"
#include "tracer/tracer_state.h"
#include "tracer/tracer_window_modeless.h"
#include "tracer/window_class.h"

#include <cmath>
#include <memory>
#include <optional>

namespace tarvex {
namespace tracer {

namespace {

constexpr wchar_t kWindowClass[] = L"TarvexTFenTestMos";
constexpr RECT kWholePlot{0, 0, kPlotWidth, kPlotHeight};
constexpr wchar_t kPlotClass[] = L"TarvexHautTra";
// WS_CLIPCHILDREN keeps the parent's white background out of the areas its controls cover, so
// erasing the window does not wipe the plot.
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr long double kDefaultTemperature = 25; // degrees C
constexpr int kGateSteps = 20;
// A cursor read-out gives up after this long without the math lock.
constexpr DWORD kReadoutWaitMs = 250;

// The image kind maps to a class of this library, so create registers that class before the
// controls are made. A masked edit is a plain EDIT here; createControls adds the mask afterwards.
const wchar_t* classOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Image:
        return kPlotClass;
    case ControlKind::Label:
        return L"STATIC";
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
        return L"EDIT";
    case ControlKind::Toggle:
        return L"BUTTON";
    }
    return L"STATIC";
}

// Tab stops go to the edits and the button, so the keyboard skips labels and plot. BS_OWNERDRAW
// makes the button send WM_DRAWITEM to its parent, which is how drawAfficher can show it held
// down.
DWORD styleOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Image:
        return WS_CHILD | WS_VISIBLE;
    case ControlKind::Label:
        return WS_CHILD | WS_VISIBLE | SS_LEFT;
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
        return WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    case ControlKind::Toggle:
        return WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_OWNERDRAW;
    }
    return WS_CHILD;
}

// The buffer has one place more than the text for the terminator, which the final resize drops:
// "0.5" gives n = 3, a buffer of 4 and a string of 3. A length of zero gives an empty string.
std::wstring windowText(HWND w) {
    int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

class TFenTestMos;

// The image control HautTra: paints the plot and reports the mouse.
LRESULT CALLBACK plotProcedure(HWND, UINT, WPARAM, LPARAM);

// The object lives as long as its window: the pointer sits in the window's user data, and
// windowProcedure deletes the object at WM_NCDESTROY. The overridden methods are the measurement's
// way back into the window.
class TFenTestMos final : public MeasurementWindow {
  public:
    static HWND create(HWND owner);

    PlotImage& plot() override { return plot_; }
    void plotChanged(const RECT& area) override;
    void measurementEnded() override;

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void paintPlot(HDC dc, const RECT& area) const { plot_.paint(dc, area); }
    void HautTraMouseMove(int x, int y);

  private:
    bool createControls();
    HWND control(ControlId id) const { return GetDlgItem(hwnd_, id); }
    void setText(ControlId id, const std::wstring& text);
    void setLabel(ControlId id, const std::wstring& text);
    // This tells the state of the button and not of the thread. After a stop the flag is already
    // false while the measurement may still be ending, so FormActivate asks Mesure->Finished() as
    // well.
    bool traceRunning() const { return afficherDown_; }
    void setAfficher(bool down);

    void FormActivate();
    void AfficherClick();
    bool startTrace();
    std::optional<TraceInputs> readInputs();
    // Holds back WM_CLOSE while the button is down. A direct DestroyWindow does not pass through
    // here, so the end of the application can still remove the window.
    bool FormCloseQuery() const { return !afficherDown_; }
    void FormClose();
    void FormHelp();
    void drawAfficher(const DRAWITEMSTRUCT& item) const;

    HWND hwnd_ = nullptr;
    UniqueFont font_;
    UniqueHandle<HBRUSH, deleteGdiObject> fieldBrush_;
    PlotImage plot_;
    // Declared before Mesure, because members are destroyed in reverse order: the measurement that
    // was given this object goes first even without FormClose.
    std::unique_ptr<HandOver> handOver_;
    std::unique_ptr<TCalMesure> Mesure;
    // The owner-drawn button keeps no pressed state of its own; this flag decides how it is
    // painted and whether the window may close.
    bool afficherDown_ = false;
    bool busyCursor_ = false;
    bool activated_ = false;
    // True between a WM_ACTIVATEAPP that brings the application to the front and the next
    // WM_ACTIVATE, which clears it.
    bool appSwitch_ = false;
    // The part of the plot drawn since it was last shown; shown at most
    // kRefreshMs apart while a trace draws point after point.
    RECT dirty_{0, 0, 0, 0};
    bool refreshPending_ = false;
    void showDirty();
};

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 40;

// Gives null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it. The
// cast checks nothing, so the window must be of class kWindowClass.
TFenTestMos* fromWindow(HWND hwnd) {
    return reinterpret_cast<TFenTestMos*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    FpuGuard fpu; // the host's thread may run with floating-point traps
    // The first chance to attach the object: the last argument of CreateWindowExW arrives here.
    // Windows sends some messages even earlier, and those take the null branch below.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    TFenTestMos* window = fromWindow(hwnd);
    if (window == nullptr) {
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    // An exception must not pass through Windows' own frames, so it ends here and the message gets
    // its default treatment.
    try {
        result = window->handle(hwnd, msg, wp, lp);
    } catch (...) {
        result = DefWindowProcW(hwnd, msg, wp, lp);
    }
    // This is the last message a window gets. The pointer is cleared before the delete so that
    // fromWindow cannot return a dead object, and handle has already returned, so no method is
    // still running on it.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete window;
    }
    return result;
}

// The image control stores nothing itself and takes its plot from the parent window's object. That
// can be null while the parent is being destroyed, so each use checks it.
LRESULT CALLBACK plotProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    FpuGuard fpu;
    TFenTestMos* window = fromWindow(GetParent(hwnd));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (window != nullptr) {
            window->paintPlot(dc, ps.rcPaint);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Here wp carries the device context to draw into, and no update region comes with it, so the
    // whole plot is painted.
    case WM_PRINTCLIENT:
        if (window != nullptr) {
            window->paintPlot(reinterpret_cast<HDC>(wp), kWholePlot);
        }
        return 0;
    // Reporting the background as erased avoids a flash before each repaint; the plot image covers
    // the area anyway.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        if (window != nullptr) {
            try {
                // Mouse coordinates are signed 16-bit values. Without the cast to short, 0xFFFF
                // would read as column 65535 and not as -1.
                window->HautTraMouseMove(static_cast<short>(LOWORD(lp)),
                                         static_cast<short>(HIWORD(lp)));
            } catch (...) {
            }
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

HWND TFenTestMos::create(HWND owner) {
    const wchar_t* cls = registeredClass(kWindowClass, &windowProcedure,
                                         static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const wchar_t* plotCls = registeredClass(kPlotClass, &plotProcedure, nullptr);
    if (cls == nullptr || plotCls == nullptr) {
        return nullptr;
    }
    // AdjustWindowRectEx grows the wanted client area to the outer frame and moves left and top
    // below zero, so the size is a difference: an edge from -3 to 403 would give a width of 406.
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
    auto* window = new TFenTestMos();
    HWND hwnd = CreateWindowExW(kWindowExStyle, cls, L"Transistor ", kWindowStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                owner, nullptr, ownInstance(), window);
    if (hwnd == nullptr) {
        delete window; // never attached: WM_NCCREATE did not run or creation failed early
        return nullptr;
    }
    return hwnd;
}

// Needs hwnd_ to be set, as the parent of the controls and for each lookup by id. The font comes
// before the loop because setLabel measures with it, and the hand-over object is made here so that
// startTrace can rely on it.
bool TFenTestMos::createControls() {
    // A negative height asks for 11 pixels of character height without the leading that a positive
    // value would include.
    font_.reset(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    fieldBrush_.reset(CreateSolidBrush(kFieldBackground));
    handOver_ = std::make_unique<HandOver>();
    for (const ControlRow& row : kTracerControls) {
        DWORD exStyle = row.kind == ControlKind::Edit || row.kind == ControlKind::MaskedEdit
                            ? WS_EX_CLIENTEDGE
                            : 0;
        HWND c = CreateWindowExW(exStyle, classOf(row.kind), row.text, styleOf(row.kind), row.left,
                                 row.top, row.width, row.height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                 ownInstance(), nullptr);
        if (c == nullptr) {
            return false;
        }
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (row.kind == ControlKind::Label) {
            setLabel(row.id, row.text);
        } else if (row.kind == ControlKind::MaskedEdit) {
            applyGateStepMask(c);
        }
    }
    // Keyboard order: each in turn to the end of the sibling list.
    for (ControlId id : kTabOrder) {
        SetWindowPos(control(id), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return true;
}

void TFenTestMos::setText(ControlId id, const std::wstring& text) {
    SetWindowTextW(control(id), text.c_str());
}

// A label sizes itself to its text, as the form's labels do.
void TFenTestMos::setLabel(ControlId id, const std::wstring& text) {
    HWND label = control(id);
    SetWindowTextW(label, text.c_str());
    HDC dc = GetDC(label);
    SIZE size{0, 0};
    {
        // A fresh device context has the system font, so the label's own font is selected for
        // measuring. The block ends the selection before ReleaseDC.
        SelectGuard select(dc, font_.get());
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
        size = {r.right - r.left, r.bottom - r.top};
    }
    ReleaseDC(label, dc);
    // When measuring gives no height, 13 pixels keep the label from collapsing.
    if (size.cy == 0) {
        size.cy = 13;
    }
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

void TFenTestMos::setAfficher(bool down) {
    afficherDown_ = down;
    InvalidateRect(control(Afficher), nullptr, FALSE);
}

// Collects changes so that a fast trace does not repaint point by point: changes after 0, 10 and
// 30 ms end in one repaint at about 40 ms. If no timer can be had, the area is shown at once.
// dirty_ has no lock, so the call belongs on the window's own thread, which SetTimer needs as
// well.
void TFenTestMos::plotChanged(const RECT& area) {
    UnionRect(&dirty_, &dirty_, &area);
    if (!refreshPending_) {
        refreshPending_ = SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr) != 0;
        if (!refreshPending_) {
            showDirty();
        }
    }
}

// Also called early, at the end of a measurement, so it stops a pending timer first. The rectangle
// is emptied after use; otherwise later unions would keep repainting old areas.
void TFenTestMos::showDirty() {
    if (refreshPending_) {
        KillTimer(hwnd_, kRefreshTimer);
        refreshPending_ = false;
    }
    if (!IsRectEmpty(&dirty_)) {
        InvalidateRect(control(HautTra), &dirty_, FALSE);
        dirty_ = RECT{0, 0, 0, 0};
    }
}

// Shows the last points without waiting for the timer, then lets the button up, which allows
// closing again. Mesure is kept; the next startTrace or FormClose disposes of it.
void TFenTestMos::measurementEnded() {
    showDirty();
    setAfficher(false);
    busyCursor_ = false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

LRESULT TFenTestMos::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        // Stored before createControls, which already works through control().
        hwnd_ = hwnd;
        return createControls() ? 0 : -1;
    // Windows sends this ahead of WM_ACTIVATE when the user switches applications, so the flag is
    // ready when the activation is judged.
    case WM_ACTIVATEAPP:
        appSwitch_ = wp != 0;
        return 0;
    case WM_ACTIVATE:
        // The form's activation: when it becomes the application's active
        // window, not when the user comes back from another application.
        if (LOWORD(wp) != WA_INACTIVE && (!activated_ || !appSwitch_)) {
            activated_ = true;
            FormActivate();
        }
        appSwitch_ = false;
        break;
    case WM_COMMAND:
        if (LOWORD(wp) == Afficher && HIWORD(wp) == BN_CLICKED) {
            // The flag flips first, since AfficherClick reads the new state to choose between
            // starting and stopping.
            setAfficher(!afficherDown_);
            AfficherClick();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlID == static_cast<UINT>(Afficher)) {
            drawAfficher(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLOREDIT:
        SetBkColor(reinterpret_cast<HDC>(wp), kFieldBackground);
        // Windows does not free a brush returned here; fieldBrush_ keeps it alive as long as the
        // object.
        return reinterpret_cast<LRESULT>(fieldBrush_.get());
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_SETCURSOR:
        // Returning TRUE stops the default handling, which would put the arrow back at the next
        // mouse move.
        if (busyCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_HELP:
        FormHelp();
        return TRUE;
    case WM_TIMER:
        if (wp == kRefreshTimer) {
            showDirty();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (FormCloseQuery()) {
            DestroyWindow(hwnd);
        }
        // The message ends here in both cases. Passed on to DefWindowProcW, it would destroy the
        // window in spite of a running trace.
        return 0;
    case WM_DESTROY:
        FormClose();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void TFenTestMos::drawAfficher(const DRAWITEMSTRUCT& item) const {
    drawToggleButton(item, afficherDown_, font_.get(), kButtonColour, kButtonBorder);
}

// Clears the plot, sets the language texts, builds the test circuit and then fills the fields. An
// early return leaves the remaining fields as they were, and startTrace checks for a complete
// circuit on its own.
void TFenTestMos::FormActivate() {
    if (traceRunning() || (Mesure && !Mesure->Finished())) {
        return; // an activation never disturbs a running trace
    }
    plot_.showBackground();
    plotChanged(kWholePlot);
    const EditorValueSet& m = ParMos();
    SetWindowTextW(hwnd_,
                   (LoadLangStr(text::MosPrefix) + L" " + editorCompanions().NomCompo).c_str());
    setText(Afficher, LoadLangStr(text::Draw));
    const wchar_t* drainLabel = m.TypeCanal == 1 ? L"Vds Max" : L"Vsd Max";
    setLabel(Label9, drainLabel);
    setLabel(Label12, drainLabel);
    setLabel(Label1, LoadLangStr(text::IncrementVg));
    setLabel(Label2, LoadLangStr(text::Temperature));
    setLabel(LVx, LoadLangStr(text::Empty));

    if (buildTestCircuit() == Construction::Stopped) {
        return;
    }
    auto format = findOrReport<FloatToStrQorvFn>(state().mathLib, "FloatToStrQorv",
                                                 errors::kNoFloatToStrActivation);
    // Read after buildTestCircuit so that the limits belong to the circuit just built.
    const double* P = tracerState().parTest();
    if (format == nullptr || P == nullptr) {
        return;
    }
    // One 10000-byte buffer for all the defaults.
    std::vector<wchar_t> buffer(math::kNumberTextCapacity, L'\0');
    auto text = [&](long double v) {
        // Cleared before each call, so a formatter that writes nothing gives an empty text and not
        // the previous number.
        buffer[0] = L'\0';
        format(v, buffer.data(), math::kNumberTextCapacity);
        return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
    };
    namespace slot = device::slot;
    setText(Tempera, text(kDefaultTemperature));
    setText(IdMx, text(P[slot::CurrentLimit]));
    // The lower gate limit is 0 V for a positive threshold and the threshold itself otherwise, so
    // a Vt0 of -2 is shown as the limit.
    setLabel(VgMin, m.Vt0 > 0 ? L"0 V" : text(m.Vt0) + L" V");
    long double gate = 0;
    // A gate limit from the circuit wins. Without one, the voltage limit stands in when Go is
    // zero, which the formula below could not divide by.
    if (P[slot::GateLimit] != 0) {
        gate = P[slot::GateLimit];
    } else if (m.Go == 0) {
        gate = P[slot::VoltageLimit];
    } else {
        // The gate voltage at which the square law reaches the current limit.
        gate = std::sqrt(2 * P[slot::CurrentLimit] / m.Go) + m.Vt0;
    }
    // The field holds the gate voltage above the threshold. With a current limit of 2, Go of 1 and
    // Vt0 of 3, the formula gives sqrt(4) + 3 = 5, so 2 remains and the step is 2 / 20 = 0.1.
    gate -= m.Vt0;
    wchar_t separator = systemDecimalSeparator();
    setText(IncVg, maskedGateStep(formatGateStep(gate / kGateSteps, separator), separator));
    setText(VgsMax, text(gate));
    setText(VdMx, text(P[slot::VoltageLimit]));
    setLabel(LVx, L"Vx=" + text(P[slot::Vx]));
    setLabel(PMax, L"P=" + text(P[slot::PowerLimit]) + L" W");
}

// Expects afficherDown_ to hold the state after the click. A stop leaves Mesure in place, because
// the thread may need time to end; startTrace waits for it before making a new one.
void TFenTestMos::AfficherClick() {
    if (afficherDown_) {
        if (!startTrace()) {
            setAfficher(false); // nothing runs: the button comes back up
        }
        return;
    }
    if (Mesure) {
        Mesure->Terminate();
    }
    busyCursor_ = false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// Turns away zero, negative values, infinities and NaN.
bool isUsableScale(long double v) {
    return std::isfinite(v) && v > 0;
}

// Gives nothing back once a problem has been reported. The old plot is cleared before the fields
// are checked, so it is gone even when an input is refused.
std::optional<TraceInputs> TFenTestMos::readInputs() {
    auto parse = findOrReport<StrQorvToFloatFn>(state().mathLib, "StrQorvToFloat",
                                                errors::kNoStrQorvToFloat);
    if (parse == nullptr) {
        return std::nullopt;
    }
    plot_.showBackground();
    plotChanged(kWholePlot);
    TraceInputs in;
    std::wstring step = windowText(control(IncVg));
    std::optional<long double> incVg = readGateStep(step);
    if (!incVg) {
        reportError(L"Increment Vg=\"" + step + L"\" is no number", errors::kBadGateStep);
        return std::nullopt;
    }
    in.tempera = parse(windowText(control(Tempera)).c_str());
    in.incVg = *incVg;
    in.vgsMax = parse(windowText(control(VgsMax)).c_str());
    std::wstring idText = windowText(control(IdMx)), vdText = windowText(control(VdMx));
    in.idMx = parse(idText.c_str());
    in.vdMx = parse(vdText.c_str());
    // The pixel mapping divides by both full scales, and an infinite one
    // would never end a curve.
    if (!isUsableScale(in.idMx)) {
        reportError(L"Id Max=\"" + idText + L"\" is no positive finite number",
                    errors::kBadCurrentScale);
        return std::nullopt;
    }
    if (!isUsableScale(in.vdMx)) {
        reportError(L"Vds Max=\"" + vdText + L"\" is no positive finite number",
                    errors::kBadVoltageScale);
        return std::nullopt;
    }
    in.vt0 = ParMos().Vt0;
    return in;
}

bool TFenTestMos::startTrace() {
    if (Mesure) {
        // A stopped trace may still be ending: its end comes first.
        Mesure->WaitFor();
        Mesure.reset();
        // If measurementEnded ran for the old trace during the wait, it let the button up; the
        // press that led here must still count.
        afficherDown_ = true;
    }
    if (!tracerState().complete) {
        reportError(L"no complete test circuit to trace", errors::kIncompleteCircuit);
        return false;
    }
    std::optional<TraceInputs> inputs = readInputs();
    if (!inputs) {
        return false;
    }
    TracerState& s = tracerState();
    // The read-out under the mouse takes its scales from these copies and not from the fields, so
    // editing a field after a trace does not change the values read from the curves.
    s.ValTempera = inputs->tempera;
    s.ValIncVg = inputs->incVg;
    s.ValVgsMax = inputs->vgsMax;
    s.ValIdMx = inputs->idMx;
    s.ValVdMx = inputs->vdMx;
    busyCursor_ = true;
    // Changes the cursor at once; busyCursor_ then keeps it through later WM_SETCURSOR messages.
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    Mesure = std::make_unique<TCalMesure>(*this, *handOver_, *inputs);
    if (!Mesure->Start()) {
        Mesure.reset();
        busyCursor_ = false;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        reportError(L"TCalMesure not started", errors::kThreadNotStarted);
        return false;
    }
    return true;
}

// Turns a plot pixel into voltage and current with the scales of the last trace. The math lock is
// held from here to the return, as the formatter belongs to the math library. Without the lock the
// labels keep their old text.
void TFenTestMos::HautTraMouseMove(int x, int y) {
    auto mathLock =
        findOrReport<MathLockFn>(state().mathLib, "MathLock", errors::kNoMathLockReadout);
    if (mathLock == nullptr) {
        return;
    }
    HANDLE lock = mathLock();
    // The worker may hold the lock while it waits on this thread (an
    // evaluation reporting to the host): its messages are served meanwhile.
    DWORD r = waitServingSentMessages(lock, kReadoutWaitMs);
    // An abandoned mutex also belongs to the caller now, so it counts as acquired and has to be
    // released.
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED_0) {
        return;
    }
    // Made only once the mutex is owned; it gives it back on each return and when a label or
    // string operation throws.
    struct Release {
        HANDLE lock;
        ~Release() { ReleaseMutex(lock); }
    } release{lock};
    const TracerState& s = tracerState();
    // Rows grow downwards, so a row above kOriginY in number lies below the horizontal axis.
    // Outside the axes both values read zero.
    if (x < kOriginX || y > kOriginY) {
        setLabel(xVd, L"Vds=0V");
        setLabel(yId, L"Id=0A");
        return;
    }
    auto format = findOrReport<FloatToStrQorvFn>(state().mathLib, "FloatToStrQorv",
                                                 errors::kNoFloatToStrReadout);
    if (format == nullptr) {
        return;
    }
    std::vector<wchar_t> buffer(math::kNumberTextCapacity, L'\0');
    auto text = [&](long double v) {
        buffer[0] = L'\0';
        format(v, buffer.data(), math::kNumberTextCapacity);
        return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
    };
    long double v = voltageAtColumn(x, s.ValVdMx);
    if (v == 0) {
        setLabel(xVd, L"Vds=0V");
    } else {
        setLabel(xVd, (ParMos().TypeCanal == 1 ? L"Vds=" : L"Vsd=") + text(v) + L"V");
    }
    long double i = currentAtRow(y, s.ValIdMx);
    setLabel(yId, i == 0 ? std::wstring(L"Id=0A") : L"Id=" + text(i) + L"A");
}

// Runs at WM_DESTROY, when the child controls still exist, so a measurement that reports while it
// ends can still reach them.
void TFenTestMos::FormClose() {
    // The thread ends before anything it reaches goes.
    if (Mesure) {
        Mesure->Terminate();
        Mesure.reset();
    }
    handOver_.reset();
    releaseTestCircuit();
}

void TFenTestMos::FormHelp() {
    requestHostHelp(help::kCurveTracer);
}

} // namespace

// Showing the window activates it, and that first activation runs FormActivate, which fills in the
// defaults.
HWND createTracerWindow(HWND owner) {
    HWND hwnd = TFenTestMos::create(owner);
    if (hwnd != nullptr) {
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
    }
    return hwnd;
}

// The class name is checked before the user data is cast, as another window may keep something
// else there. The pixels belong to the window's plot and are gone once the window is destroyed.
const unsigned* tracerPlotPixels(HWND window) {
    wchar_t cls[64] = L"";
    GetClassNameW(window, cls, 64);
    if (std::wstring(cls) != kWindowClass) {
        return nullptr;
    }
    TFenTestMos* w = fromWindow(window);
    return w != nullptr ? w->plot().pixels() : nullptr;
}

} // namespace tracer

void showTracerWindow(HWND owner) {
    HWND hwnd = tracer::createTracerWindow(owner);
    if (hwnd == nullptr) {
        return;
    }
    // The window frees itself when it closes; runModal ends when it is gone.
    const bool closed = false;
    runModal(hwnd, closed);
    if (IsWindow(hwnd)) {
        // The application is ending: the window goes (a running trace is
        // stopped and waited for).
        DestroyWindow(hwnd);
    }
}

} // namespace tarvex
