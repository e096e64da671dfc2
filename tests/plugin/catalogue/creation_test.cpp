// PointCompo and MakeCompo: symbol box and pins, package numbers from the
// pin-order field, the parameter checks in their order and the first
// contents of the parameter block.
#include "placed_fixture.h"

#include <array>
#include <initializer_list>

using namespace placed_test;

namespace {

// Calls the creation exports on components and a parameter block prefilled with marker values, so
// that a test sees both what was written and what was left alone. MakeCompo lays out the pins from
// the model's record, reads the record again for the parameter checks, and on success writes the
// package numbers and the block; PointCompo does the layout alone. A component's model number is
// zero-based while database records count from 1, so model 1 reads record 2. Records therefore
// have to be added in order before the component is used.
struct PinPlace {
    std::uint16_t x;
    std::uint16_t y;
};
// Pin positions in pin index order, at the middle of the four edges of the 16 by 16 symbol box,
// where 15 is the last coordinate inside. A component with tied bulk uses the first three.
constexpr PinPlace kPlaces[4] = {{8, 0}, {0, 8}, {8, 15}, {15, 8}};

class Creation : public PlacedPlugin {
  protected:
    // Returns MakeCompo's own result: 1 for a created component and 0 for a refused one.
    std::uint8_t make(Components& components, int index, const ParameterBlock& dp,
                      std::uint16_t lang = 9) {
        return get<MakeCompoFn>("MakeCompo")(nullptr, static_cast<std::uint32_t>(index),
                                             components.ref(), table->ref(), nullptr, dp.data(),
                                             lang);
    }
};

std::array<std::uint8_t, 4> packageNumbers(const AComposant& c) {
    return {c.RBorne[0].packageNumber, c.RBorne[1].packageNumber, c.RBorne[2].packageNumber,
            c.RBorne[3].packageNumber};
}

// Looks at the first four pins, the ones a layout may write, and finds any host byte in them that
// lost its marker value.
bool hostBytesUntouched(const AComposant& c) {
    for (int pin = 0; pin < 4; ++pin) {
        for (std::uint8_t b : c.RBorne[pin].host) {
            if (b != kUntouched) {
                return false;
            }
        }
    }
    return true;
}

// The text is zero-filled through index 9, and index 10 must keep its marker, which bounds the
// write to ten characters.
void expectTypeText(const AComposant& c) {
    EXPECT_EQ(c.RTypCompo[0], L'M');
    EXPECT_EQ(c.RTypCompo[1], L'o');
    EXPECT_EQ(c.RTypCompo[2], L's');
    for (int k = 3; k < 10; ++k) {
        EXPECT_EQ(c.RTypCompo[k], L'\0') << k;
    }
    EXPECT_EQ(static_cast<std::uint16_t>(c.RTypCompo[10]), kUntouched16);
}

struct PinCase {
    const wchar_t* pinOrder;
    double channel;
    double bulkTied;
    // Expected numbers by pin index. A number is the one-based position of the pin's letter in
    // pinOrder, in either case: with "gdbs" and channel 1 the pins D, G, S, B find 2, 1, 4, 3.
    // With channel 2 pins 0 and 2 swap their letters, which gives 4, 1, 2, 3.
    std::array<std::uint8_t, 4> numbers;
};

TEST_F(Creation, PinsAndPackageNumbers) {
    const PinCase cases[] = {
        {L"DGSB", 1, 0, {1, 2, 3, 4}},
        {L"DGSB", 2, 0, {3, 2, 1, 4}},
        {L"gdbs", 1, 0, {2, 1, 4, 3}},
        {L"gdbs", 2, 0, {4, 1, 2, 3}},
        {L"DGSB", 1, 1, {1, 2, 3, 4}},      // bulk tied: pin 3's number is written all the same
        {L"SGD", 2, 1, {1, 2, 3, 0}},       // no B: package number 0
        {L"GS", 1, 0, {0, 1, 2, 0}},        // no D, no B
        {L"DGSBD", 1, 0, {5, 2, 3, 4}},     // the last occurrence wins
        {L"x-D.G:S B", 1, 0, {3, 5, 7, 9}}, // other characters are skipped
        {L"xxxxxxxxxxxxDGSB", 1, 0, {13, 14, 15, 16}}, // a full field has no zero
    };
    for (const PinCase& pc : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pc.pinOrder)) + " channel " +
                     std::to_string(pc.channel) + " bulk " + std::to_string(pc.bulkTied));
        // Without the reset the new record would not be record 1, which model number 0 reads.
        db->reset();
        db->addRecord(L"M1", enhancementModel(pc.channel, pc.bulkTied));
        Components components(1);
        components.place(0, 0, pc.pinOrder);
        ParameterBlock dp;
        EXPECT_EQ(make(components, 0, dp), 1);
        const AComposant& c = components[0];
        EXPECT_EQ(c.BX, 16);
        EXPECT_EQ(c.BY, 16);
        const int pins = pc.bulkTied == 0 ? 4 : 3;
        EXPECT_EQ(c.RNbBorn, pins);
        for (int pin = 0; pin < pins; ++pin) {
            EXPECT_EQ(c.RBorne[pin].x, kPlaces[pin].x) << "pin " << pin;
            EXPECT_EQ(c.RBorne[pin].y, kPlaces[pin].y) << "pin " << pin;
        }
        if (pins == 3) {
            EXPECT_EQ(c.RBorne[3].x, kUntouched16);
            EXPECT_EQ(c.RBorne[3].y, kUntouched16);
        }
        EXPECT_EQ(packageNumbers(c), pc.numbers);
        EXPECT_TRUE(hostBytesUntouched(c));
        EXPECT_EQ(c.RBorne[4].x, kUntouched16);
        expectTypeText(c);
        EXPECT_TRUE(host.texts().empty());
    }
}

