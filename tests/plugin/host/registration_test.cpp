// PElectro's walk of the host's library table, seen through the database
// library it finds (or the report when it finds none).
#include "support/catalogue_fixture.h"

using namespace testing_support;

namespace {

const std::wstring kNoDatabase = L"0101;Tarvex.dll; LoadDB=nil, error = 50";

// The handle that PElectro picks is not visible from here, so the tests infer it from the texts
// the host receives during a later catalogue call.
class Registration : public RegisteredPlugin {
  protected:
    void registerTable(const LibraryTable& table) {
        plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, table.ref(), 0);
    }
    // Clears the host first, so that texts from registration or an earlier call cannot decide the
    // answer. No text, or a first text other than kNoDatabase, counts as found, even when it
    // reports a different error.
    bool databaseFound() {
        host.clear();
        catalogue(100);
        auto texts = host.texts();
        return texts.empty() || texts.front() != kNoDatabase;
    }
    FakeDb fake{L"fakedb.dll"};
};

TEST_F(Registration, EntryZeroIsExamined) {
    // The only match sits at index 0, so a walk starting at 1 would miss it.
    LibraryTable table({{L"kolvar.dll", fake.handle(), 1}});
    registerTable(table);
    EXPECT_TRUE(databaseFound());
}

TEST_F(Registration, NamesAreComparedWithoutRegardToCase) {
    LibraryTable table(
        {{L"Tarvex.dll", plugin.handle(), kTarvexKind}, {L"KOLVAR.DLL", fake.handle(), 1}});
    registerTable(table);
    EXPECT_TRUE(databaseFound());
}

TEST_F(Registration, AZeroHandleEndsTheWalk) {
    // The second entry alone would match, so not finding it shows that the walk stopped at the
    // zero handle instead of skipping it.
    LibraryTable table({{L"qx41.dll", 0, 1}, {L"kolvar.dll", fake.handle(), 1}});
    registerTable(table);
    EXPECT_FALSE(databaseFound());
    EXPECT_TRUE(host.buffersBalanced());
}

TEST_F(Registration, ASeventeenCharacterNameIsReadToItsEndOnly) {
    // Seven letters plus the ten of "kolvar.dll" fill all 17 characters. The name ends in the
    // wanted one, yet must not match.
    LibraryTable table({{L"abcdefgkolvar.dll", fake.handle(), 1}});
    // No terminator: the gap after the name holds bytes that must not be read.
    std::memset(table[0].gap34, 'x', sizeof table[0].gap34);
    registerTable(table);
    EXPECT_FALSE(databaseFound());
}

TEST_F(Registration, ALaterMatchOverwritesAnEarlierOne) {
    // The two fakes are told apart by their errors: the report of a nil CloseDB can come only from
    // the second, so its handle replaced the first.
    FakeDb second{L"fakedb_noCloseDB.dll"};
    LibraryTable table({{L"kolvar.dll", fake.handle(), 1}, {L"kolvar.dll", second.handle(), 1}});
    registerTable(table);
    host.clear();
    catalogue(100);
    ASSERT_FALSE(host.texts().empty());
    EXPECT_EQ(host.texts().back(), L"0101;Tarvex.dll; CloseDB=nil, error = 52");
}

TEST_F(Registration, AnEmptyTableFindsNothingAndDoesNotFail) {
    // Covers both forms of an empty table: an array without elements and a null pointer.
    GuardedHostArray<TabLibDll> empty(0);
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, empty.ref(), 0);
    plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, nullptr, 0);
    EXPECT_FALSE(databaseFound());
}

} // namespace
