/*
 * Carries slider positions into the shared value set ParMos and from there to the texts, level
 * bars and caption that the window shows. AppliqueCurseurs and ReinitValeurs write the current
 * values first, because both the value texts and CalParPhys read them back from ParMos. Centring
 * repeats that path for each slider it moves, and merge folds the runs into one display.
 */
#include "editor/editor_computations.h"

#include "editor/float_failures.h"
#include "editor/number_pattern.h"
#include "host/error_numbers.h"
#include "host/library_lookup.h"
#include "host/math_library.h"
#include "host/plugin_state.h"
#include "host/strings.h"

#include <cmath>
#include <limits>

namespace tarvex {

namespace {

// Offsets of the three level bars' logarithmic scales.
constexpr int kUtBarOffset = 2;
constexpr int kVt0BarOffset = 3;
constexpr int kGoBarOffset = 12;

DerivedReadout readout(long double value, bool failed, long double barValue, int barOffset) {
    DerivedReadout r;
    r.value = value;
    r.failed = failed;
    // A value that the formatter cannot turn into text shows as an empty read-out.
    r.text = math::formatNumber(value).value_or(L"");
    r.barPosition = levelBarPosition(barValue, barOffset);
    return r;
}

std::wstring caption(const DerivedQuantities& q) {
    std::wstring text = LoadLangStr(q.channel == 1 ? text::NChannel : text::PChannel);
    text += L" ";
    text += LoadLangStr(q.enhancement() ? text::Enhancement : text::Depletion);
    return text;
}

} // namespace

EditorParameter& parameter(EditorValueSet& set, EditorParam p) {
    switch (p) {
    case EditorParam::d:
        return set.d;
    case EditorParam::L:
        return set.L;
    case EditorParam::l:
        return set.l;
    case EditorParam::Ni:
        return set.Ni;
    case EditorParam::Na:
        return set.Na;
    case EditorParam::Eox:
        return set.Eox;
    case EditorParam::Wm:
        return set.Wm;
    case EditorParam::Wi:
        return set.Wi;
    case EditorParam::Nox:
        return set.Nox;
    case EditorParam::Xs:
        break;
    }
    return set.Xs;
}

// Each part is replaced whole or left alone, so a later run without derived quantities keeps the
// earlier ones.
void EditorDisplay::merge(EditorDisplay later) {
    if (later.values) {
        values = std::move(later.values);
    }
    if (later.derived) {
        derived = std::move(later.derived);
    }
}

ValueTexts editorValueTexts() {
    ValueTexts texts;
    for (int k = 0; k < kEditorParamCount; ++k) {
        texts[k] = formatEditorValue(parameter(ParMos(), static_cast<EditorParam>(k)).current);
    }
    return texts;
}

std::optional<DerivedDisplay> CalParPhys() {
    // Tested before anything is stored, so a missing formatter leaves Ut, Vt0 and Go in ParMos as
    // they were.
    if (findOrReport<FloatToStrQorvFn>(state().mathLib, "FloatToStrQorv",
                                       errors::kEditorNoFormatter) == nullptr) {
        return std::nullopt;
    }
    EditorValueSet& set = ParMos();
    DerivedQuantities q = computeDerivedQuantities(currentEditorValues(set));
    set.Ut = q.Ut.value;
    set.Vt0 = q.Vt0.value;
    set.Go = q.Go.value;

    DerivedDisplay display;
    // ParMos keeps the computed Vt0, while the read-out takes the threshold with its shown sign.
    // The bar uses the magnitude, since a negative value has no logarithm: -0.5 gives (log10 0.5 +
    // 3) * 100, which rounds to 270.
    long double threshold = q.shownThreshold();
    display.Ut = readout(q.Ut.value, q.Ut.failed, q.Ut.value, kUtBarOffset);
    display.Vt0 = readout(threshold, q.Vt0.failed, std::fabs(threshold), kVt0BarOffset);
    display.Go = readout(q.Go.value, q.Go.failed, q.Go.value, kGoBarOffset);
    display.caption = caption(q);
    return display;
}

EditorDisplay AppliqueCurseurs(const SliderPositions& sliders) {
    EditorValueSet& set = ParMos();
    for (int k = 0; k < kEditorParamCount; ++k) {
        EditorParameter& p = parameter(set, static_cast<EditorParam>(k));
        // With a base of 2, position 50 gives 2, position 75 gives 3, position 100 gives 4 and
        // position 0 gives 0.
        p.current = static_cast<long double>(sliders[k]) * p.base / kSliderCentre;
    }
    EditorDisplay display;
    display.values = editorValueTexts();
    display.derived = CalParPhys();
    return display;
}

EditorDisplay centreSliders(SliderPositions& sliders) {
    EditorDisplay display;
    // Each run recomputes all ten values, so sliders still off-centre pull their values away from
    // the base again. Only the run after the last change has every slider at 50, and its display
    // replaces those before it.
    for (EditorParam p : kCentringOrder) {
        int& position = sliders[static_cast<int>(p)];
        if (position != kSliderCentre) {
            position = kSliderCentre;
            display.merge(AppliqueCurseurs(sliders));
        }
    }
    return display;
}

EditorDisplay ReinitValeurs(SliderPositions& sliders) {
    EditorValueSet& set = ParMos();
    for (int k = 0; k < kEditorParamCount; ++k) {
        EditorParameter& p = parameter(set, static_cast<EditorParam>(k));
        p.current = p.base;
    }
    EditorDisplay display;
    display.values = editorValueTexts();
    display.derived = CalParPhys();
    // Merged last because centring may change ParMos again; when no slider moves it adds nothing
    // and the display built above stands.
    display.merge(centreSliders(sliders));
    return display;
}

std::int32_t levelBarPosition(long double x, int offset) {
    if (logarithmFails(x)) {
        return 0;
    }
    FloatFailureWatch watch;
    long double position = fenced(std::nearbyint((std::log10(fenced(x)) + offset) * 100));
    // Converting a value outside the 32-bit range would be undefined, hence the test before the
    // cast. It is written as a negation so that a NaN, for which both comparisons are false, also
    // gives 0.
    if (watch.failed() || !(position >= std::numeric_limits<std::int32_t>::min() &&
                            position <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(position);
}

} // namespace tarvex