TEST_F(Creation, PointCompoLaysOutThePinsWithPackageNumberZero) {
    db->addRecord(L"M1", enhancementModel(1, 1));
    db->addRecord(L"M2", enhancementModel(2, 0));
    Components components(1);
    components.place(0, 1);
    // A number the layout does not write, so the zeros below prove a write and the fifth entry's 9
    // proves that it stopped after four pins.
    for (auto& pin : components[0].RBorne) {
        pin.packageNumber = 9;
    }
    get<PointCompoFn>("PointCompo")(&components[0]);
    const AComposant& c = components[0];
    EXPECT_EQ(c.RNbBorn, 4);
    EXPECT_EQ(c.RBorne[3].x, 15);
    EXPECT_EQ(c.RBorne[3].y, 8);
    EXPECT_EQ(packageNumbers(c), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(c.RBorne[4].packageNumber, 9);
    EXPECT_EQ(static_cast<std::uint16_t>(c.RTypCompo[0]), kUntouched16);
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadNumDB 2 25;CloseDB;");
}

struct CheckCase {
    // Record fields set to zero. With several at once the text shows which check comes first:
    // fields 5, 22 and 17 together report 17, and 5 with 22 reports 22, so 17 is tested before 22
    // and 22 before 5.
    std::initializer_list<int> zeroFields;
    const wchar_t* text;
};

TEST_F(Creation, ParameterChecksInTheirOrder) {
    const CheckCase cases[] = {
        {{10}, L"0101;Tarvex.dll;! Rs=0"},
        {{11}, L"0101;Tarvex.dll;! Rd=0"},
        {{4}, L"0101;Tarvex.dll;!Eror Data[4]=0"},
        {{17}, L"0101;Tarvex.dll;!Error Data[17]=0"},
        {{22}, L"0101;Tarvex.dll;!Error Data[22]=0"},
        {{5}, L"0101;Tarvex.dll;!Error Data[5]=0"},
        {{10, 4}, L"0101;Tarvex.dll;! Rs=0"},
        {{5, 11}, L"0101;Tarvex.dll;! Rd=0"},
        {{5, 22, 17}, L"0101;Tarvex.dll;!Error Data[17]=0"},
        {{5, 22}, L"0101;Tarvex.dll;!Error Data[22]=0"},
    };
    for (const CheckCase& cc : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(cc.text)));
        db->reset();
        host.clear();
        std::vector<double> record = enhancementModel(1);
        for (int f : cc.zeroFields) {
            record[static_cast<std::size_t>(f)] = 0;
        }
        db->addRecord(L"M1", record);
        Components components(1);
        components.place(0, 0);
        ParameterBlock dp;
        EXPECT_EQ(make(components, 0, dp), 0);
        EXPECT_EQ(host.constantTexts(), std::vector<std::wstring>{cc.text});
        EXPECT_EQ(host.messages().size(), 1u); // no host buffer around it
        // A failed check must leave the block alone in its whole length of 67 slots, not just in
        // the slots a creation fills.
        for (int slot = 0; slot < 67; ++slot) {
            EXPECT_TRUE(dp.untouched(slot)) << "slot " << slot;
        }
        // The layout has already run and set the package numbers to 0; the pin-order numbers come
        // after the checks and are missing here.
        EXPECT_EQ(packageNumbers(components[0]), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        expectTypeText(components[0]);
    }
}

TEST_F(Creation, ParameterBlockAfterCreation) {
    std::vector<double> record(26);
    for (int n = 0; n < 26; ++n) {
        record[static_cast<std::size_t>(n)] = 100 + n;
    }
    record[0] = 1;
    record[4] = 0.25;
    record[17] = 1.5; // 1.5 / 0.25 = 6 exactly
    record[24] = 0;
    db->addRecord(L"M1", enhancementModel(2));
    db->addRecord(L"M2", record);
    Components components(3);
    components.place(2, 1);
    ParameterBlock dp;
    EXPECT_EQ(make(components, 2, dp), 1);
    for (int n = 0; n < 26; ++n) {
        // Slot 17 is the one slot in this range that differs from the record, as it holds field 17
        // divided by field 4.
        EXPECT_EQ(dp[n], n == 17 ? 6.0 : record[static_cast<std::size_t>(n)]) << "slot " << n;
    }
    EXPECT_EQ(dp[50], 1.0);
    for (int slot = 26; slot < 67; ++slot) {
        if (slot != 50) {
            EXPECT_TRUE(dp.untouched(slot)) << "slot " << slot;
        }
    }
    // The record is read twice, once for the layout and once for the parameters, with a full open
    // and close each time.
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadNumDB 2 25;CloseDB;"
                         L"LoadDB DBMos.xml;ReadNumDB 2 25;CloseDB;");
    EXPECT_EQ(components[0].RNumCompo, 0xCDCD); // the other entries are not touched
    EXPECT_EQ(components[1].BX, kUntouched16);
}

