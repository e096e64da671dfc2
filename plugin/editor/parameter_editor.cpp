/*
 * Runs the parameter editor window, with the values themselves kept in ParMos. A slider move,
 * Donnee and Reinit each produce an EditorDisplay, which show() writes into the value fields,
 * read-outs and level bars; an import fills ParMos through the picker and refreshes the same
 * controls. Controls are numbered by window row while sliders_ and the value texts are indexed by
 * EditorParam, so kRowParameter must translate between the two. prepare() creates the window once
 * and activates it once, before either way of showing it.
 */
#include "editor/parameter_editor.h"

#include "editor/control_table.h"
#include "editor/file_dialog.h"
#include "editor/modal_loop.h"
#include "editor/model_picker.h"
#include "editor/par_mos.h"
#include "host/help_request.h"
#include "host/strings.h"
#include "tracer/tracer_window.h"

#include <commctrl.h>

namespace tarvex {

namespace {

using Id = TFenPMosU2::ControlId;

constexpr WindowClass kEditorClass{TFenPMosU2::kClassName, COLOR_BTNFACE};
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN; // fixed single border
constexpr int kLeft = 198, kTop = 107, kClientWidth = 520, kClientHeight = 360;

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192);

// The window's controls in the order of its layout table: that order is
// the tab order (the sliders, then the buttons).
struct Row {
    // Only what differs between rows is kept here; the left edges and the slider size are fixed in
    // createRows.
    const wchar_t* label;
    int labelTop, sliderTop, valueTop, valueWidth;
};
// Entry k must describe the same quantity as kRowParameter[k], since the label comes from here and
// the value from there.
constexpr std::array<Row, TFenPMosU2::kRows> kRowLayout = {{
    {L"d", 32, 24, 28, 65},
    {L"L", 56, 48, 52, 65},
    {L"l", 80, 72, 76, 65},
    {L"Eox", 104, 96, 100, 65},
    {L"Ni", 128, 120, 124, 65},
    {L"Wi", 152, 144, 148, 65},
    {L"Wm", 176, 168, 171, 65},
    {L"Na", 200, 192, 195, 66},
    {L"Nox", 224, 216, 220, 65},
    {L"Xs", 248, 240, 244, 65},
}};

const ControlEntry kResultControls[] = {
    {ControlKind::Label, Id::Composant, 303, 8, 0, 0, L"Composant"},
    {ControlKind::Label, Id::LUt, 371, 8, 0, 0, L"Ub0"},
    {ControlKind::Label, Id::LVt0, 416, 8, 0, 0, L"Vto"},
    {ControlKind::Label, Id::LGo, 472, 8, 0, 0, L"Go"},
    {ControlKind::LevelBar, Id::PUt, 373, 25, 17, 304},
    {ControlKind::LevelBar, Id::PVt0, 416, 24, 17, 305},
    {ControlKind::LevelBar, Id::PGo, 472, 24, 17, 305},
    {ControlKind::Display, Id::VUt, 344, 335, 57, 21},
    {ControlKind::Display, Id::VVt0, 400, 335, 57, 21},
    {ControlKind::Display, Id::VGo, 456, 335, 57, 21},
    {ControlKind::Button, Id::Import, 16, 272, 65, 25, L"Import"},
    {ControlKind::Button, Id::Donnee, 87, 271, 75, 25, L"Donnee"},
    {ControlKind::Button, Id::Tester, 176, 272, 75, 25, L"Tester"},
    {ControlKind::Button, Id::Exporter, 16, 304, 65, 25, L"Exporter"},
    {ControlKind::Button, Id::Reinit, 88, 304, 75, 25, L"Reinit"},
    {ControlKind::Button, Id::Quitter, 176, 304, 75, 25, L"Quitter"},
};

// The buttons that wait for a first import; Tester last, as it is the one
// a watcher of the window waits for.
constexpr int kAfterImport[] = {Id::Exporter, Id::Reinit, Id::Donnee, Id::Tester};

// The captions set when the window opens, from the string tables.
struct Caption {
    int id;
    std::uint16_t text;
};
constexpr Caption kCaptions[] = {
    {Id::Composant, text::Component}, {Id::Import, text::Import}, {Id::Exporter, text::Export},
    {Id::Reinit, text::Initialize},   {Id::Donnee, text::ToData}, {Id::Quitter, text::Quit},
    {Id::Tester, text::Evaluate},
};

constexpr int kResultLabels[] = {Id::LUt, Id::LVt0, Id::LGo};
constexpr int kReadouts[] = {Id::VUt, Id::VVt0, Id::VGo};
constexpr int kLevelBars[] = {Id::PUt, Id::PVt0, Id::PGo};

// Three separate passes create all labels, then all sliders, then all value fields, so that the
// sliders follow one another in the tab order.
void createRows(HWND parent) {
    for (int k = 0; k < TFenPMosU2::kRows; ++k) {
        const Row& r = kRowLayout[k];
        createControl(parent,
                      {ControlKind::Label, Id::FirstLabel + k, 16, r.labelTop, 0, 0, r.label});
    }
    for (int k = 0; k < TFenPMosU2::kRows; ++k) {
        HWND slider = createControl(parent, {ControlKind::Slider, Id::FirstSlider + k, 40,
                                             kRowLayout[k].sliderTop, 257, 25});
        SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSliderMax));
        SendMessageW(slider, TBM_SETTICFREQ, 10, 0);
        SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
        // Matches the positions the constructor puts in sliders_, so control and array agree from
        // the start.
        SendMessageW(slider, TBM_SETPOS, TRUE, kSliderCentre);
    }
    for (int k = 0; k < TFenPMosU2::kRows; ++k) {
        const Row& r = kRowLayout[k];
        createControl(
            parent, {ControlKind::Display, Id::FirstValue + k, 304, r.valueTop, r.valueWidth, 21});
    }
}

} // namespace

