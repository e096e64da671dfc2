// ChangeCompo, OpenCompo and NumChgCompo: the refresh of a placed transistor
// from its model, its checks, and the model change that keeps the channel
// and the bulk arrangement.
#include "placed_fixture.h"

#include <array>
#include <initializer_list>

using namespace placed_test;

namespace {

// Exercises the exports that act on a component already placed: a refresh copies its model's
// record into the attached parameter block and renumbers the pins, and a model change may first
// replace the model number and then runs the same refresh. The fixture attaches a block full of
// marker values and fills in slots 0 and 24, the channel and bulk setting that a model change
// compares with the candidate record. These exports return 0 when they finish and 1 after a
// report. The database log shows which records were read, in one-based numbers, whereas a
// component's model number starts at zero.
constexpr double kOldRs = 5; // Rs of record 1 (the component's model)
constexpr double kNewRs = 9; // Rs of record 4, a model that fits
// The value expected in slot 17 after a refresh, 6.9e-4; it is a rounded quotient, hence the
// comparison with EXPECT_DOUBLE_EQ.
constexpr double kCox = 3.45e-11 / 5e-8;

// The calls of one database visit that reads a record. The argument is the record number, so model
// 0 corresponds to refreshLog(1).
std::wstring refreshLog(int record) {
    return L"LoadDB DBMos.xml;ReadNumDB " + std::to_wstring(record) + L" 25;CloseDB;";
}

std::array<std::uint8_t, 4> packageNumbers(const AComposant& c) {
    return {c.RBorne[0].packageNumber, c.RBorne[1].packageNumber, c.RBorne[2].packageNumber,
            c.RBorne[3].packageNumber};
}
constexpr std::array<std::uint8_t, 4> kUntouchedNumbers{kUntouched, kUntouched, kUntouched,
                                                        kUntouched};

class ModelChange : public PlacedPlugin {
  protected:
    // Records: 1 N with own bulk pin, 2 P, 3 N with the bulk tied, 4 N with
    // its own bulk pin and another Rs. The component uses record 1 and its
    // block holds what the creation wrote for it.
    void SetUp() override {
        PlacedPlugin::SetUp();
        addRecords();
        components.place(0, 0, L"gdbs");
        // The upper half of the 64-bit RPtr is filled with ones, so the tests can see whether a
        // refresh cleared it.
        dp.attach(components[0], 0xFFFFFFFFu);
        // The model change reads the candidate record but not the current one, so the current
        // channel and bulk setting have to be in the block already.
        dp.data()[0] = 1;
        dp.data()[24] = 0;
    }
    // The order fixes the record numbers that the tests and the logs rely on; model number n
    // selects the record added at position n + 1.
    void addRecords() {
        db->addRecord(L"N1", enhancementModel(1));
        db->addRecord(L"P1", enhancementModel(2));
        db->addRecord(L"N1tied", enhancementModel(1, 1));
        std::vector<double> other = depletionModel(1);
        other[10] = kNewRs;
        db->addRecord(L"N2", other);
    }
    std::uint8_t change(std::uint32_t index = 0, std::uint16_t lang = 9) {
        return get<ChangeCompoFn>("ChangeCompo")(0, index, 0, components.ref(), table->ref(), 0,
                                                 lang);
    }
    // Acts on component 0. A library of 0 is the value with which a change goes through, -1 stands
    // for no library, and model is zero-based.
    std::uint8_t numChg(std::uint32_t requested, std::int32_t library, std::int32_t model) {
        return get<NumChgCompoFn>("NumChgCompo")(0, 0, 0, components.ref(), table->ref(), 0,
                                                 requested, library, model);
    }
    void expectRefreshedFrom(double rs) {
        const AComposant& c = components[0];
        EXPECT_EQ(dp[10], rs);
        EXPECT_DOUBLE_EQ(dp[17], kCox);
        EXPECT_EQ(dp[50], 1.0);
        // 536 bytes are the block's 67 slots of 8 bytes.
        EXPECT_EQ(c.RLgPtr, 536);
        // The block's address has to fit in the low half, since the refresh leaves the upper half
        // zero.
        EXPECT_EQ(c.RPtr >> 32, 0u);
        EXPECT_EQ(reinterpret_cast<double*>(static_cast<std::uintptr_t>(c.RPtr)), dp.data());
    }
    void expectNothingWritten() {
        const AComposant& c = components[0];
        EXPECT_EQ(packageNumbers(c), kUntouchedNumbers);
        EXPECT_TRUE(dp.untouched(10));
        EXPECT_TRUE(dp.untouched(50));
        EXPECT_EQ(c.RLgPtr, kUntouched16);
        EXPECT_EQ(c.RPtr >> 32, 0xFFFFFFFFu);
    }