TEST_F(Creation, LanguageArgumentIsTaken) {
    db->addRecord(L"M1", enhancementModel(1));
    Components components(1);
    components.place(0, 0);
    ParameterBlock dp;
    make(components, 0, dp, 12);
    GuardedText buffer(12);
    get<GetValCompoFn>("GetValCompo")(buffer.data(), 12, 0, 12);
    // A capacity of 12 leaves room for 11 characters, which is where this text breaks off.
    EXPECT_EQ(buffer.text(), L"Brochages;s");
}

struct MissingCase {
    const wchar_t* library;
    // Two reports per library, because the layout and the parameter read each open the database
    // for themselves, and the second still runs after the first has failed.
    std::vector<std::wstring> reports;
};

TEST_F(Creation, EachMissingOperationIsReported) {
    const MissingCase cases[] = {
        {L"fakedb_noLoadDB.dll",
         {L"0101;Tarvex.dll; LoadDB=nil, error = 80", L"0101;Tarvex.dll; LoadDB=nil, error = 83"}},
        {L"fakedb_noReadNumDB.dll",
         {L"0101;Tarvex.dll; ReadNumDB=nil, error = 81",
          L"0101;Tarvex.dll; ReadNumDB=nil, error = 84"}},
        {L"fakedb_noCloseDB.dll",
         {L"0101;Tarvex.dll; CloseDB=nil, error = 82",
          L"0101;Tarvex.dll; CloseDB=nil, error = 85"}},
    };
    for (const MissingCase& mc : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mc.library)));
        host.clear();
        registerWith(mc.library);
        db->addRecord(L"M1", enhancementModel(1));
        Components components(1);
        components.place(0, 0);
        ParameterBlock dp;
        EXPECT_EQ(make(components, 0, dp), 0);
        EXPECT_EQ(host.texts(), mc.reports);
        EXPECT_TRUE(host.buffersBalanced());
        EXPECT_EQ(components[0].BX, kUntouched16); // the layout ended early
        expectTypeText(components[0]);
        EXPECT_TRUE(dp.untouched(0));
        EXPECT_TRUE(dp.untouched(50));
    }
}

TEST_F(Creation, BadCallsAreReported) {
    db->addRecord(L"M1", enhancementModel(1));
    Components components(2);
    components.place(0, 0);
    ParameterBlock dp;
    auto makeCompo = get<MakeCompoFn>("MakeCompo");
    // Two entries make index 2 the first one outside; an array of length 0 refuses even index 0.
    EXPECT_EQ(makeCompo(nullptr, 2, components.ref(), nullptr, nullptr, dp.data(), 9), 0);
    Components none(0);
    EXPECT_EQ(makeCompo(nullptr, 0, none.ref(), nullptr, nullptr, dp.data(), 9), 0);
    EXPECT_EQ(makeCompo(nullptr, 0, components.ref(), nullptr, nullptr, nullptr, 9), 0);
    get<PointCompoFn>("PointCompo")(nullptr);
    EXPECT_EQ(host.texts(),
              (std::vector<std::wstring>{
                  L"0101;Tarvex.dll; MakeCompo: index 2 outside the array, error = 101",
                  L"0101;Tarvex.dll; MakeCompo: index 0 outside the array, error = 101",
                  L"0101;Tarvex.dll; MakeCompo: no parameter block, error = 103",
                  L"0101;Tarvex.dll; PointCompo: no component, error = 101"}));
    // The arguments are checked before the database is opened and before the type text is written.
    EXPECT_EQ(db->log(), L"");
    EXPECT_TRUE(dp.untouched(0));
    EXPECT_EQ(static_cast<std::uint16_t>(components[0].RTypCompo[0]), kUntouched16);
    // Only the low 16 bits of the index slot count.
    EXPECT_EQ(makeCompo(nullptr, 0x10002, components.ref(), nullptr, nullptr, dp.data(), 9), 0);
    EXPECT_EQ(host.texts().back(),
              L"0101;Tarvex.dll; MakeCompo: index 2 outside the array, error = 101");
    components.place(1, 0);
    // The low half, 1, names the second entry, so the call succeeds despite the set upper half.
    EXPECT_EQ(makeCompo(nullptr, 0xABCD0001, components.ref(), nullptr, nullptr, dp.data(), 9), 1);
}

} // namespace
