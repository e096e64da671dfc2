// The editor's computations on ParMos: the slider mapping, the reset, the
// derived quantities with their read-outs, colours, level bars and caption,
// and the report when the math library lacks FloatToStrQorv. Read-outs come
// from the stand-in math library ("%.6g"); expected numbers are from
// reference_values.py.
#include "unit_environment.h"

#include "editor/editor_computations.h"
#include "host/strings.h"

#include <cmath>
#include <limits>

namespace texts_test {
namespace {

using tarvex::EditorDisplay;
using tarvex::EditorParam;
using tarvex::ParMos;
using tarvex::SliderPositions;

// Expected results for enhancementValues(1), the N-channel set. The L suffix keeps the digits from
// being rounded to double first.
constexpr long double kUt = 0.3457169788712031775329L;
constexpr long double kVt0 = 0.8516202583236654084645L;
constexpr long double kGoN = 0.0005083605536431787683576L;
constexpr double kWmAt07 = 6.317407586682135; // P channel at Vt0 = 0.7 V

// Position 50 is neutral: a slider multiplies its base by position / 50.
SliderPositions centred() {
    SliderPositions s;
    s.fill(50);
    return s;
}

// EditorParam does not convert to an integer by itself; this gives its index into slider positions
// and value texts.
int at(EditorParam p) {
    return static_cast<int>(p);
}

class Editor : public PluginEnvironment {};

TEST_F(Editor, AllValuesZeroFailEverywhere) {
    // As the editor opens: everything 0, channel 0 (P).
    SliderPositions sliders = centred();
    EditorDisplay shown = tarvex::ReinitValeurs(sliders);
    ASSERT_TRUE(shown.values && shown.derived);
    for (const std::wstring& text : *shown.values) {
        // The value texts follow the system's decimal separator, so the expected text is adapted
        // to it as well.
        EXPECT_EQ(text, withSystemSeparator(L"0.00e+00"));
    }
    const tarvex::DerivedDisplay& d = *shown.derived;
    for (const tarvex::DerivedReadout* r : {&d.Ut, &d.Vt0, &d.Go}) {
        // A failed quantity shows value 0, text "0" and an empty bar. Only the flag tells it from
        // a result that really is 0.
        EXPECT_TRUE(r->failed);
        EXPECT_EQ(r->value, 0.0L);
        EXPECT_EQ(r->text, L"0");
        EXPECT_EQ(r->barPosition, 0);
    }
    // Vt0 is 0 here, and the caption counts that as enhancement; depletion needs a negative value.
    EXPECT_EQ(d.caption, L"P channel MOSFET Enhancement");
    // A calculation that fails is shown in the editor but not reported to the host.
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Editor, NChannelModelShowsItsQuantities) {
    loadEditor(enhancementValues(1));
    std::optional<tarvex::DerivedDisplay> d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Ut.failed || d->Vt0.failed || d->Go.failed);
    EXPECT_EQ(d->Ut.text, L"0.345717");
    EXPECT_EQ(d->Vt0.text, L"0.85162");
    EXPECT_EQ(d->Go.text, L"0.000508361");
    // (log10 x + offset) * 100: 153.87, 293.02, 870.62
    EXPECT_EQ(d->Ut.barPosition, 154);
    // The offsets are 2 for Ut, 3 for Vt0 and 12 for Go. For Vt0, log10(0.85162) = -0.0698, plus
    // 3, times 100, gives 293.02.
    EXPECT_EQ(d->Vt0.barPosition, 293);
    EXPECT_EQ(d->Go.barPosition, 871);
    EXPECT_EQ(d->caption, L"N channel MOSFET Enhancement");
    // The results stay in the value set, Vt0 without a sign change.
    EXPECT_NEAR(static_cast<double>(ParMos().Ut), static_cast<double>(kUt), 1e-15);
    EXPECT_NEAR(static_cast<double>(ParMos().Vt0), static_cast<double>(kVt0), 1e-15);
    // Go is about 5e-4, so its margin is a thousand times narrower than the one for the two
    // voltages.
    EXPECT_NEAR(static_cast<double>(ParMos().Go), static_cast<double>(kGoN), 1e-18);
}

TEST_F(Editor, PChannelAtSevenTenthsShowsMinusSevenTenths) {
    tarvex::PhysicalValues v = enhancementValues(2);
    // This Wm is chosen so that the threshold comes out at 0.7 before the sign change.
    v.Wm = kWmAt07;
    loadEditor(v);
    std::optional<tarvex::DerivedDisplay> d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Vt0.text, L"-0.7");
    EXPECT_NEAR(static_cast<double>(d->Vt0.value), -0.7, 1e-15);
    // The sign changes only on the way to the display; the value set keeps +0.7, and the caption
    // therefore still says enhancement.
    EXPECT_NEAR(static_cast<double>(ParMos().Vt0), 0.7, 1e-15);
    // The bar takes the magnitude: (log10(0.7) + 3) * 100 = 284.51, rounded to 285.
    EXPECT_EQ(d->Vt0.barPosition, 285); // 284.51
    EXPECT_EQ(d->Go.text, L"0.000157475");
    EXPECT_EQ(d->caption, L"P channel MOSFET Enhancement");
}

