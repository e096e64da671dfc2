// The parameter editor's computations on the value set ParMos: slider
// positions to values (AppliqueCurseurs), back to the base values
// (ReinitValeurs) and the derived quantities with their display (CalParPhys).
// They return what the editor window shows; the window copies it into its
// controls and computes nothing itself.
#pragma once

#include "editor/par_mos.h"
#include "editor/physical_parameters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvex {

// The ten parameters in their fixed order, with the controls that show them.
enum class EditorParam : int {
    d,   // EdD, DTckB
    L,   // EdL, LTckB
    l,   // EdL0, L0TckB
    Ni,  // EdNi, NiTckB
    Na,  // EdNa, NaTckB
    Eox, // EdEox, EoxTckB
    Wm,  // EdWm, WmTckB
    Wi,  // EdWi, WiTckB
    Nox, // EdNox, NoxTckB
    Xs,  // EdXs, XsTckB
};
constexpr int kEditorParamCount = 10;

EditorParameter& parameter(EditorValueSet& set, EditorParam p);

// Indexed by EditorParam.
using SliderPositions = std::array<int, kEditorParamCount>;
using ValueTexts = std::array<std::wstring, kEditorParamCount>;

constexpr int kSliderCentre = 50;
constexpr int kSliderMax = 100;
constexpr int kLevelBarMax = 1000;

// The order in which a reset centres the sliders.
constexpr std::array<EditorParam, kEditorParamCount> kCentringOrder = {
    EditorParam::d, EditorParam::Ni,  EditorParam::Xs, EditorParam::Wi,  EditorParam::l,
    EditorParam::L, EditorParam::Nox, EditorParam::Na, EditorParam::Eox, EditorParam::Wm};

// One derived quantity as shown: its label and read-out (LUt/VUt, LVt0/VVt0,
// LGo/VGo) and its level bar (PUt, PVt0, PGo).
struct DerivedReadout {
    long double value = 0;        // what the read-out shows (the threshold with its shown sign)
    bool failed = false;          // label and read-out red instead of white
    std::wstring text;            // the read-out, in the host's notation
    std::int32_t barPosition = 0; // as computed; may lie outside the bar's range
    std::int32_t shownBar() const {
        return barPosition < 0 ? 0 : barPosition > kLevelBarMax ? kLevelBarMax : barPosition;
    }
};

struct DerivedDisplay {
    DerivedReadout Ut, Vt0, Go;
    std::wstring caption; // the window caption: channel type and mode
};

// What changes on the window; a part that is absent stays as it was.
struct EditorDisplay {
    std::optional<ValueTexts> values;      // EdD ... EdXs
    std::optional<DerivedDisplay> derived; // absent when FloatToStrQorv is missing
    // Takes over what a later computation showed.
    void merge(EditorDisplay later);
};

// The ten current values in the pattern "0.00e+00", system separator.
ValueTexts editorValueTexts();

// Computes Ut, Vt0 and Go from the current values, stores them into ParMos
// and gives their display. Without FloatToStrQorv: reported (error 19),
// nothing computed, nothing shown.
std::optional<DerivedDisplay> CalParPhys();

// Current value := position * base / 50 for each parameter, then the value
// texts and CalParPhys.
EditorDisplay AppliqueCurseurs(const SliderPositions& sliders);

// Sets every slider that is off-centre to 50, in the centring order; each
// change runs AppliqueCurseurs as the slider's change event does. Gives what
// those runs showed (nothing when every slider was centred already).
EditorDisplay centreSliders(SliderPositions& sliders);

// Current values := base values; value texts; CalParPhys; then the sliders
// are centred (centreSliders). `sliders` holds the positions afterwards.
EditorDisplay ReinitValeurs(SliderPositions& sliders);

// (log10(x) + offset) * 100 rounded to the nearest integer, ties to even;
// 0 when the logarithm or the conversion to a 32-bit integer fails.
std::int32_t levelBarPosition(long double x, int offset);

} // namespace tarvex