    Components components{2};
    ParameterBlock dp;
};

TEST_F(ModelChange, ChangeCompoRefreshesTheComponent) {
    EXPECT_EQ(change(), 0);
    expectRefreshedFrom(kOldRs);
    EXPECT_EQ(dp[0], 1.0);
    EXPECT_EQ(dp[22], 1.45e16);
    EXPECT_TRUE(dp.untouched(26));
    EXPECT_TRUE(dp.untouched(66));
    EXPECT_EQ(packageNumbers(components[0]), (std::array<std::uint8_t, 4>{2, 1, 4, 3}));
    EXPECT_EQ(components[0].RTypCompo[0], L'M');
    EXPECT_EQ(components[0].RTypCompo[3], L'\0');
    EXPECT_EQ(static_cast<std::uint16_t>(components[0].RTypCompo[10]), kUntouched16);
    EXPECT_EQ(db->log(), refreshLog(1));
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(ModelChange, PChannelNumbersThePinsTheOtherWayRound) {
    components.place(0, 1, L"DGSB");
    EXPECT_EQ(change(), 0);
    // D and S exchange places: pin 0 takes the position of S, 3, and pin 2 that of D, 1.
    EXPECT_EQ(packageNumbers(components[0]), (std::array<std::uint8_t, 4>{3, 2, 1, 4}));
    EXPECT_EQ(dp[0], 2.0);
}

TEST_F(ModelChange, AnotherChannelValueWritesNothing) {
    db->reset();
    // A channel value of 3 is neither N (1) nor P (2); the call still counts as successful but
    // leaves pins and block alone.
    db->addRecord(L"X", enhancementModel(3));
    EXPECT_EQ(change(), 0);
    expectNothingWritten();
    EXPECT_EQ(components[0].RTypCompo[0], L'M');
    // Without a block it is the same: nothing was to be written.
    components[0].RPtr = 0;
    EXPECT_EQ(change(), 0);
    EXPECT_TRUE(host.texts().empty());
}

struct CheckCase {
    // Fields set to zero in the record. A refresh accepts a zero in field 22 or 5, which creation
    // refuses, and words its reports for 4 and 17 differently.
    std::initializer_list<int> zeroFields;
    const wchar_t* text; // nullptr: the refresh goes through
};

TEST_F(ModelChange, ParameterChecksInTheirOrder) {
    const CheckCase cases[] = {
        {{10}, L"0101;Tarvex.dll;! Rs=0"},
        {{11}, L"0101;Tarvex.dll;! Rd=0"},
        {{4}, L"0101;Tarvex.dll;! d=0"},
        {{17}, L"0101;Tarvex.dll;! Eox=0"},
        {{4, 10}, L"0101;Tarvex.dll;! Rs=0"},
        {{17, 4}, L"0101;Tarvex.dll;! d=0"},
        {{22}, nullptr},
        {{5}, nullptr},
    };
    for (const CheckCase& cc : cases) {
        SCOPED_TRACE(cc.text != nullptr ? testing::PrintToString(std::wstring(cc.text)) : "none");
        db->reset();
        host.clear();
        std::vector<double> record = enhancementModel(1);
        for (int f : cc.zeroFields) {
            record[static_cast<std::size_t>(f)] = 0;
        }
        db->addRecord(L"N1", record);
        // A new component and block per case, because a refresh that went through would have
        // overwritten the markers.
        Components fresh(1);
        fresh.place(0, 0);
        ParameterBlock block;
        block.attach(fresh[0], 0xFFFFFFFFu);
        std::uint8_t failed =
            get<ChangeCompoFn>("ChangeCompo")(0, 0, 0, fresh.ref(), nullptr, 0, 9);
        if (cc.text == nullptr) {
            EXPECT_EQ(failed, 0);
            EXPECT_TRUE(host.texts().empty());
            EXPECT_EQ(fresh[0].RLgPtr, 536);
        } else {
            EXPECT_EQ(failed, 1);
            EXPECT_EQ(host.constantTexts(), std::vector<std::wstring>{cc.text});
            EXPECT_EQ(host.messages().size(), 1u);
            EXPECT_TRUE(block.untouched(0));
            EXPECT_EQ(fresh[0].RBorne[0].packageNumber, kUntouched);
            EXPECT_EQ(fresh[0].RLgPtr, kUntouched16);
        }
    }
}

TEST_F(ModelChange, EachMissingOperationIsReported) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"fakedb_noLoadDB.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 59"},
        {L"fakedb_noReadNumDB.dll", L"0101;Tarvex.dll; ReadNumDB=nil, error = 60"},
        {L"fakedb_noCloseDB.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 61"},
    };
    for (const auto& [library, report] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(library)));
        host.clear();
        registerWith(library);
        addRecords();
        EXPECT_EQ(change(), 1);
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{report});
        EXPECT_TRUE(host.buffersBalanced());
        // Even with CloseDB missing, where the record was already read, nothing may reach the
        // block or the package numbers.
        expectNothingWritten();
        EXPECT_EQ(components[0].RTypCompo[0], L'M'); // written before the database
    }
}