TEST_F(Editor, NegativeThresholdIsDepletion) {
    tarvex::PhysicalValues v = enhancementValues(1);
    // This oxide charge pulls the threshold of the same N-channel set from 0.85 down to -1.44.
    v.Nox = 1e16;
    loadEditor(v);
    std::optional<tarvex::DerivedDisplay> d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Vt0.text, L"-1.44403");
    // log10(1.44403) = 0.1596, plus 3, times 100, is 315.96, so a negative threshold still fills
    // its bar.
    EXPECT_EQ(d->Vt0.barPosition, 316); // log10 of |-1.444| + 3
    EXPECT_EQ(d->caption, L"N channel MOSFET Depletion");

    // The language is read anew in each computation: a second CalParPhys on the same values gives
    // the French caption without a reload.
    tarvex::state().langCode = 12;
    d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption, L"MOSFET canal N Appauvrissement");
}

TEST_F(Editor, EqualDopingsGiveUtZeroWithoutFailure) {
    tarvex::PhysicalValues v = enhancementValues(1);
    // With Na equal to Ni the logarithm of their ratio is 0, so Ut is a valid 0 and Vt0 can still
    // be computed from it.
    v.Na = v.Ni;
    loadEditor(v);
    std::optional<tarvex::DerivedDisplay> d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Ut.failed);
    EXPECT_EQ(d->Ut.text, L"0");
    EXPECT_EQ(d->Ut.barPosition, 0); // the logarithm of 0 fails
    EXPECT_FALSE(d->Vt0.failed);
    EXPECT_EQ(d->Vt0.text, L"-0.533188"); // Vfb alone
    EXPECT_EQ(d->caption, L"N channel MOSFET Depletion");
}

TEST_F(Editor, OnlyTheFailedQuantityTurnsRed) {
    tarvex::PhysicalValues v = enhancementValues(1);
    // L enters only Go, as a divisor, so the other two quantities must stay valid.
    v.L = 0;
    loadEditor(v);
    std::optional<tarvex::DerivedDisplay> d = tarvex::CalParPhys();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Ut.failed);
    EXPECT_FALSE(d->Vt0.failed);
    EXPECT_TRUE(d->Go.failed);
    EXPECT_EQ(d->Go.text, L"0");
    EXPECT_EQ(ParMos().Go, 0.0L);
}

