// Reads never reach beyond the caller's buffers (they end at a guard page),
// records that do not exist read as zeros and empty texts, and null
// pointers are ignored.
#include "kolvar_fixture.h"

#include <climits>

namespace kolvar_test {
namespace {

// The field numbers have gaps, and the second record has neither a description nor field 0. The
// reads below must fill such places themselves.
const char kTwoRecords[] = "<DBMos>"
                           "<model><name>First</name><description>one</description>"
                           "<field n=\"0\">1</field><field n=\"25\">20</field>"
                           "<field n=\"30\">-3</field></model>"
                           "<model><name>Second</name><field n=\"4\">2e-08</field></model>"
                           "</DBMos>";
// The highest field number in the file is 30 and numbers start at 0. The count belongs to the
// whole file, not to one record.
constexpr std::int32_t kFields = 31;

// The texts go in without escaping, so they must not contain markup characters such as < or &.
std::string fileWithName(const std::wstring& name, const std::wstring& description = L"d") {
    return "<DBMos><model><name>" + utf8(name) + "</name><description>" + utf8(description) +
           "</description></model></DBMos>";
}

TEST_F(KolvarTest, RecordsThatDoNotExistReadAsZerosAndEmptyTexts) {
    writeDb(kTwoRecords);
    std::int32_t fields = 0;
    ASSERT_EQ(load(&fields), 2);
    ASSERT_EQ(fields, kFields);
    // Records count from 1, so 0 and 3 lie just outside the two that exist. The extreme values
    // would overflow careless index arithmetic.
    for (std::int32_t record : {0, -1, 3, INT_MAX, INT_MIN}) {
        GuardedValues values(kFields);
        // The last argument is the highest index, not a count: 30 fills 31 values, exactly the
        // buffer.
        api().ReadNumDB(record, values.data(), kFields - 1);
        for (std::size_t n = 0; n < values.count(); ++n) {
            // Comparing bits also tells a plain zero from a negative one.
            EXPECT_EQ(values.bits(n), 0u) << "record " << record << ", field " << n;
        }
        for (std::int32_t field : {1, 2}) {
            GuardedTextBuffer text;
            api().ReadPCharDB(record, field, text.data());
            EXPECT_EQ(text.text(), L"") << "record " << record;
            // The terminator of a wide text takes bytes 0 and 1, so byte 2 is the first that must
            // keep its fill.
            EXPECT_EQ(text.byte(2), 0xCC) << "only the terminating zero is written";
        }
    }
    // Record 1 exists here; only the text fields 1 and 2 do.
    for (std::int32_t field : {0, 3, -1, 1000}) {
        EXPECT_EQ(readText(1, field), L"") << "text field " << field;
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(KolvarTest, ReadNumDBFillsExactlyUpToTheHighestIndex) {
    writeDb(kTwoRecords);
    ASSERT_EQ(load(), 2);
    // The values lie on both sides of the stored fields 25 and 30. 31 and 60 ask for more than the
    // file has, and the rest must read as zeros.
    for (std::int32_t highest : {0, 1, 24, 25, 29, 30, 31, 60}) {
        GuardedValues values(static_cast<std::size_t>(highest) + 1);
        api().ReadNumDB(1, values.data(), highest);
        for (std::int32_t n = 0; n <= highest; ++n) {
            const double expected = n == 0 ? 1.0 : n == 25 ? 20.0 : n == 30 ? -3.0 : 0.0;
            EXPECT_EQ(bitsOf(values[n]), bitsOf(expected))
                << "highest " << highest << ", field " << n;
        }
    }
    GuardedValues none(1);
    // A highest index of -1 means no values at all, so even the first place stays untouched.
    api().ReadNumDB(1, none.data(), -1);
    EXPECT_EQ(none.bits(0), GuardedValues::kUntouched);
    api().ReadNumDB(1, none.data(), INT_MIN);
    EXPECT_EQ(none.bits(0), GuardedValues::kUntouched);
}

// 126 characters and the terminator take 127 times 2 = 254 bytes. The buffer's last byte is left
// over, since half a character cannot be used.
TEST_F(KolvarTest, LongTextsAreCutTo126CharactersInside255Bytes) {
    struct Case {
        std::wstring stored;
        std::wstring expected;
    };
    const std::wstring sixLetters = L"ABCDEF";
    std::wstring long200;
    for (int k = 0; k < 200; ++k) {
        long200 += static_cast<wchar_t>(L'A' + k % 26);
    }
    const std::wstring beta = L"\U0001D6FD"; // two UTF-16 units
    // With 125 letters before it, the pair takes places 126 and 127, and a cut at 126 would leave
    // half of it. With 124 it ends exactly at 126 and stays.
    const Case cases[] = {
        {long200, long200.substr(0, 126)},
        {long200.substr(0, 126), long200.substr(0, 126)},
        {long200.substr(0, 127), long200.substr(0, 126)},
        {long200.substr(0, 125), long200.substr(0, 125)},
        // The pair would be split at 126: the whole pair goes.
        {long200.substr(0, 125) + beta + L"Z", long200.substr(0, 125)},
        {long200.substr(0, 124) + beta + L"Z", long200.substr(0, 124) + beta},
        {sixLetters, sixLetters},
    };
    for (const Case& c : cases) {
        // The same text is stored as name and description, so one expected text serves both
        // fields.
        writeDb(fileWithName(c.stored, c.stored));
        ASSERT_EQ(load(), 1);
        for (std::int32_t field : {1, 2}) {
            GuardedTextBuffer text;
            api().ReadPCharDB(1, field, text.data());
            EXPECT_EQ(text.text(), c.expected) << "stored length " << c.stored.size();
            EXPECT_EQ(text.byte(254), 0xCC) << "byte 255 of the buffer was written";
        }
    }
}

TEST_F(KolvarTest, NullPointersAreIgnored) {
    writeDb(kTwoRecords);
    EXPECT_EQ(api().LoadDB(kDbName, nullptr), 2);
    // A missing array or text buffer is passed over without a report; a missing file name is
    // reported, as the list at the end shows.
    api().ReadNumDB(1, nullptr, 30);
    api().ReadPCharDB(1, 1, nullptr);
    api().WriteNumDB(1, nullptr, 30);
    api().SaveDB(nullptr);
    // SaveDB without a name must not fall back on the name given to LoadDB.
    EXPECT_EQ(readDb(), kTwoRecords);
    EXPECT_EQ(readNumbers(1, 0)[0], 1.0) << "the database is still open";

    std::int32_t fields = -1;
    EXPECT_EQ(api().LoadDB(nullptr, &fields), 0);
    // The count is written even when the load fails, so the caller never keeps its old value of
    // -1.
    EXPECT_EQ(fields, 26);
    EXPECT_EQ(reports(), (std::vector<std::wstring>{L"kolvar.dll: SaveDB was given no file name",
                                                    L"kolvar.dll: LoadDB was given no file name"}));
}

// No LoadDB comes before these calls. Reads answer quietly with zeros and empty texts, while a
// write and a save are each reported.
TEST_F(KolvarTest, NothingOpenReadsZerosAndWritesNothing) {
    GuardedValues values(26);
    api().ReadNumDB(1, values.data(), 25);
    for (std::size_t n = 0; n < values.count(); ++n) {
        EXPECT_EQ(values.bits(n), 0u);
    }
    EXPECT_EQ(readText(1, 1), L"");
    const double one[] = {1};
    api().WriteNumDB(1, one, 0);
    api().SaveDB(kDbName);
    // The save must not create an empty database either.
    EXPECT_EQ(files(), std::vector<std::wstring>{});
    EXPECT_EQ(reports(),
              (std::vector<std::wstring>{
                  L"kolvar.dll: WriteNumDB: record 1 cannot be written: no database is open",
                  L"kolvar.dll: cannot save " + dbPath() +
                      L": no database is open; the file is unchanged"}));
}

TEST_F(KolvarTest, WritingARecordThatDoesNotExistIsReported) {
    writeDb(kTwoRecords);
    ASSERT_EQ(load(), 2);
    const double one[] = {1};
    api().WriteNumDB(3, one, 0);
    api().WriteNumDB(0, one, 0);
    // The record exists but there is nothing to write, so this call adds no report.
    api().WriteNumDB(1, one, -1);
    EXPECT_EQ(reports(),
              (std::vector<std::wstring>{L"kolvar.dll: WriteNumDB: record 3 does not exist",
                                         L"kolvar.dll: WriteNumDB: record 0 does not exist"}));
    // Saving and loading again shows what is really in the database, beyond what the reports say.
    api().SaveDB(kDbName);
    ASSERT_EQ(load(), 2) << "no record was added";
    EXPECT_EQ(readNumbers(1, 0)[0], 1.0);
}

TEST_F(KolvarTest, RelativeAndAbsoluteNamesAreBothFound) {
    writeDb(kTwoRecords);
    // A full path is used as it is, without the folder from the environment variable in front of
    // it.
    EXPECT_EQ(api().LoadDB(dbPath().c_str(), nullptr), 2);
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", (folder() + L"\\").c_str());
    EXPECT_EQ(api().LoadDB(kDbName, nullptr), 2) << "a trailing separator is allowed";
    EXPECT_TRUE(reports().empty());
}

} // namespace
} // namespace kolvar_test