TEST_F(ModelChange, AComponentWithoutParameterBlockIsReported) {
    components[0].RPtr = 0;
    EXPECT_EQ(change(), 1);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{
                  L"0101;Tarvex.dll; ChangeCompo: RPtr=0, no parameter block, error = 103"});
    EXPECT_EQ(packageNumbers(components[0]), kUntouchedNumbers);
    EXPECT_EQ(components[0].RLgPtr, kUntouched16);
}

TEST_F(ModelChange, OpenCompoIsTheRefresh) {
    auto openCompo = get<OpenCompoFn>("OpenCompo");
    // The low 16 bits of 0x70000 are 0, so this names entry 0.
    EXPECT_EQ(openCompo(0, 0x70000, components.ref(), 0, 0, 9), 0);
    expectRefreshedFrom(kOldRs);
    EXPECT_EQ(openCompo(0, 2, components.ref(), 0, 0, 9), 1);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{
                  L"0101;Tarvex.dll; OpenCompo: index 2 outside the array, error = 101"});
}

TEST_F(ModelChange, BadIndexIsReported) {
    EXPECT_EQ(change(2), 1);
    Components none(0);
    EXPECT_EQ(get<ChangeCompoFn>("ChangeCompo")(0, 0, 0, none.ref(), nullptr, 0, 9), 1);
    EXPECT_EQ(
        get<NumChgCompoFn>("NumChgCompo")(0, 5, 0, components.ref(), table->ref(), 0, 1, 0, 3), 1);
    EXPECT_EQ(host.texts(),
              (std::vector<std::wstring>{
                  L"0101;Tarvex.dll; ChangeCompo: index 2 outside the array, error = 101",
                  L"0101;Tarvex.dll; ChangeCompo: index 0 outside the array, error = 101",
                  L"0101;Tarvex.dll; NumChgCompo: index 5 outside the array, error = 101"}));
    EXPECT_EQ(db->log(), L"");
}

struct NumChgCase {
    const char* what;
    std::uint32_t requested;
    std::int32_t library;
    std::int32_t model;
    // The component's model number after the call; it stays 0 when the change is turned down,
    // which is not an error.
    std::uint16_t expectedModel;
    // A candidate that is read but does not fit leaves its own visit in the log, followed by the
    // refresh from the unchanged model. A change turned down before the database is opened leaves
    // the refresh alone.
    std::wstring log;
};