TFenPMosU2::TFenPMosU2(HWND owner)
    : owner_(owner), yellowBrush_(CreateSolidBrush(kYellow)), whiteBrush_(CreateSolidBrush(kWhite)),
      redBrush_(CreateSolidBrush(kRed)), silverBrush_(CreateSolidBrush(kSilver)) {
    sliders_.fill(kSliderCentre);
    EditorValueSet& set = ParMos();
    for (int k = 0; k < kEditorParamCount; ++k) {
        parameter(set, static_cast<EditorParam>(k)).base = 0;
    }
}

bool TFenPMosU2::create() {
    if (!created_) {
        // The bounds are derived from the client size, so the control coordinates fit whatever the
        // height of the caption and borders.
        RECT bounds = windowBoundsForClient(kLeft, kTop, kClientWidth, kClientHeight, kStyle,
                                            WS_EX_CONTROLPARENT);
        created_ = createWindow(kEditorClass, WS_EX_CONTROLPARENT, kStyle, L"", bounds, owner_);
        if (!created_) {
            return false;
        }
        createRows(handle());
        createControls(handle(), kResultControls);
        // These stay disabled until ImportClick has loaded a model and enables them again.
        for (int id : kAfterImport) {
            EnableWindow(item(id), FALSE);
        }
    }
    return created_;
}

bool TFenPMosU2::prepare() {
    if (!create()) {
        // With no window there is nothing to wait for, so a caller that watches closed() sees the
        // editor as finished.
        closed_ = true;
        return false;
    }
    closed_ = false;
    // Activation ends in ReinitClick, so running it only once lets a reopened window keep the
    // slider positions and values of its last use.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
    return true;
}

bool TFenPMosU2::open() {
    if (!prepare()) {
        return false;
    }
    ShowWindow(handle(), SW_SHOW);
    return true;
}

void TFenPMosU2::ShowModal() {
    if (prepare()) {
        runModal(handle(), closed_);
    }
}

// ---- Events ----------------------------------------------------------------

void TFenPMosU2::FormActivate() {
    SetWindowTextW(handle(), LoadLangStr(text::MosParameters).c_str());
    for (const Caption& c : kCaptions) {
        std::wstring caption = LoadLangStr(c.text);
        if (c.id == Id::Composant) {
            setLabelText(item(c.id), caption.c_str());
        } else {
            SetWindowTextW(item(c.id), caption.c_str());
        }
    }
    // Runs after the captions because showDerived replaces the window title set above when there
    // are derived results.
    ReinitClick();
}

