// The parameter set-up at the export boundary: the tolerance scatter and its
// ranges, Cox divided by d exactly once, and set-ups that do not compound.
#include "device_fixture.h"
#include "export_signatures.h"
#include "support/fake_db_client.h"

#include <cmath>
#include <set>

using namespace device_test;

namespace {

// Entry k here belongs with entry k of kFieldOf, so both arrays must keep the same order: k = 1
// pairs field 3 with slot 17. Field 2 has no entry; setting one of these four alone leaves slot 50
// at 1.
constexpr int kScatteredSlots[] = {23, 17, 3, 5}; // by data field 1, 3, 4, 5
constexpr int kFieldOf[] = {1, 3, 4, 5};

class Tolerance : public DevicePlugin {
  protected:
    // The transistor stands at component index 1, so setUp() and slot() both have to use that
    // index.
    Tolerance() : circuit(2, 12) { circuit.placeTransistor(1, nChannelModel()); }

    // Starts from a zero cursor and counter on every call, so only the circuit carries anything
    // from one set-up to the next. GoogleTest's own hook is SetUp with a capital S; this one runs
    // only when a test calls it.
    bool setUp() {
        std::uint16_t cursor = 0;
        std::uint16_t counter = 0;
        return initParCompo(circuit, 1, cursor, counter);
    }
    double slot(int n) { return circuit.block(1)[n]; }

    Circuit circuit;
};

// Compares doubles by representation: == would take 0.0 and -0.0 for equal. The memcpy avoids
// reading a double through an integer pointer.
std::uint64_t bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST_F(Tolerance, ZeroTolerancesKeepTheSlotsAndGiveExactlyOne) {
    const std::vector<double> m = nChannelModel();
    // A value other than 1 shows that the set-up writes slot 50 itself instead of leaving it alone
    // at tolerance 0.
    circuit.block(1)[50] = 0.75; // whatever the block held
    ASSERT_TRUE(setUp());
    for (int s = 0; s < 26; ++s) {
        EXPECT_EQ(bits(slot(s)), bits(m[static_cast<std::size_t>(s)])) << "slot " << s;
    }
    EXPECT_EQ(bits(slot(50)), bits(1.0));
    // Slot 17 already holds 3.45e-11 / 5e-8 = 6.9e-4; one more division by d = 5e-8 would give
    // 13800.
    EXPECT_EQ(slot(17), 6.9e-4) << "Cox is not divided again";
}

// Factors of many set-ups of fresh blocks, by scattered slot.
TEST_F(Tolerance, FactorsLieInTheirRange) {
    // 10 percent allows factors in [0.9, 1.1), 100 percent in [0, 2).
    for (int percent : {10, 100}) {
        std::set<double> seen;
        for (int run = 0; run < 40; ++run) {
            // A fresh block in each run makes the ratio to the model's value one single factor.
            // The tolerances are entered after the transistor is placed.
            circuit.placeTransistor(1, nChannelModel());
            for (int field = 1; field <= 5; ++field) {
                circuit.setTolerance(1, field, std::to_wstring(percent));
            }
            ASSERT_TRUE(setUp());
            const std::vector<double> m = nChannelModel();
            for (int k = 0; k < 4; ++k) {
                int s = kScatteredSlots[k];
                // The slot holds nominal value times factor, so the factor comes back by division.
                // That rounds, hence the 1e-15 of slack in the two checks.
                double f = slot(s) / m[static_cast<std::size_t>(s)];
                EXPECT_GE(f, 1 - percent / 100.0 - 1e-15) << "slot " << s;
                EXPECT_LT(f, 1 + percent / 100.0 + 1e-15) << "slot " << s;
                seen.insert(f);
            }
            // Slot 50 holds its factor directly; without a division no slack is needed.
            EXPECT_GE(slot(50), 1 - percent / 100.0);
            EXPECT_LT(slot(50), 1 + percent / 100.0);
            seen.insert(slot(50));
        }
        // 40 runs with 5 factors each give 200 draws. Factors repeated from run to run would leave
        // about 5 distinct values, far below 150.
        EXPECT_GT(seen.size(), 150u) << "fresh random factors for every slot and set-up";
    }
}

// Two transistors set up one right after the other, as a host expands a
// circuit: each draws factors of its own.
TEST_F(DevicePlugin, TransistorsSetUpInTurnScatterApart) {
    Circuit pair(2, 18);
    for (int run = 0; run < 200; ++run) {
        for (int k = 0; k < 2; ++k) {
            pair.placeTransistor(k, nChannelModel());
            for (int field = 1; field <= 5; ++field) {
                pair.setTolerance(k, field, L"10");
            }
        }
        std::uint16_t cursor = 0, counter = 0;
        ASSERT_TRUE(initParCompo(pair, 0, cursor, counter));
        // The second transistor's set-up begins one cursor position further on, and the test makes
        // that step itself. The counter is passed on as the first call left it.
        cursor = static_cast<std::uint16_t>(cursor + 1);
        ASSERT_TRUE(initParCompo(pair, 1, cursor, counter));
        for (int s : {3, 5, 17, 23, 50}) {
            // Both blocks start from the same model, so equal slots mean equal factors. A
            // generator seeded anew from a coarse clock in each call would fail here.
            ASSERT_NE(pair.block(0)[s], pair.block(1)[s]) << "slot " << s << ", run " << run;
        }
    }
}

TEST_F(Tolerance, EachFieldScattersItsOwnSlot) {
    const std::vector<double> m = nChannelModel();
    for (int k = 0; k < 4; ++k) {
        circuit.placeTransistor(1, m);
        // Only one field is set per round, which relies on placeTransistor leaving the other
        // tolerances at zero.
        circuit.setTolerance(1, kFieldOf[k], L"100");
        ASSERT_TRUE(setUp());
        for (int s : kScatteredSlots) {
            if (s == kScatteredSlots[k]) {
                EXPECT_NE(slot(s), m[static_cast<std::size_t>(s)]) << "field " << kFieldOf[k];
            } else {
                EXPECT_EQ(slot(s), m[static_cast<std::size_t>(s)]) << "field " << kFieldOf[k];
            }
        }
        EXPECT_EQ(slot(50), 1.0);
    }
}

// Each text breaks the rule of a plain whole number from 0 to 100 in its own way: empty, letters,
// a fraction, a sign, too large, an exponent, a leading blank.
TEST_F(Tolerance, TextsThatAreNoWholePercentageCountAsZero) {
    for (const wchar_t* text : {L"", L"abc", L"5.5", L"-5", L"150", L"1e1", L" 7"}) {
        circuit.placeTransistor(1, nChannelModel());
        for (int field = 1; field <= 5; ++field) {
            circuit.setTolerance(1, field, text);
        }
        ASSERT_TRUE(setUp());
        EXPECT_EQ(slot(3), 1e-5) << "text \"" << std::string(text, text + wcslen(text)) << "\"";
        EXPECT_EQ(slot(50), 1.0);
    }
}

TEST_F(Tolerance, RepeatedSetUpsScatterFromTheNominalValues) {
    for (int field = 1; field <= 5; ++field) {
        circuit.setTolerance(1, field, L"10");
    }
    const std::vector<double> m = nChannelModel();
    // Compounded factors would wander far outside [0.9, 1.1) in 200 set-ups.
    for (int run = 0; run < 200; ++run) {
        // The block is not replaced between set-ups, so each one finds scattered values in the
        // slots and still has to start from the nominal ones.
        ASSERT_TRUE(setUp());
        for (int s : kScatteredSlots) {
            double f = slot(s) / m[static_cast<std::size_t>(s)];
            ASSERT_GE(f, 0.9 - 1e-15) << "slot " << s << ", set-up " << run;
            ASSERT_LT(f, 1.1 + 1e-15) << "slot " << s << ", set-up " << run;
        }
    }
}

TEST_F(Tolerance, ARefreshedBlockScattersFromItsNewValues) {
    for (int field = 1; field <= 5; ++field) {
        circuit.setTolerance(1, field, L"10");
    }
    // Two set-ups come first, so that anything kept about the old values is in place before the
    // block changes.
    ASSERT_TRUE(setUp());
    ASSERT_TRUE(setUp());
    // The model change rewrites slots 0 to 25 and 50 with a wider channel.
    std::vector<double> wider = nChannelModel();
    // Scattering from the old 1e-5 would give ratios near 0.25 to the new value, and slot 17 would
    // come out near 0.69; both miss the lower bound of 0.9.
    wider[3] = 4e-5;
    wider[17] = 1e-3;
    circuit.block(1).fill(wider);
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(setUp());
        EXPECT_GE(slot(3) / 4e-5, 0.9 - 1e-15);
        EXPECT_LT(slot(3) / 4e-5, 1.1 + 1e-15);
        EXPECT_GE(slot(17) / 1e-3, 0.9 - 1e-15);
        EXPECT_LT(slot(17) / 1e-3, 1.1 + 1e-15);
    }
    // And back to tolerance 0: exactly the nominal values.
    for (int field = 1; field <= 5; ++field) {
        circuit.setTolerance(1, field, L"0");
    }
    ASSERT_TRUE(setUp());
    // Exact equality: a nominal value regained by dividing the last factor out could differ in its
    // last bits.
    EXPECT_EQ(slot(3), 4e-5);
    EXPECT_EQ(slot(17), 1e-3);
    EXPECT_EQ(slot(23), 50.0);
    EXPECT_EQ(slot(5), 2e-6);
}

