// The plugin's code linked directly, with what the exports would have set
// up: a recording host window, the stand-in math library, the built plugin
// as the source of the string tables, and floating-point exceptions masked.
#pragma once

#include "editor/par_mos.h"
#include "editor/physical_parameters.h"
#include "fpu_guard.h"
#include "host/plugin_state.h"
#include "support/fake_db_client.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace texts_test {

using namespace testing_support;

// The physical values of the test transistors (channel 1 unless changed).
inline tarvex::PhysicalValues enhancementValues(std::int32_t channel = 1) {
    tarvex::PhysicalValues v;
    v.channel = channel;
    v.Na = 1e22;
    v.Wi = 1.792;
    v.l = 1e-5;
    v.d = 5e-8;
    v.L = 2e-6;
    v.EpsR = 11.7;
    v.Eox = 3.45e-11;
    v.Wm = 6.56;
    v.Xs = 6.48;
    v.Nox = 1e14;
    v.Ni = 1.45e16;
    return v;
}

// The same values as a model record, field by field.
inline std::vector<double> recordOf(const tarvex::PhysicalValues& v) {
    std::vector<double> f(26, 0.0);
    f[0] = v.channel;
    f[1] = static_cast<double>(v.Na);
    f[2] = static_cast<double>(v.Wi);
    f[3] = static_cast<double>(v.l);
    f[4] = static_cast<double>(v.d);
    f[5] = static_cast<double>(v.L);
    f[6] = static_cast<double>(v.EpsR);
    f[17] = static_cast<double>(v.Eox);
    f[19] = static_cast<double>(v.Wm);
    f[20] = static_cast<double>(v.Xs);
    f[21] = static_cast<double>(v.Nox);
    f[22] = static_cast<double>(v.Ni);
    return f;
}

class PluginEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        tarvex::PluginState& s = tarvex::state();
        s.hostWnd = host.handle();
        s.module = strings.module();
        s.langCode = 9;
        s.dbLib = db.handle() != 0 ? reinterpret_cast<HMODULE>(db.handle()) : nullptr;
        useMath(L"fakemath.dll");
        tarvex::ParMos() = {};
        tarvex::editorCompanions() = {};
    }
    void TearDown() override {
        tarvex::PluginState& s = tarvex::state();
        s.hostWnd = nullptr;
        s.module = nullptr;
        s.mathLib = nullptr;
        s.dbLib = nullptr;
    }
    void useMath(const wchar_t* file) {
        math = std::make_unique<Library>(file);
        tarvex::state().mathLib = math->module();
    }
    // Base and current values of the editor value set.
    static void loadEditor(const tarvex::PhysicalValues& v) {
        tarvex::EditorValueSet& s = tarvex::ParMos();
        auto set = [](tarvex::EditorParameter& p, long double x) { p.base = p.current = x; };
        set(s.d, v.d);
        set(s.L, v.L);
        set(s.l, v.l);
        set(s.Ni, v.Ni);
        set(s.Na, v.Na);
        set(s.Eox, v.Eox);
        set(s.Wm, v.Wm);
        set(s.Wi, v.Wi);
        set(s.Nox, v.Nox);
        set(s.Xs, v.Xs);
        s.EpsR = v.EpsR;
        s.TypeCanal = v.channel;
    }

    FpuGuard fpu;
    HostWindow host;
    Library strings{L"Tarvex.dll"};
    FakeDb db;
    std::unique_ptr<Library> math;
};

// A text in the pattern "0.00e+00" written with "." and shown with the
// separator of the present locale (which the locale tests pin down).
std::wstring withSystemSeparator(std::wstring text);

} // namespace texts_test