TEST_F(Editor, LevelBars) {
    struct Case {
        long double x;
        int offset;
        std::int32_t position;
    };
    // The position is (log10 x + offset) * 100, rounded: 1e-4 with offset 12 gives (-4 + 12) * 100
    // = 800. Where no logarithm or no 32-bit result exists, it is 0.
    const Case cases[] = {
        {1e-4L, 12, 800},
        {1e-13L, 12, -100}, // shown as an empty bar
        {0.7L, 3, 285},
        {1e-2L, 2, 0},
        {1e9L, 2, 1100}, // shown as a full bar
        {0, 2, 0},       // logarithm of 0
        {-1, 3, 0},      // logarithm of a negative number
        {std::numeric_limits<long double>::quiet_NaN(), 2, 0},
        {std::numeric_limits<long double>::infinity(), 2, 0}, // no 32-bit integer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarvex::levelBarPosition(c.x, c.offset), c.position) << static_cast<double>(c.x);
    }
    // barPosition keeps the computed number, while shownBar limits it to the bar's range from 0 to
    // 1000.
    tarvex::DerivedReadout r;
    r.barPosition = -100;
    EXPECT_EQ(r.shownBar(), 0);
    r.barPosition = 1100;
    EXPECT_EQ(r.shownBar(), 1000);
    r.barPosition = 800;
    EXPECT_EQ(r.shownBar(), 800);
}

// Each current value becomes slider * base / 50: position 0 gives zero, 50 the base itself and 100
// twice the base.
TEST_F(Editor, SliderScalesTheBaseValue) {
    loadEditor(enhancementValues(1));
    SliderPositions sliders = centred();
    sliders[at(EditorParam::d)] = 0;
    sliders[at(EditorParam::L)] = 100;
    sliders[at(EditorParam::Na)] = 37;
    EditorDisplay shown = tarvex::AppliqueCurseurs(sliders);
    EXPECT_EQ(ParMos().d.current, 0.0L);
    // The base was a double before it was widened, so the expected value starts from the double
    // literal too. 2e-6L could differ in the last digits, and the comparison is exact.
    EXPECT_EQ(ParMos().L.current, 2 * static_cast<long double>(2e-6));
    EXPECT_EQ(ParMos().l.current, static_cast<long double>(1e-5)); // 50 * base / 50
    // Multiplying before dividing matters for exact equality. The result is 37 * 1e22 / 50 =
    // 7.4e21.
    EXPECT_EQ(ParMos().Na.current, 37 * static_cast<long double>(1e22) / 50);
    EXPECT_EQ(ParMos().d.base, static_cast<long double>(5e-8)); // bases stay
    ASSERT_TRUE(shown.values);
    EXPECT_EQ((*shown.values)[at(EditorParam::d)], withSystemSeparator(L"0.00e+00"));
    EXPECT_EQ((*shown.values)[at(EditorParam::L)], withSystemSeparator(L"4.00e-06"));
    EXPECT_EQ((*shown.values)[at(EditorParam::l)], withSystemSeparator(L"1.00e-05"));
    EXPECT_EQ((*shown.values)[at(EditorParam::Na)], withSystemSeparator(L"7.40e+21"));
    EXPECT_EQ((*shown.values)[at(EditorParam::Xs)], withSystemSeparator(L"6.48e+00"));
    // d = 0: Cox fails quietly, Vt0 fails, Go is 0 without failure.
    ASSERT_TRUE(shown.derived);
    // Ut does not depend on d and survives d = 0. Go reads "0" as it does for L = 0, but here
    // without the failure flag.
    EXPECT_FALSE(shown.derived->Ut.failed);
    EXPECT_TRUE(shown.derived->Vt0.failed);
    EXPECT_FALSE(shown.derived->Go.failed);
    EXPECT_EQ(shown.derived->Go.text, L"0");
}

TEST_F(Editor, ValueTextsFollowTheFixedOrder) {
    tarvex::EditorValueSet& s = ParMos();
    const long double values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The index order of the value texts. The rows of the editor window run differently, with Eox
    // before Ni.
    tarvex::EditorParameter* members[] = {&s.d,   &s.L,  &s.l,  &s.Ni,  &s.Na,
                                          &s.Eox, &s.Wm, &s.Wi, &s.Nox, &s.Xs};
    for (int k = 0; k < 10; ++k) {
        // Ten different values make two swapped entries show up.
        members[k]->current = values[k];
    }
    tarvex::ValueTexts texts = tarvex::editorValueTexts();
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(texts[k], withSystemSeparator(L"" + std::to_wstring(k + 1) + L".00e+00"));
    }
    EXPECT_EQ(texts[9], withSystemSeparator(L"1.00e+01"));
}

