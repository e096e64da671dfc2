// TFenPMosU2, the transistor parameter editor that the host's tool menu
// opens: ten sliders vary the model's physical quantities between 0 and
// twice their base values, three read-outs with level bars show the derived
// Ut, Vt0 and Go; models are imported from and exported to the database
// through the model picker, and the curve tracer opens on the values.
#pragma once

#include "editor/editor_computations.h"
#include "editor/plugin_window.h"
#include "win_handles.h"

#include <array>

namespace tarvex {

class TFenPMosU2 : public PluginWindow {
  public:
    // Row k of the window (Label1 + k, its slider and its value field)
    // shows the parameter kRowParameter[k].
    enum ControlId : int {
        FirstLabel = 201, // Label1 ... Label10
        FirstSlider =
            211, // DTckB, LTckB, L0TckB, EoxTckB, NiTckB, WiTckB, WmTckB, NaTckB, NoxTckB, XsTckB
        FirstValue = 221, // EdD, EdL, EdL0, EdEox, EdNi, EdWi, EdWm, EdNa, EdNox, EdXs
        Composant = 231,
        LUt = 232,
        LVt0 = 233,
        LGo = 234,
        PUt = 235,
        PVt0 = 236,
        PGo = 237,
        VUt = 238,
        VVt0 = 239,
        VGo = 240,
        Import = 241,
        Donnee = 242,
        Tester = 243,
        Exporter = 244,
        Reinit = 245,
        Quitter = 246,
    };
    static constexpr int kRows = kEditorParamCount;
    static constexpr std::array<EditorParam, kRows> kRowParameter = {
        EditorParam::d,  EditorParam::L,  EditorParam::l,  EditorParam::Eox, EditorParam::Ni,
        EditorParam::Wi, EditorParam::Wm, EditorParam::Na, EditorParam::Nox, EditorParam::Xs};
    static constexpr const wchar_t* kClassName = L"TFenPMosU2";

    // FormCreate: the ten base values of ParMos become 0.
    explicit TFenPMosU2(HWND owner);

    // Creates the window and its controls, hidden; false when it cannot.
    bool create();

    // Shows the window (FormActivate runs as it opens) and returns once it
    // has closed.
    void ShowModal();

    // The window shown without the modal loop, activated; it answers
    // messages from the caller's own message handling.
    bool open();
    bool closed() const { return closed_; }

  protected:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    bool prepare(); // created, not closed, activated once
    void FormActivate();
    void DTckBChange(HWND slider);
    void ImportClick();
    void ExporterClick();
    void DonneeClick();
    void ReinitClick();
    void TesterClick();
    void onCommand(int id);

    void show(const EditorDisplay& display);
    void showValues(const ValueTexts& texts);
    void showDerived(const DerivedDisplay& derived);
    void showSliders();
    bool anyResultRed() const;
    HBRUSH colourFor(HWND control, HDC dc);
    HWND item(int id) const { return GetDlgItem(handle(), id); }

    HWND owner_;
    bool created_ = false;
    bool activated_ = false;
    bool closed_ = false;
    SliderPositions sliders_{};
    std::array<bool, 3> red_{}; // Ut, Vt0, Go
    UniqueHandle<HBRUSH, deleteGdiObject> yellowBrush_, whiteBrush_, redBrush_, silverBrush_;
};

} // namespace tarvex
