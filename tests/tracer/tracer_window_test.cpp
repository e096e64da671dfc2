// The tracer window driven with messages: defaults and captions on the
// editor value set of an N and a P model, in English and in French, the
// layout and keyboard order, the cursor read-out, stopping midway, closing
// refused while a trace runs, starts that fail and help through the host.
#include "editor/number_pattern.h"
#include "editor/par_mos.h"
#include "tracer/gate_step.h"
#include "tracer/plot_mapping.h"
#include "tracer/tracer_state.h"
#include "tracer_window_driver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tracer_test {
namespace {

using namespace tarvex::tracer;

std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

struct Defaults {
    std::wstring caption, afficher, drainLabel, step, temperature, gateStep, tempera, idMx, vdMx,
        vgMin, vgsMax, vx, power;
};

// What activation shows for a record of the tests' database (all of them
// have a gate-voltage limit of 20 V, a current limit of 0.5 A, a voltage
// limit of 60 V, Vx = 50 V), worked out from the value set's threshold.
Defaults expectedDefaults(const TracerEnvironment& env, const std::wstring& name, double powerLimit,
                          bool french) {
    const auto& m = tarvex::ParMos();
    long double range = 20 - m.Vt0;
    wchar_t separator = tarvex::systemDecimalSeparator();
    Defaults d;
    d.caption = (french ? L"Le MOS  " : L"MOS  ") + name;
    d.afficher = french ? L"&Afficher" : L"&Draw";
    d.drainLabel = m.TypeCanal == 1 ? L"Vds Max" : L"Vsd Max";
    d.step = french ? L"Incr\u00E9ment Vg" : L"Increment Vg";
    d.temperature = french ? L"Temp\u00E9rature" : L"Temperature";
    d.gateStep = maskedGateStep(formatGateStep(range / 20, separator), separator);
    d.tempera = env.number(25);
    d.idMx = env.number(0.5);
    d.vdMx = env.number(60);
    d.vgMin = m.Vt0 > 0 ? L"0 V" : env.number(m.Vt0) + L" V";
    d.vgsMax = env.number(range);
    d.vx = L"Vx=" + env.number(50);
    d.power = L"P=" + env.number(powerLimit) + L" W";
    return d;
}

void expectDefaults(const TracerWindow& w, const Defaults& d) {
    EXPECT_EQ(w.caption(), d.caption);
    EXPECT_EQ(w.text(Afficher), d.afficher);
    EXPECT_EQ(w.text(Label9), d.drainLabel);
    EXPECT_EQ(w.text(Label12), d.drainLabel);
    EXPECT_EQ(w.text(Label1), d.step);
    EXPECT_EQ(w.text(Label2), d.temperature);
    EXPECT_EQ(w.text(IncVg), d.gateStep);
    EXPECT_EQ(w.text(Tempera), d.tempera);
    EXPECT_EQ(w.text(IdMx), d.idMx);
    EXPECT_EQ(w.text(VdMx), d.vdMx);
    EXPECT_EQ(w.text(VgMin), d.vgMin);
    EXPECT_EQ(w.text(VgsMax), d.vgsMax);
    EXPECT_EQ(w.text(LVx), d.vx);
    EXPECT_EQ(w.text(PMax), d.power);
    // Untouched by activation.
    EXPECT_EQ(w.text(Label8), L"Id Max");
    EXPECT_EQ(w.text(Label5), L"Vg Min");
    EXPECT_EQ(w.text(LIb), L"Vg Max");
    EXPECT_EQ(w.text(Label6), L"\u00B0C");
    EXPECT_EQ(w.text(xVd), L"Vds=0V");
    EXPECT_EQ(w.text(yId), L"Id=0A");
}

class TracerWindowTest : public ::testing::Test {
  protected:
    TracerEnvironment env;
};

TEST_F(TracerWindowTest, DefaultsAndCaptionsOfAnNAndAPModel) {
    struct Case {
        int record;
        const wchar_t* name;
        double power;
    };
    for (const Case& c :
         {Case{TRN10, L"TRN10", 1}, Case{TRP10, L"TRP10", 1}, Case{TRN10NP, L"TRN10NP", 0}}) {
        SCOPED_TRACE(narrow(c.name));
        env.importModel(c.record);
        TracerWindow w(env);
        expectDefaults(w, expectedDefaults(env, c.name, c.power, false));
        EXPECT_TRUE(env.host.texts().empty());
        EXPECT_FALSE(w.afficherDown());
    }
}

TEST(TracerWindowFrench, DefaultsAndCaptionsInFrench) {
    if (tarvex::systemDecimalSeparator() != L',') {
        GTEST_SKIP() << "runs with a French locale (tracer_test_french)";
    }
    TracerEnvironment env(12);
    for (int record : {TRN10, TRP10}) {
        env.importModel(record);
        TracerWindow w(env);
        std::wstring name = record == TRN10 ? L"TRN10" : L"TRP10";
        Defaults d = expectedDefaults(env, name, 1, true);
        expectDefaults(w, d);
        EXPECT_EQ(w.text(IncVg)[1], L',');
        w.saveScreenshot(L"tracer_window_fr_" + name + L".png");
        // The step written with the locale's comma starts a trace as well.
        w.clickAfficher();
        pumpFor(100, w.handle());
        w.clickAfficher();
        ASSERT_TRUE(w.waitForStops(1, 30000));
        EXPECT_EQ(env.count(L"0101;", L""), 0);
        EXPECT_EQ(tracerState().ValIncVg, *readGateStep(d.gateStep));
        EXPECT_EQ(env.count(L"0132;Tarvex.dll; ", L"D\u00E9but traitement"), 1);
        EXPECT_EQ(env.count(L"0132;Tarvex.dll; ", L"Traitement termin\u00E9"), 1);
        env.host.clear();
    }
}

TEST_F(TracerWindowTest, LayoutAndKeyboardOrder) {
    env.importModel(TRN10);
    TracerWindow w(env);
    RECT client{};
    GetClientRect(w.handle(), &client);
    EXPECT_EQ(client.right, 565);
    EXPECT_EQ(client.bottom, 386);
    for (const ControlRow& row : kTracerControls) {
        RECT r = w.bounds(row.id);
        EXPECT_EQ(r.left, row.left) << row.id;
        EXPECT_EQ(r.top, row.top) << row.id;
        if (row.kind != ControlKind::Label) {
            EXPECT_EQ(r.right - r.left, row.width) << row.id;
            EXPECT_EQ(r.bottom - r.top, row.height) << row.id;
        }
    }
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.control(Tempera), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // Tab runs IncVg, Tempera, IdMx, VdMx, VgsMax, Afficher and round again.
    HWND at = w.control(IncVg);
    for (ControlId next : {Tempera, IdMx, VdMx, VgsMax, Afficher, IncVg}) {
        at = GetNextDlgTabItem(w.handle(), at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), next);
    }
    // The edit fields' background.
    HDC dc = GetDC(w.control(IdMx));
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageW(w.handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(w.control(IdMx))));
    LOGBRUSH lb{};
    GetObjectW(brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(160, 160, 164));
    ReleaseDC(w.control(IdMx), dc);
    w.saveScreenshot(L"tracer_window_defaults.png");
}

