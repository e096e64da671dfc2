// The database that ships beside the programs: complete records that cover
// every kind of transistor, in the form SaveDB itself writes.
#include "kolvar_fixture.h"

#include <cmath>
#include <set>
#include <utility>

namespace kolvar_test {
namespace {

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    return full.substr(0, full.find_last_of(L"\\/"));
}

// The folder of the bundled database as the test run gives it (its own copy,
// so that a user's edits to the host's database cannot change the result),
// taken before any fixture points the variable elsewhere; else the
// program's folder.
std::wstring bundledFolderAtStart() {
    wchar_t value[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"TARVEX_DB_DIR", value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value, n) : programFolder();
}
const std::wstring kBundledFolder = bundledFolderAtStart();

bool contains(const std::wstring& text, const wchar_t* part) {
    return text.find(part) != std::wstring::npos;
}

class BundledDbTest : public KolvarTest {
  protected:
    void SetUp() override {
        KolvarTest::SetUp();
        // Read in place.
        ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", kBundledFolder.c_str());
    }
};

TEST_F(BundledDbTest, HasCompleteRecordsOfEveryKind) {
    std::int32_t fields = 0;
    const std::int32_t records = load(&fields);
    ASSERT_GE(records, 8) << "reports: " << (reports().empty() ? "" : utf8(reports()[0]));
    EXPECT_EQ(fields, 26);
    std::set<std::pair<int, bool>> channelAndBulkPin;
    std::set<std::pair<int, bool>> channelAndEnhancement;
    for (std::int32_t r = 1; r <= records; ++r) {
        const std::vector<double> v = readNumbers(r, fields - 1);
        const std::wstring name = readText(r, 1);
        const std::wstring description = readText(r, 2);
        EXPECT_FALSE(name.empty()) << "record " << r;
        for (int n : {4, 5, 10, 11, 17, 22, 23}) {
            EXPECT_NE(v[n], 0.0) << utf8(name) << ", field " << n;
        }
        ASSERT_TRUE(v[0] == 1 || v[0] == 2) << utf8(name);
        const int channel = static_cast<int>(v[0]);
        const bool ownBulk = v[24] == 0;
        const bool enhancement = contains(description, L"enhancement");
        EXPECT_NE(enhancement, contains(description, L"depletion")) << utf8(description);
        EXPECT_EQ(contains(description, channel == 1 ? L"N-channel" : L"P-channel"), true)
            << utf8(description);
        EXPECT_EQ(contains(description, L"bulk tied to source"), !ownBulk) << utf8(description);
        channelAndBulkPin.insert({channel, ownBulk});
        channelAndEnhancement.insert({channel, enhancement});
        if (r == 1) {
            EXPECT_EQ(channel, 1) << "the first model is traced by default";
            EXPECT_TRUE(ownBulk);
            EXPECT_TRUE(enhancement);
        }
    }
    EXPECT_EQ(channelAndBulkPin.size(), 4u);
    EXPECT_EQ(channelAndEnhancement.size(), 4u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(BundledDbTest, SavingItUnchangedGivesTheSameBytes) {
    const std::wstring bundled = kBundledFolder + L"\\" + kDbName;
    ASSERT_TRUE(::CopyFileW(bundled.c_str(), dbPath().c_str(), TRUE));
    const std::string original = readDb();
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder().c_str());
    ASSERT_GE(load(), 8);
    api().SaveDB(kDbName);
    EXPECT_EQ(readDb(), original);
}

} // namespace
} // namespace kolvar_test