TEST_F(Editor, ResetReturnsToTheBaseAndCentresTheSliders) {
    loadEditor(enhancementValues(1));
    // Only the current value is edited; the base stays at 1e22, and the reset has to return there.
    ParMos().Na.current = 1; // an edited value
    SliderPositions sliders = centred();
    sliders[at(EditorParam::Wm)] = 80;
    sliders[at(EditorParam::d)] = 0;
    EditorDisplay shown = tarvex::ReinitValeurs(sliders);
    // The sliders are passed by reference, and the reset moves them back to 50 itself.
    EXPECT_EQ(sliders, centred());
    EXPECT_EQ(ParMos().Na.current, static_cast<long double>(1e22));
    EXPECT_EQ(ParMos().Wm.current, static_cast<long double>(6.56));
    EXPECT_EQ(ParMos().d.current, static_cast<long double>(5e-8));
    ASSERT_TRUE(shown.values && shown.derived);
    EXPECT_EQ((*shown.values)[at(EditorParam::Wm)], withSystemSeparator(L"6.56e+00"));
    EXPECT_EQ(shown.derived->Vt0.text, L"0.85162");
    EXPECT_EQ(shown.derived->caption, L"N channel MOSFET Enhancement");
}

TEST_F(Editor, CentringRunsTheSlidersInTheirOrder) {
    // With d still off-centre when Ni is centred, Ni's run sees d at 0 and
    // fails; the last run sees every slider centred.
    loadEditor(enhancementValues(1));
    SliderPositions sliders = centred();
    // Sliders already at 50 start no computation, so the returned display stays empty.
    EXPECT_FALSE(tarvex::centreSliders(sliders).values); // nothing to move: nothing runs
    sliders[at(EditorParam::Wm)] = 10;                   // last in the centring order
    sliders[at(EditorParam::d)] = 0;                     // first
    // Clears the math library's call log, so that it counts only the centring below.
    math->get<void (*)()>("FakeMath_Reset")();
    EditorDisplay shown = tarvex::centreSliders(sliders);
    ASSERT_TRUE(shown.derived);
    // Of the runs it starts, centreSliders returns the display of the last one, when Wm is back at
    // 50 too.
    EXPECT_FALSE(shown.derived->Vt0.failed);
    EXPECT_EQ(shown.derived->Vt0.text, L"0.85162");
    std::wstring log = math->get<const wchar_t* (*)()>("FakeMath_Log")();
    // Two runs of three read-outs each.
    EXPECT_EQ(log, L"FloatToStrQorv;FloatToStrQorv;FloatToStrQorv;"
                   L"FloatToStrQorv;FloatToStrQorv;FloatToStrQorv;");
}

TEST_F(Editor, MissingFormatterIsReportedAndNothingIsShown) {
    useMath(L"fakemath_noFloatToStrQorv.dll");
    loadEditor(enhancementValues(1));
    // 42 is a marker: the missing function has to be noticed before Ut is overwritten.
    ParMos().Ut = 42;
    EXPECT_FALSE(tarvex::CalParPhys());
    EXPECT_EQ(ParMos().Ut, 42.0L); // nothing computed
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{L"0101;Tarvex.dll; FloatToStrQorv=nil, error = 19"});

    // The slider mapping still shows the values; the report comes once per run.
    host.clear();
    SliderPositions sliders = centred();
    sliders[at(EditorParam::L)] = 100;
    EditorDisplay shown = tarvex::AppliqueCurseurs(sliders);
    // The ten value texts do not need FloatToStrQorv; only the derived quantities are missing.
    EXPECT_TRUE(shown.values);
    EXPECT_FALSE(shown.derived);
    EXPECT_EQ(host.texts().size(), 1u);

    host.clear();
    tarvex::ReinitValeurs(sliders); // its own run and the run of the one centred slider
    // L is still at 100 from above, so centring it adds one run and with it one report.
    EXPECT_EQ(host.texts().size(), 2u);
    EXPECT_TRUE(host.buffersBalanced());
}

} // namespace
} // namespace texts_test