TEST_F(ModelChange, ModelChangeKeepsChannelAndBulkArrangement) {
    // The log for a number outside the records: the database is opened, but closed again without a
    // read.
    const std::wstring candidateNotRead = L"LoadDB DBMos.xml;CloseDB;";
    const NumChgCase cases[] = {
        {"a model that fits", 1, 0, 3, 3, refreshLog(4) + refreshLog(4)},
        {"another channel", 1, 0, 1, 0, refreshLog(2) + refreshLog(1)},
        {"another bulk arrangement", 1, 0, 2, 0, refreshLog(3) + refreshLog(1)},
        {"change not requested", 0, 0, 3, 0, refreshLog(1)},
        {"only the low byte is the flag", 0x100, 0, 3, 0, refreshLog(1)},
        {"no library", 1, -1, 3, 0, refreshLog(1)},
        {"the same model", 1, 0, 0, 0, refreshLog(1)},
        {"another library's kind", 1, 1, 3, 0, refreshLog(1)},
        {"beyond the record count", 1, 0, 4, 0, candidateNotRead + refreshLog(1)},
        {"above 65535", 1, 0, 65536 + 3, 0, candidateNotRead + refreshLog(1)},
        {"negative", 1, 0, -1, 0, candidateNotRead + refreshLog(1)},
    };
    for (const NumChgCase& nc : cases) {
        SCOPED_TRACE(nc.what);
        db->reset();
        addRecords();
        components[0].RNumCompo = 0;
        EXPECT_EQ(numChg(nc.requested, nc.library, nc.model), 0);
        EXPECT_EQ(components[0].RNumCompo, nc.expectedModel);
        expectRefreshedFrom(nc.expectedModel == 3 ? kNewRs : kOldRs);
        EXPECT_EQ(db->log(), nc.log);
        EXPECT_TRUE(host.texts().empty());
    }
}

TEST_F(ModelChange, ModelNumbersUpTo65535AreTaken) {
    // 65540 records; numbers 65535 and 65539 both name a model that fits,
    // and 65539 would be record 4 if it were cut to 16 bits.
    for (int r = 5; r <= 65540; ++r) {
        // SetUp has added four records, so the loop brings the total to 65540.
        db->addRecord(L"N", enhancementModel(1));
    }
    // 65539 - 65536 = 3 would select the fitting record 4, so an unchanged model number proves
    // that the range check sees the full value.
    EXPECT_EQ(numChg(1, 0, 65539), 0);
    EXPECT_EQ(components[0].RNumCompo, 0);
    // 65535 is the largest number a 16-bit RNumCompo can hold, and it reads record 65536.
    EXPECT_EQ(numChg(1, 0, 65535), 0);
    EXPECT_EQ(components[0].RNumCompo, 65535);
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(ModelChange, ModelChangeReportsEachMissingOperation) {
    struct Case {
        const wchar_t* library;
        const wchar_t* report;
        // With CloseDB missing the number is already 3, because it is stored before the close is
        // attempted; the other two cases end before the comparison.
        std::uint16_t model; // the model number left behind
    };
    const Case cases[] = {
        {L"fakedb_noLoadDB.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 62", 0},
        {L"fakedb_noReadNumDB.dll", L"0101;Tarvex.dll; ReadNumDB=nil, error = 63", 0},
        {L"fakedb_noCloseDB.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 64", 3},
    };
    for (const Case& mc : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mc.library)));
        host.clear();
        registerWith(mc.library);
        addRecords();
        components[0].RNumCompo = 0;
        EXPECT_EQ(numChg(1, 0, 3), 1);
        EXPECT_EQ(components[0].RNumCompo, mc.model);
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{mc.report});
        expectNothingWritten(); // no refresh after the report
    }
    // A model number beyond the database still needs ReadNumDB.
    host.clear();
    registerWith(L"fakedb_noReadNumDB.dll");
    addRecords();
    // Four records exist, yet the missing operation is reported before the range can turn the
    // number down.
    EXPECT_EQ(numChg(1, 0, 70000), 1);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{L"0101;Tarvex.dll; ReadNumDB=nil, error = 63"});
}

TEST_F(ModelChange, ModelChangeWithoutParameterBlockIsRefusedAndReported) {
    components[0].RPtr = 0;
    EXPECT_EQ(numChg(1, 0, 3), 1);
    // The number stays 0: without a block there is no channel or bulk setting to compare with, and
    // the change ends before it is stored.
    EXPECT_EQ(components[0].RNumCompo, 0);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{
                  L"0101;Tarvex.dll; NumChgCompo: RPtr=0, no parameter block, error = 103"});
}

} // namespace
