// SaveDB writes what WriteNumDB changed and keeps everything else: other
// records, texts, fields beyond the written ones, fields a record lacks.
#include "kolvar_fixture.h"

#include <map>

namespace kolvar_test {
namespace {

// Record 1 has texts that need escaping, a character beyond the 16-bit
// range, spaces at both ends and a field far above 25; record 3 is empty.
const char kThreeRecords[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- models for the save test -->\n"
    "<DBMos>\n"
    "  <model>\n"
    "    <name>N&lt;1 &amp; \xc3\xa9</name>\n"
    "    <description>  gain \xf0\x9d\x9b\xbd, &quot;quoted&quot;  </description>\n"
    "    <field n=\"0\">1</field><field n=\"1\">1e+23</field>\n"
    "    <field n=\"7\">0.1</field>\n"
    "    <field n=\"40\">1e-300</field>\n"
    "  </model>\n"
    "  <model>\n"
    "    <name>Target</name><description>to be changed</description>\n"
    "    <field n=\"0\">2</field><field n=\"3\">2.5</field>\n"
    "    <field n=\"17\">3.448e-11</field><field n=\"30\">7</field>\n"
    "  </model>\n"
    "  <model/>\n"
    "</DBMos>\n";

const wchar_t kName1[] = L"N<1 & \u00e9";
const wchar_t kDescription1[] = L"  gain \U0001D6FD, \"quoted\"  ";
// load reports the highest field number plus one, so field 40 makes it 41. The number calls take
// the last index instead, which is why kFields - 1 is passed to them.
constexpr std::int32_t kFields = 41; // one more than field 40

// Expands a sparse list into the dense form readNumbers returns, with 0.0 for every field not
// named. Keys must lie in 0 to 40, since operator[] does not check them.
std::vector<double> withFields(std::map<int, double> fields) {
    std::vector<double> v(kFields, 0.0);
    for (auto [n, value] : fields) {
        v[static_cast<std::size_t>(n)] = value;
    }
    return v;
}

// Compares bit patterns because == would accept 0.0 for -0.0, and the sign of zero matters here. A
// failed size check leaves only this helper, before any index could run past the shorter vector.
void expectSameBits(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t n = 0; n < actual.size(); ++n) {
        EXPECT_EQ(bitsOf(actual[n]), bitsOf(expected[n])) << "field " << n;
    }
}

// With "<field " the trailing space keeps other tag names out, and closing tags do not match
// either. After the first test's save the nine hits are fields 0, 1, 7 and 40 of record 1 and
// fields 0, 3, 5, 17 and 30 of record 2.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(KolvarTest, SaveKeepsOtherRecordsTextsAndFields) {
    writeDb(kThreeRecords);
    std::int32_t fields = 0;
    ASSERT_EQ(load(&fields), 3);
    ASSERT_EQ(fields, kFields);

    // As the plugin exports a model: read all fields, change some, write all.
    std::vector<double> target = readNumbers(2, kFields - 1);
    target[3] = 99.5;
    // Record 2 has no field 5, and -0.0 == 0.0, so a plain comparison with zero would lose this
    // value on saving.
    target[5] = -0.0;
    api().WriteNumDB(2, target.data(), kFields - 1);
    api().SaveDB(kDbName);
    api().CloseDB();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(files(), std::vector<std::wstring>{kDbName}) << "a temporary file was left";

    // The database was closed above, so what is read from here on comes from the saved file and
    // not from memory.
    ASSERT_EQ(load(&fields), 3);
    EXPECT_EQ(fields, kFields);
    EXPECT_EQ(readText(1, 1), kName1);
    EXPECT_EQ(readText(1, 2), kDescription1);
    expectSameBits(readNumbers(1, kFields - 1),
                   withFields({{0, 1}, {1, 1e23}, {7, 0.1}, {40, 1e-300}}));
    EXPECT_EQ(readText(2, 1), L"Target");
    EXPECT_EQ(readText(2, 2), L"to be changed");
    expectSameBits(readNumbers(2, kFields - 1),
                   withFields({{0, 2}, {3, 99.5}, {5, -0.0}, {17, 3.448e-11}, {30, 7}}));
    EXPECT_EQ(readText(3, 1), L"");
    EXPECT_EQ(readText(3, 2), L"");
    expectSameBits(readNumbers(3, kFields - 1), withFields({}));

    // The zeros written back over absent fields did not become fields; only
    // the new -0 did.
    EXPECT_EQ(count(readDb(), "<field "), 9u) << readDb();
}

TEST_F(KolvarTest, WritingFewerFieldsKeepsTheHigherOnes) {
    writeDb(kThreeRecords);
    ASSERT_EQ(load(), 3);
    // The last argument below is the last index, so 3 writes these four values. Fields 0 and 3
    // change from 2 and 2.5 to 1 and 4.5, while 17 and 30 lie beyond the written range and must
    // survive.
    const double low[] = {1, 0, 0, 4.5};
    api().WriteNumDB(2, low, 3);
    api().SaveDB(kDbName);
    ASSERT_EQ(load(), 3);
    expectSameBits(readNumbers(2, kFields - 1),
                   withFields({{0, 1}, {3, 4.5}, {17, 3.448e-11}, {30, 7}}));
}

TEST_F(KolvarTest, ChangesWithoutSaveDoNotReachTheFile) {
    writeDb(kThreeRecords);
    ASSERT_EQ(load(), 3);
    // One value, hence last index 0 in the call; a larger index would read past this array.
    const double changed[] = {9};
    api().WriteNumDB(1, changed, 0);
    EXPECT_EQ(readNumbers(1, 0)[0], 9.0) << "the open database holds the change";
    api().CloseDB();
    EXPECT_EQ(readDb(), kThreeRecords);
    ASSERT_EQ(load(), 3);
    EXPECT_EQ(readNumbers(1, 0)[0], 1.0);
}

TEST_F(KolvarTest, SavedFileReadsBackToTheSameFile) {
    writeDb(kThreeRecords);
    ASSERT_EQ(load(), 3);
    api().SaveDB(kDbName);
    // The second save is compared with the first and not with kThreeRecords, so the test asks for
    // a stable result and leaves open whether the first save changes the layout.
    const std::string first = readDb();
    ASSERT_EQ(load(), 3);
    api().SaveDB(kDbName);
    EXPECT_EQ(readDb(), first);
    EXPECT_NE(first.find("<name>N&lt;1 &amp; \xc3\xa9</name>"), std::string::npos) << first;
}

} // namespace
} // namespace kolvar_test
