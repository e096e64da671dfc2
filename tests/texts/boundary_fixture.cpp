/*
 * Supplies 26-slot parameter sets for an N and a P model, and registers the plugin with a database
 * and a math library chosen by file name. Both libraries must be loaded before the table is built,
 * since it stores their handles.
 */
#include "boundary_fixture.h"

namespace texts_test {

namespace {
constexpr std::uint32_t kDbKind = 0x0B0B0B0B;
constexpr std::uint32_t kMathKind = 0x0C0C0C0C;
} // namespace

std::vector<double> nModel() {
    std::vector<double> v(26, 0.0);
    v[0] = 1;
    v[1] = 1e22;      // Na
    v[2] = 1.792;     // Wi
    v[3] = 1e-5;      // l
    v[4] = 5e-8;      // d
    v[5] = 2e-6;      // L
    v[6] = 11.7;      // EpsR
    v[10] = 5;        // Rs
    v[11] = 7;        // Rd
    v[17] = 3.45e-11; // Eox
    v[19] = 6.56;     // Wm
    v[20] = 6.48;     // Xs
    v[21] = 1e14;     // Nox
    v[22] = 1.45e16;  // Ni
    v[23] = 50;       // Vx
    return v;
}

std::vector<double> pModel() {
    std::vector<double> v = nModel();
    v[0] = 2;
    return v;
}

void RegisteredPlugin::registerWith(const wchar_t* dbFile, const wchar_t* mathFile,
                                    std::uint16_t lang) {
    db = std::make_unique<FakeDb>(dbFile);
    math = std::make_unique<Library>(mathFile);
    // The new library loads before the old one is released, so repeating a file name keeps the
    // DLL's globals, hence a reset on each registration.
    math->get<void (*)()>("FakeMath_Reset")();
    LibraryTable table({{L"tarvex.dll", plugin.handle(), kTarvexKind},
                        {L"kolvar.dll", db->handle(), kDbKind},
                        {L"zerbin.dll", math->handle(), kMathKind}});
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), lang, table.ref(), 0);
}

} // namespace texts_test
