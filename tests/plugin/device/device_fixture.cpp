/*
 * Builds the host side of a plugin call in guarded memory and wraps the exports so that tests can
 * pass plain C++ values. A Circuit owns the component and element arrays, the solver vectors and
 * one parameter block per component, and a placed transistor points to its block by address.
 * DevicePlugin registers the plugin before each test, and its wrappers fill unused bits and
 * outputs with recognisable values. ExpandedTransistor then places a transistor, has the plugin
 * expand it into elements and numbers their branches, in that order; voltages are set afterwards.
 */
#include "device_fixture.h"

#include "support/reference_model.h"

namespace device_test {

std::vector<double> nChannelModel() {
    std::vector<double> v = testing_support::referenceModel();
    v[7] = 1e-12;   // drain-bulk element
    v[8] = 2e-12;   // source-bulk element
    v[9] = 3e-12;   // drain-source element
    v[17] = 6.9e-4; // Cox
    return v;       // limits 12 to 16 and 25 are 0: no destruction checks
}

Block::Block() : memory_(536) {
    std::memset(memory_.data(), kUntouched, memory_.size());
}

Block::Block(const std::vector<double>& model) : Block() {
    fill(model);
}

void Block::fill(const std::vector<double>& model) {
    // Slots missing from a short model become 0, and values beyond slot 25 are ignored. Slots 26
    // to 49 and those above 50 keep their contents, so refilling a used block does not bring back
    // the untouched pattern.
    for (int n = 0; n < 26; ++n) {
        data()[n] = n < static_cast<int>(model.size()) ? model[n] : 0.0;
    }
    data()[50] = 1.0;
}

// Compares bytes rather than doubles, so that any change counts whatever number the bits
// represent. The slot must lie between 0 and 66.
bool Block::untouched(int slot) const {
    const std::uint8_t* p = memory_.data() + 8 * slot;
    for (int b = 0; b < 8; ++b) {
        if (p[b] != kUntouched) {
            return false;
        }
    }
    return true;
}

Circuit::Circuit(int components, int elements)
    : components_(components), elements_(elements), vm_(elements), vi_(elements), ai_(elements),
      par_(elements), par2_(components) {
    if (components > 0) {
        std::memset(components_.first(), kUntouched,
                    sizeof(AComposant) * static_cast<std::size_t>(components));
    }
    if (elements > 0) {
        std::memset(elements_.first(), kUntouched,
                    sizeof(RComposant) * static_cast<std::size_t>(elements));
    }
    for (int k = 0; k < components; ++k) {
        blocks_.push_back(std::make_unique<Block>());
        // Par2 holds temperatures in degrees Celsius, so a new circuit is at 25, the default
        // ambient of the calCompo wrapper.
        par2_[k].store(25);
    }
    for (int e = 0; e < elements; ++e) {
        vm_[e].store(0);
        vi_[e].store(0);
        ai_[e].store(0);
        par_[e].store(0);
    }
}

void Circuit::placeTransistor(int k, const std::vector<double>& model, std::uint16_t number) {
    AComposant& c = components_[k];
    c.RComposant = kTarvexKind;
    c.RNumCompo = 4; // model record 5
    c.RangCompo = number;
    // The array is zero-filled behind the text and copied whole, so no pattern bytes remain after
    // the name.
    const wchar_t type[11] = L"Mos";
    std::memcpy(c.RTypCompo, type, sizeof type);
    for (int field = 1; field <= 5; ++field) {
        setTolerance(k, field, L"0");
    }
    block(k).fill(model);
    // The block belongs to this circuit and keeps its address when refilled, so later changes to
    // its slots reach the plugin without placing the transistor again.
    c.RPtr = block(k).address();
}

void Circuit::setTolerance(int k, int field, const std::wstring& text) {
    wchar_t* f = components_[k].ADonne[field];
    // A short text is padded with null characters; one that fills the width or exceeds it is cut
    // and left without a terminator.
    for (int n = 0; n < kDataFieldWidth; ++n) {
        f[n] = n < static_cast<int>(text.size()) ? text[n] : L'\0';
    }
}

void Circuit::numberBranches() {
    for (int e = 0; e < elements_.count(); ++e) {
        elements_[e].Indice = static_cast<std::int16_t>(e);
    }
}

void DevicePlugin::SetUp() {
    table = std::make_unique<LibraryTable>(
        std::initializer_list<LibraryEntry>{{L"tarvex.dll", plugin.handle(), kTarvexKind}});
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, table->ref(), 0);
}

