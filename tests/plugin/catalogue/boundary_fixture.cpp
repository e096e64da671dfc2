#include "boundary_fixture.h"

#include "support/reference_model.h"

namespace texts_test {

namespace {
constexpr std::uint32_t kDbKind = 0x0B0B0B0B;
constexpr std::uint32_t kMathKind = 0x0C0C0C0C;
} // namespace

std::vector<double> nModel() {
    std::vector<double> v = testing_support::referenceModel();
    v[17] = 3.45e-11; // Eox
    return v;
}

std::vector<double> pModel() {
    std::vector<double> v = nModel();
    // Differs from the n model in this first field only.
    v[0] = 2;
    return v;
}

void RegisteredPlugin::registerWith(const wchar_t* dbFile, const wchar_t* mathFile,
                                    std::uint16_t lang) {
    db = std::make_unique<FakeDb>(dbFile);
    math = std::make_unique<Library>(mathFile);
    math->get<void (*)()>("FakeMath_Reset")();
    // Built after both libraries are loaded, because the table takes their handles; PElectro then
    // receives it.
    LibraryTable table({{L"tarvex.dll", plugin.handle(), kTarvexKind},
                        {L"kolvar.dll", db->handle(), kDbKind},
                        {L"zerbin.dll", math->handle(), kMathKind}});
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), lang, table.ref(), 0);
}

} // namespace texts_test