void TFenPMosU2::DTckBChange(HWND slider) {
    // Turns the control identifier into a row: 211 is row 0 and 220 is row 9. Anything outside is
    // not one of the ten sliders and is ignored.
    int row = GetDlgCtrlID(slider) - Id::FirstSlider;
    if (row < 0 || row >= kRows) {
        return;
    }
    int& position = sliders_[static_cast<int>(kRowParameter[row])];
    int now = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    // A trackbar also notifies when a drag or key press ends without a new position; nothing needs
    // recomputing then.
    if (now == position) {
        return;
    }
    position = now;
    // AppliqueCurseurs gets all ten positions, so the new one must already be stored in sliders_.
    show(AppliqueCurseurs(sliders_));
}

void TFenPMosU2::ImportClick() {
    if (!confirmDatabaseFile(handle())) {
        return;
    }
    EditorCompanions& companions = editorCompanions();
    // The picker reads this flag when confirmed; an earlier export would otherwise have left it
    // true.
    companions.ModeExport = false;
    {
        // The inner scope destroys the picker before the editor refreshes itself.
        TFenPMosU3 picker(handle());
        picker.ShowModal();
    }
    // A cancelled choice leaves the displayed values, the base values and the buttons as they
    // were.
    if (companions.ChoixAnnule) {
        return;
    }
    setLabelText(item(Id::Composant), companions.NomCompo.c_str());
    showValues(editorValueTexts());
    if (std::optional<DerivedDisplay> derived = CalParPhys()) {
        showDerived(*derived);
    }
    EditorValueSet& set = ParMos();
    for (int k = 0; k < kEditorParamCount; ++k) {
        EditorParameter& p = parameter(set, static_cast<EditorParam>(k));
        // The imported values become the base values, the reference that the sliders vary from.
        p.base = p.current;
    }
    // Last, so that the buttons work only on a window that shows the model
    // whole (and whoever watches them sees the import done).
    for (int id : kAfterImport) {
        EnableWindow(item(id), TRUE);
    }
}

void TFenPMosU2::ExporterClick() {
    // A failed result (shown in red) stops the export before the file dialog is even opened.
    if (anyResultRed() || !confirmDatabaseFile(handle())) {
        return;
    }
    editorCompanions().ModeExport = true;
    TFenPMosU3 picker(handle());
    picker.ShowModal();
}

void TFenPMosU2::DonneeClick() {
    EditorValueSet& set = ParMos();
    for (int k = 0; k < kEditorParamCount; ++k) {
        EditorParameter& p = parameter(set, static_cast<EditorParam>(k));
        // The values reached with the sliders become the new base, and the sliders then return to
        // the centre. With a base of 4e-8 moved to 6e-8, the base becomes 6e-8 and the slider now
        // spans 0 to 1.2e-7.
        p.base = p.current;
    }
    EditorDisplay display = centreSliders(sliders_);
    showSliders();
    show(display);
}

void TFenPMosU2::ReinitClick() {
    EditorDisplay display = ReinitValeurs(sliders_);
    // The controls are set from sliders_ only after the call above has worked on it.
    showSliders();
    show(display);
}

void TFenPMosU2::TesterClick() {
    // The tracer reads the values being edited from ParMos, NomCompo and NumEnreg.
    showTracerWindow(handle());
}

void TFenPMosU2::onCommand(int id) {
    switch (id) {
    case Id::Import:
        ImportClick();
        break;
    case Id::Exporter:
        ExporterClick();
        break;
    case Id::Donnee:
        DonneeClick();
        break;
    case Id::Reinit:
        ReinitClick();
        break;
    case Id::Tester:
        TesterClick();
        break;
    case Id::Quitter:
        // Only the flag is set; the window is not destroyed here, so it can be shown again.
        closed_ = true;
        break;
    default:
        break;
    }
}

// ---- Display ---------------------------------------------------------------