// The noise checks that the export reads only the low part of each slot: 0xBEEF0000 is nonzero as
// 32 bits but must count as False.
bool DevicePlugin::initParCompo(Circuit& c, std::uint16_t i, std::uint16_t& cursor,
                                std::uint16_t& counter, bool useParMos) {
    auto fn = plugin.get<InitParCompoFn>("InitParCompo");
    // The high halves of the 16-bit and Boolean slots carry noise.
    std::uint8_t result =
        fn(host.handle(), 0xBEEF0000u | i, &cursor, c.A(), c.R(), table->ref(), &counter, nullptr,
           0xBEEF0009u, nullptr, useParMos ? 0xBEEF0001u : 0xBEEF0000u);
    return (result & 0xFF) != 0;
}

Evaluation DevicePlugin::calCompo(Circuit& c, std::uint16_t op, int e, long double T,
                                  long double Ta, wchar_t* ano, std::int32_t n) {
    Evaluation out;
    // The starting values -123 and -1 let a test tell an output that the plugin wrote from one
    // that it left alone.
    Extended iq = Extended::of(-123.0L);
    std::int16_t ok = -1;
    std::uint8_t failed =
        calCompoExport()(0xBEEF0000u | op, c.A(), c.R(), 0xBEEF0009u, table->ref(), e, c.Ai().ref(),
                         c.Vi().ref(), &iq, c.Vm().ref(), e, c.Par().ref(), c.Par2().ref(), 0, Ta,
                         T, 0, ano, n, nullptr, &ok, nullptr, 0);
    out.failed = (failed & 0xFF) != 0;
    out.iq = iq.load();
    out.ok = ok;
    return out;
}

std::vector<std::uint8_t> DevicePlugin::calOpera(Circuit& c, int e) {
    GuardedBlock record(112);
    std::memset(record.data(), kUntouched, record.size());
    auto fn = plugin.get<CalOperaFn>("CalOpera");
    std::uint8_t result = fn(c.A(), c.R(), c.Vm().ref(), 0, 0xBEEF0009u, 0, e, 0, record.data(), 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.Par2().ref());
    EXPECT_EQ(result & 0xFF, 0) << "CalOpera always returns False";
    return std::vector<std::uint8_t>(record.data(), record.data() + record.size());
}

void ExpandedTransistor::SetUp() {
    DevicePlugin::SetUp();
    expand(nChannelModel());
}

// May be called again to restore the model and the network; temperature and voltages stay as they
// are. A failed expansion leaves only this function, so a test body that called it runs on.
// Clearing the host's texts last lets tests expect exactly their own messages.
void ExpandedTransistor::expand(const std::vector<double>& m) {
    circuit.placeTransistor(kComponent, m);
    std::uint16_t cursor = 0;
    std::uint16_t counter = 20;
    ASSERT_TRUE(initParCompo(circuit, kComponent, cursor, counter));
    circuit.numberBranches();
    host.clear();
}

// The gate-drain and gate-bulk elements have voltages of their own, which must be set separately.
void ExpandedTransistor::bias(long double v1, long double v2, long double v3, long double v4) {
    circuit.setVm(kDrainCurrent, v1);
    circuit.setVm(kGateSource, v2);
    circuit.setVm(kSourceBulk, v3);
    circuit.setVm(kDrainBulk, v4);
}

} // namespace device_test