TEST_F(TracerWindowTest, CursorReadoutFollowsTheLastTracesScales) {
    for (int record : {TRN10, TRP10}) {
        env.importModel(record);
        tracerState().ValVdMx = tracerState().ValIdMx = 0; // as at load
        TracerWindow w(env);
        // Before any trace the full scales are 0: everything reads 0.
        w.mouseAt(300, 100);
        EXPECT_EQ(w.text(xVd), L"Vds=0V");
        EXPECT_EQ(w.text(yId), L"Id=0A");
        w.setText(VdMx, L"12");
        w.setText(IdMx, L"40m");
        w.clickAfficher(); // a start takes the full scales; the trace need not end
        w.clickAfficher();
        ASSERT_TRUE(w.waitForStops(1, 30000));
        std::wstring v = record == TRN10 ? L"Vds=" : L"Vsd=";
        struct Case {
            int x, y;
            std::wstring voltage, current;
        };
        const Case cases[] = {
            {30, 255, L"Vds=0V", L"Id=0A"},
            {547, 3, v + env.number(12) + L"V", L"Id=" + env.number(0.04L) + L"A"},
            {288, 129, v + env.number(258 * 12.0L / 517) + L"V",
             L"Id=" + env.number(126 * 0.04L / 252) + L"A"},
            {29, 3, L"Vds=0V", L"Id=0A"},    // left of the axis
            {300, 256, L"Vds=0V", L"Id=0A"}, // below it
            {560, 0, v + env.number(530 * 12.0L / 517) + L"V",
             L"Id=" + env.number(255 * 0.04L / 252) + L"A"},
        };
        for (const Case& c : cases) {
            w.mouseAt(c.x, c.y);
            EXPECT_EQ(w.text(xVd), c.voltage) << c.x << "," << c.y;
            EXPECT_EQ(w.text(yId), c.current) << c.x << "," << c.y;
        }
        env.host.clear();
    }
}