void TFenPMosU2::show(const EditorDisplay& display) {
    // Either half of the display may be absent, in which case its controls keep what they show.
    if (display.values) {
        showValues(*display.values);
    }
    if (display.derived) {
        showDerived(*display.derived);
    }
}

void TFenPMosU2::showValues(const ValueTexts& texts) {
    for (int k = 0; k < kRows; ++k) {
        SetWindowTextW(item(Id::FirstValue + k), texts[static_cast<int>(kRowParameter[k])].c_str());
    }
}

void TFenPMosU2::showDerived(const DerivedDisplay& derived) {
    const DerivedReadout* readouts[] = {&derived.Ut, &derived.Vt0, &derived.Go};
    for (int k = 0; k < 3; ++k) {
        // Stored before the repaint requested below, because colourFor reads red_ when the
        // controls ask for their colours.
        red_[k] = readouts[k]->failed;
        SetWindowTextW(item(kReadouts[k]), readouts[k]->text.c_str());
        // The range goes first because a progress bar limits a new position to its current range.
        SendMessageW(item(kLevelBars[k]), PBM_SETRANGE32, 0, kLevelBarMax);
        SendMessageW(item(kLevelBars[k]), PBM_SETPOS, readouts[k]->shownBar(), 0);
        // A result label keeps its text when the state changes, so without this it would keep its
        // old colour.
        InvalidateRect(item(kResultLabels[k]), nullptr, TRUE);
        InvalidateRect(item(kReadouts[k]), nullptr, TRUE);
    }
    SetWindowTextW(handle(), derived.caption.c_str());
}

void TFenPMosU2::showSliders() {
    for (int k = 0; k < kRows; ++k) {
        // TBM_SETPOS sends no WM_HSCROLL, so setting the sliders from code does not come back
        // through DTckBChange.
        SendMessageW(item(Id::FirstSlider + k), TBM_SETPOS, TRUE,
                     sliders_[static_cast<int>(kRowParameter[k])]);
    }
}

bool TFenPMosU2::anyResultRed() const {
    return red_[0] || red_[1] || red_[2];
}

// Returns null for a control without a colour of its own, and onMessage then falls back to the
// default handling.
HBRUSH TFenPMosU2::colourFor(HWND control, HDC dc) {
    int id = GetDlgCtrlID(control);
    HBRUSH brush = nullptr;
    COLORREF colour = 0;
    if (id == Id::Composant) {
        brush = yellowBrush_.get();
        colour = kYellow;
    } else if (id >= Id::FirstValue && id < Id::FirstValue + kRows) {
        brush = silverBrush_.get();
        colour = kSilver;
    } else {
        for (int k = 0; k < 3; ++k) {
            if (id == kResultLabels[k] || id == kReadouts[k]) {
                brush = red_[k] ? redBrush_.get() : whiteBrush_.get();
                colour = red_[k] ? kRed : kWhite;
            }
        }
    }
    if (brush != nullptr) {
        // The brush fills the control while this colour lies behind the characters, so both must
        // match or the text would stand on a differently coloured strip.
        SetBkColor(dc, colour);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    return brush;
}

LRESULT TFenPMosU2::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
            onCommand(LOWORD(wp));
        }
        return 0;
    case WM_HSCROLL:
        // lp is null when the message comes from a window's own scroll bar instead of a slider
        // control.
        if (lp != 0) {
            DTckBChange(reinterpret_cast<HWND>(lp));
        }
        return 0;
    // Read-only and disabled edit controls ask for their colours with the static message, so both
    // messages share one path.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (HBRUSH brush = colourFor(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp))) {
            return reinterpret_cast<LRESULT>(brush);
        }
        return PluginWindow::onMessage(msg, wp, lp);
    case WM_CLOSE:
        // Returning without the default handling keeps the window from being destroyed, so its
        // controls and state survive for the next opening.
        closed_ = true;
        return 0;
    case WM_HELP:
        requestHostHelp(help::kParameterEditor);
        return TRUE;
    default:
        return PluginWindow::onMessage(msg, wp, lp);
    }
}

} // namespace tarvex
