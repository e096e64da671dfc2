/*
 * Builds what tests of placed transistors start from: model records, components and parameter
 * blocks in guarded memory, and a plugin registered against a fake database. Components and blocks
 * are filled with a marker byte first, so place and attach set just a few fields and a write
 * elsewhere by the plugin can be seen. A test may call registerWith again to switch databases;
 * records added before that went to the old one.
 */
#include "placed_fixture.h"

#include "support/reference_model.h"

namespace placed_test {

namespace {

std::vector<double> physicalModel(double channel, double bulkTied, double oxideCharge) {
    std::vector<double> v = testing_support::referenceModel();
    v[0] = channel;
    v[7] = 1e-12;     // drain-bulk element
    v[8] = 2e-12;     // source-bulk element
    v[9] = 3e-12;     // drain-source element
    v[12] = 0.5;      // current limit
    v[13] = 30;       // voltage limit
    v[14] = 2;        // power limit
    v[15] = 100;      // thermal resistance
    v[16] = 150;      // temperature limit
    v[17] = 3.45e-11; // Eox
    v[21] = oxideCharge;
    v[24] = bulkTied;
    v[25] = 20; // gate-voltage limit
    return v;
}

} // namespace

std::vector<double> enhancementModel(double channel, double bulkTied) {
    return physicalModel(channel, bulkTied, 1e14);
}

std::vector<double> depletionModel(double channel, double bulkTied) {
    return physicalModel(channel, bulkTied, 1e16);
}

Components::Components(int count) : array_(count) {
    // With no components there is no first element to take the address of.
    if (count > 0) {
        std::memset(array_.first(), kUntouched,
                    sizeof(AComposant) * static_cast<std::size_t>(count));
    }
}

void Components::place(int k, std::uint16_t model, const std::wstring& pinOrder) {
    AComposant& c = array_[k];
    c.RComposant = kTarvexKind;
    c.RNumCompo = model;
    for (int n = 0; n < kDataFieldWidth; ++n) {
        // A short pin order is padded with zeros up to kDataFieldWidth and a longer one is cut
        // there, so a full field has no terminator.
        c.ADonne[0][n] = n < static_cast<int>(pinOrder.size()) ? pinOrder[n] : L'\0';
    }
}

ParameterBlock::ParameterBlock() : block_(536) {
    std::memset(block_.data(), kUntouched, block_.size());
}

bool ParameterBlock::untouched(int slot) const {
    const std::uint8_t* p = block_.data() + 8 * slot;
    for (int b = 0; b < 8; ++b) {
        if (p[b] != kUntouched) {
            return false;
        }
    }
    return true;
}

void ParameterBlock::attach(AComposant& c, std::uint32_t highHalf) const {
    // Keeps the low 32 bits, which is the whole address in a 32-bit process; highHalf can then put
    // any value above it.
    auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block_.data()));
    c.RPtr = (std::uint64_t{highHalf} << 32) | address;
}

void PlacedPlugin::registerWith(const wchar_t* dbFile, std::uint16_t lang) {
    // The database comes first because the table below takes its handle.
    db = std::make_unique<FakeDb>(dbFile);
    table = std::make_unique<LibraryTable>(std::initializer_list<LibraryEntry>{
        {L"tarvex.dll", plugin.handle(), kTarvexKind}, {L"kolvar.dll", db->handle(), kDbKind}});
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), lang, table->ref(), 0);
}

} // namespace placed_test
