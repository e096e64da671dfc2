// GetCompo: the catalogue text, its cut at the capacity, the database
// sequence and the report of each missing operation.
#include "support/catalogue_fixture.h"

#include "fpu_guard.h"

#include <vector>

using namespace testing_support;

namespace {

std::vector<double> model(double channel) {
    std::vector<double> v(26, 1.0);
    v[0] = channel;
    return v;
}

class Catalogue : public RegisteredPlugin {};

TEST_F(Catalogue, EmptyDatabaseGivesTheGroupItemOnly) {
    registerWith();
    EXPECT_EQ(catalogue(100), L"PMOS;");
    EXPECT_TRUE(host.texts().empty());
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;CloseDB;");
}

TEST_F(Catalogue, OneItemPerRecordInRecordOrder) {
    registerWith();
    db->addRecord(L"N1", model(1));
    db->addRecord(L"P1", model(2));
    EXPECT_EQ(catalogue(100), L"PMOS;IN1;IP1;");
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadPCharDB 1 1;ReadPCharDB 2 1;CloseDB;");
    EXPECT_EQ(db->openCount(), 0);
}

TEST_F(Catalogue, TextIsCutAtTheCapacity) {
    registerWith();
    db->addRecord(L"N1", model(1));
    db->addRecord(L"P1", model(2));
    // The capacity counts the terminating zero, so at most capacity - 1 characters arrive. The
    // full text has 5 + 4 + 4 = 13 characters and needs 14; a capacity of 13 therefore loses the
    // last semicolon.
    const std::pair<int, std::wstring> cases[] = {{1, L""},           {3, L"PM"},
                                                  {6, L"PMOS;"},      {8, L"PMOS;IN"},
                                                  {10, L"PMOS;IN1;"}, {13, L"PMOS;IN1;IP1"}};
    for (const auto& [capacity, expected] : cases) {
        EXPECT_EQ(catalogue(capacity), expected) << "capacity " << capacity;
    }
}

TEST_F(Catalogue, ANameIsCutTo255Characters) {
    registerWith();
    db->setTextChars(300); // a database library that writes past its promise
    db->addRecord(std::wstring(300, L'n'), model(1));
    EXPECT_EQ(catalogue(1000), L"PMOS;I" + std::wstring(255, L'n') + L";");
}

TEST_F(Catalogue, AnUnknownLanguageFallsBackToEnglish) {
    registerWith(L"fakedb.dll", 3);
    EXPECT_EQ(catalogue(100, 3), L"PMOS;");
}

struct MissingCase {
    const wchar_t* library;
    const wchar_t* report;
    const wchar_t* text;
    // Opens not yet matched by a close after the call: 1 where LoadDB succeeded but the sequence
    // ended before CloseDB ran.
    int openAfter;
};

TEST_F(Catalogue, EachMissingOperationIsReported) {
    const MissingCase cases[] = {
        {L"fakedb_noLoadDB.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 50", L"PMOS;", 0},
        {L"fakedb_noReadPCharDB.dll", L"0101;Tarvex.dll; ReadPCharDB=nil, error = 51", L"PMOS;", 1},
        {L"fakedb_noCloseDB.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 52", L"PMOS;IN1;", 1},
    };
    for (const auto& c : cases) {
        host.clear();
        registerWith(c.library);
        db->addRecord(L"N1", model(1));
        EXPECT_EQ(catalogue(100), c.text) << c.library;
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{c.report}) << c.library;
        EXPECT_EQ(db->openCount(), c.openAfter) << c.library;
        EXPECT_TRUE(host.buffersBalanced());
    }
}

TEST_F(Catalogue, ACapacityOfZeroWritesNothingAndIsReported) {
    registerWith();
    // Four marked characters show whether a refused call writes anything, as even a terminating
    // zero would change them.
    GuardedText buffer(4, L'x');
    auto getCompo = plugin.get<GetCompoFn>("GetCompo");
    getCompo(buffer.data(), 0, 9, 0);
    getCompo(buffer.data(), -5, 9, 0);
    getCompo(nullptr, 100, 9, 0);
    EXPECT_EQ(buffer.text(), L"xxxx");
    ASSERT_EQ(host.texts().size(), 3u);
    EXPECT_EQ(host.texts()[0], L"0101;Tarvex.dll; GetCompo: text buffer capacity 0, error = 102");
    EXPECT_EQ(db->log(), L"");
}

TEST_F(Catalogue, TheCallersFloatingPointControlWordIsKept) {
    registerWith();
    db->addRecord(L"N1", model(1));
    const std::uint16_t pascalControl = 0x1332; // invalid, zero-divide, overflow unmasked
    std::uint16_t before = 0, after = 0;
    asm volatile("fldcw %0" : : "m"(pascalControl));
    asm volatile("fnstcw %0" : "=m"(before)); // as the processor keeps it (bit 6 reads 1)
    catalogue(100);
    asm volatile("fnstcw %0" : "=m"(after));
    std::uint16_t normal = FpuGuard::kAllMaskedExtended;
    // Masks the exceptions again before the assertion, so that the rest of the run is not left
    // with the unmasked control word.
    asm volatile("fldcw %0" : : "m"(normal));
    EXPECT_EQ(after, before);
}

} // namespace
