// InfoCompo at the export boundary: the text of N and P models and of models
// whose computations fail, its cut at the capacity, the database sequence,
// and the report of each missing operation. Numbers as the stand-in math
// library writes them ("%.6g" of the values in tests/plugin/editor/reference_values.py).
#include "boundary_fixture.h"

namespace texts_test {
namespace {

// Drives InfoCompo through its export with a component whose model number picks a database record,
// and compares the semicolon-separated text with fixed strings. The text is the model's name
// followed by Ut, Vt and Go, so a run reads the name, then the numeric fields, closes the database
// and formats the results. A test adds its records first; the helper then builds a fresh component
// array and buffer for the call and returns what was written.
class Info : public RegisteredPlugin {
  protected:
    // Components of a circuit: a host array ending at a guard page.
    std::wstring info(std::uint16_t model, int capacity = 200, std::uint16_t lang = 9,
                      std::uint32_t index = 1) {
        GuardedHostArray<AComposant> components(2);
        std::memset(components.first(), 0, 2 * sizeof(AComposant));
        // Entry 1 is the default index, so an export that ignored the index would read entry 0,
        // whose model number is zero.
        components[1].RNumCompo = model;
        GuardedText buffer(capacity, L'\x7F');
        // The upper half of the index argument and the 0xDEAD arguments are filler, so a result
        // that depended on them would fail the tests.
        get<InfoCompoFn>("InfoCompo")(0xDEAD, 0xABCD0000u | index, 0xDEAD, components.ref(), 0, 0,
                                      buffer.data(), capacity, lang);
        return buffer.text();
    }
};

constexpr const wchar_t* kNText = L"N1;Ut=0.345717V;Vt=0.85162V;Go=0.000508361;";

TEST_F(Info, NModelGivesNameAndThreeQuantities) {
    db->addRecord(L"N1", nModel());
    EXPECT_EQ(info(0), kNText);
    EXPECT_TRUE(host.texts().empty());
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadPCharDB 1 1;ReadNumDB 1 25;CloseDB;");
    EXPECT_EQ(db->openCount(), 0);
}

TEST_F(Info, PModelShowsTheThresholdWithTheOppositeSign) {
    db->addRecord(L"N1", nModel());
    db->addRecord(L"P1", pModel());
    EXPECT_EQ(info(1), L"P1;Ut=0.345717V;Vt=-0.85162V;Go=0.000157475;");
    EXPECT_NE(db->log().find(L"ReadPCharDB 2 1;ReadNumDB 2 25;"), std::wstring::npos);
}

TEST_F(Info, FailedQuantitiesShowAsZeroWithoutReport) {
    std::vector<double> noNi = nModel();
    noNi[22] = 0; // Ut fails; Vt0 is the flat-band voltage alone
    std::vector<double> noD = nModel();
    noD[4] = 0; // Cox fails: Vt0 fails, Go is 0
    std::vector<double> zeros(26, 0.0);
    db->addRecord(L"NoNi", noNi);
    db->addRecord(L"NoD", noD);
    db->addRecord(L"Zero", zeros);
    // Exceptions unmasked, as in the host: the export must not trap.
    withHostFpu([&] {
        EXPECT_EQ(info(0), L"NoNi;Ut=0V;Vt=-0.533188V;Go=0.000508361;");
        EXPECT_EQ(info(1), L"NoD;Ut=0.345717V;Vt=0V;Go=0;");
        EXPECT_EQ(info(2), L"Zero;Ut=0V;Vt=0V;Go=0;");
    });
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Info, TextIsCutAtTheCapacity) {
    db->addRecord(L"N1", nModel());
    std::wstring full = kNText;
    // The full text has 3 + 13 + 12 + 15 = 43 characters. A capacity of 17 ends it right after the
    // Ut item, 43 loses the last semicolon, and 44 is the first that fits it whole.
    for (int capacity : {1, 2, 3, 4, 10, 17, 30, static_cast<int>(full.size()),
                         static_cast<int>(full.size()) + 1, 300}) {
        std::wstring expected = full.substr(0, static_cast<std::size_t>(capacity - 1));
        EXPECT_EQ(info(0, capacity), expected) << "capacity " << capacity;
    }
}

TEST_F(Info, ANameIsCutTo255Characters) {
    db->setTextChars(300);
    db->addRecord(std::wstring(300, L'n'), nModel());
    std::wstring text = info(0, 1000);
    EXPECT_EQ(text.substr(0, 256), std::wstring(255, L'n') + L";");
    EXPECT_EQ(text.substr(256), L"Ut=0.345717V;Vt=0.85162V;Go=0.000508361;");
}

struct MissingCase {
    const wchar_t* db;
    const wchar_t* math;
    const wchar_t* report;
    // Text left in the buffer. The name appears only once the database has been closed: a missing
    // CloseDB leaves the text empty although the name was read, while a missing FloatToStrQorv is
    // met later and leaves the name item.
    const wchar_t* text;
    int openAfter;
};

TEST_F(Info, EachMissingOperationIsReportedAndEndsTheText) {
    const MissingCase cases[] = {
        {L"fakedb_noLoadDB.dll", L"fakemath.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 65", L"",
         0},
        {L"fakedb_noReadPCharDB.dll", L"fakemath.dll",
         L"0101;Tarvex.dll; ReadPCharDB=nil, error = 66", L"", 1},
        {L"fakedb_noReadNumDB.dll", L"fakemath.dll", L"0101;Tarvex.dll; ReadNumDB=nil, error = 67",
         L"", 1},
        {L"fakedb_noCloseDB.dll", L"fakemath.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 68", L"",
         1},
        {L"fakedb.dll", L"fakemath_noFloatToStrQorv.dll",
         L"0101;Tarvex.dll; FloatToStrQorv, error = 17", L"N1;", 0},
    };
    for (const MissingCase& c : cases) {
        host.clear();
        registerWith(c.db, c.math);
        db->addRecord(L"N1", nModel());
        EXPECT_EQ(info(0), c.text) << c.db << " " << c.math;
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{c.report}) << c.db << " " << c.math;
        EXPECT_EQ(db->openCount(), c.openAfter) << c.db;
        EXPECT_TRUE(host.buffersBalanced());
    }
}

TEST_F(Info, AComponentOutsideTheArrayIsReported) {
    db->addRecord(L"N1", nModel());
    // The helper's array has two entries, so index 2 is the first outside it.
    EXPECT_EQ(info(0, 200, 9, 2), L"");
    ASSERT_EQ(host.texts().size(), 1u);
    // rfind with position 0 tests for a prefix and leaves the rest of the report open.
    EXPECT_EQ(host.texts()[0].rfind(L"0101;Tarvex.dll; InfoCompo", 0), 0u);
    EXPECT_EQ(db->log(), L"");
}

TEST_F(Info, NoBufferIsReportedAndNothingRead) {
    db->addRecord(L"N1", nModel());
    // The component array is null too, yet one report is expected, so the call ends at its first
    // failed check.
    get<InfoCompoFn>("InfoCompo")(0, 0, 0, nullptr, 0, 0, nullptr, 0, 9);
    EXPECT_EQ(host.texts().size(), 1u);
    EXPECT_EQ(db->log(), L"");
}

} // namespace
} // namespace texts_test