// A block that the creation filled from the database, then set up twice by
// the host: Eox / d in slot 17, never divided again.
TEST_F(DevicePlugin, CoxIsDividedOnceFromCreationThroughSetUp) {
    FakeDb db(L"fakedb.dll");
    LibraryTable tables(
        {{L"tarvex.dll", plugin.handle(), kTarvexKind}, {L"kolvar.dll", db.handle(), 0x0B0B0B0B}});
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, tables.ref(), 0);
    std::vector<double> record = nChannelModel();
    record[17] = 3.45e-11; // Eox in the database
    db.addRecord(L"N1", record);

    Circuit c(1, 9);
    c.placeTransistor(0, nChannelModel());
    c.component(0).RNumCompo = 0; // record 1
    // The block is cleared after placing, so whatever it holds later comes from the creation.
    c.block(0).fill(std::vector<double>(26, 0.0));
    // Only the low byte of the result counts as the answer; the mask drops the bits above it.
    ASSERT_EQ(plugin.get<MakeCompoFn>("MakeCompo")(nullptr, 0, c.A(), tables.ref(), nullptr,
                                                   c.block(0).data(), 9) &
                  0xFF,
              1);
    const double created = c.block(0)[17];
    EXPECT_NEAR(created, 3.45e-11 / 5e-8, 1e-15 * created) << "the creation stores Eox / d";
    for (int run = 0; run < 2; ++run) {
        std::uint16_t cursor = 0;
        std::uint16_t counter = 0;
        ASSERT_TRUE(initParCompo(c, 0, cursor, counter));
        // No tolerance is set, so the factor is exactly 1 and the slot must keep every bit through
        // both set-ups.
        EXPECT_EQ(bits(c.block(0)[17]), bits(created)) << "set-up " << run;
    }
}

} // namespace