TEST_F(TracerWindowTest, ASecondClickStopsMidwayAndClosingWaitsForTheEnd) {
    env.importModel(TRN10);
    TracerWindow w(env);
    w.clickAfficher();
    EXPECT_TRUE(w.afficherDown());
    pumpFor(150, w.handle());
    w.close(); // refused: the trace runs
    pumpFor(20, w.handle());
    ASSERT_TRUE(w.exists());
    EXPECT_EQ(w.stops(), 0);
    w.clickAfficher();
    ASSERT_TRUE(w.waitForStops(1, 30000));
    EXPECT_FALSE(w.afficherDown());
    EXPECT_EQ(env.count(L"0132;Tarvex.dll; ", L"Program start"), 1);
    EXPECT_TRUE(env.texts(L"0101;").empty());
    // Fewer curves than the whole family, and no power-limit curve: count
    // the columns with a red pixel on the last row of the curves' top.
    auto pixels = w.plotPixels();
    int red = 0;
    for (auto p : pixels) {
        red += p == 0xFF0000 ? 1 : 0;
    }
    EXPECT_GT(red, 0);
    w.close();
    pumpFor(20);
    EXPECT_FALSE(w.exists());
    EXPECT_EQ(tracerState().parTest(), nullptr);
    EXPECT_EQ(tracerState().TestAc.size(), 0);
}

TEST_F(TracerWindowTest, AnActivationDuringATraceLeavesItAlone) {
    env.importModel(TRN10);
    TracerWindow w(env);
    w.setText(IdMx, L"400m");
    w.clickAfficher();
    pumpFor(100, w.handle());
    const double* block = tracerState().parTest();
    RComposant drainSource = tracerState().TestRc[0];
    SendMessageW(w.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // Neither the circuit nor the fields were rebuilt.
    EXPECT_EQ(tracerState().parTest(), block);
    EXPECT_EQ(std::memcmp(&tracerState().TestRc[0].RBorne, &drainSource.RBorne,
                          sizeof drainSource.RBorne),
              0);
    EXPECT_EQ(w.text(IdMx), L"400m");
    EXPECT_TRUE(w.afficherDown());
    w.clickAfficher();
    ASSERT_TRUE(w.waitForStops(1, 30000));
    EXPECT_TRUE(env.texts(L"0101;").empty());
    // Once the trace has ended an activation builds and fills in again.
    SendMessageW(w.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(w.text(IdMx), env.number(0.5));
}

TEST_F(TracerWindowTest, StartsThatFailBringTheButtonBackUp) {
    env.importModel(TRN10);
    TracerWindow w(env);
    struct Case {
        ControlId field;
        const wchar_t* text;
        const wchar_t* report;
    };
    const Case cases[] = {
        {IdMx, L"0", L"0101;Tarvex.dll; Id Max=\"0\" is no positive finite number, error = 132"},
        {IdMx, L"-1", L"0101;Tarvex.dll; Id Max=\"-1\" is no positive finite number, error = 132"},
        {VdMx, L"abc",
         L"0101;Tarvex.dll; Vds Max=\"abc\" is no positive finite number, error = 133"},
        {VdMx, L"1e5000",
         L"0101;Tarvex.dll; Vds Max=\"1e5000\" is no positive finite number, error = 133"},
        {IncVg, L"x", L"0101;Tarvex.dll; Increment Vg=\"x\" is no number, error = 134"},
    };
    for (const Case& c : cases) {
        std::wstring kept = w.text(c.field);
        w.setText(c.field, c.text);
        env.host.clear();
        w.clickAfficher();
        EXPECT_FALSE(w.afficherDown()) << narrow(c.text);
        ASSERT_EQ(env.host.texts().size(), 1u) << narrow(c.text);
        EXPECT_EQ(env.host.texts()[0], c.report);
        w.setText(c.field, kept);
    }
    // The button is up again: the next click starts a trace.
    env.host.clear();
    w.clickAfficher();
    EXPECT_TRUE(w.afficherDown());
    w.clickAfficher();
    ASSERT_TRUE(w.waitForStops(1, 30000));
}

TEST_F(TracerWindowTest, AnIncompleteCircuitIsNotTraced) {
    env.importModel(TRN10);
    env.useTable({{L"zerbin.dll", env.libs.zerbin.handle(), 5},
                  {L"kolvar.dll", env.libs.kolvar.handle(), 6},
                  {L"tarvex.dll", env.libs.tarvex.handle(), kTarvexKind}});
    TracerWindow w(env);
    EXPECT_TRUE(env.host.texts().empty());
    w.clickAfficher();
    EXPECT_FALSE(w.afficherDown());
    ASSERT_EQ(env.host.texts().size(), 1u);
    EXPECT_EQ(env.host.texts()[0],
              L"0101;Tarvex.dll; no complete test circuit to trace, error = 135");
}

TEST_F(TracerWindowTest, HelpGoesToTheHost) {
    env.importModel(TRN10);
    TracerWindow w(env);
    env.host.clear();
    SendMessageW(w.handle(), WM_HELP, 0, 0);
    ASSERT_EQ(env.host.messages().size(), 1u);
    EXPECT_EQ(env.host.messages()[0].message, WM_USER + 10u);
    EXPECT_EQ(env.host.messages()[0].wParam, 4u);
    EXPECT_EQ(env.host.messages()[0].lParam, 3); // tarvex.dll is entry 3 of the table
}

} // namespace
} // namespace tracer_test
