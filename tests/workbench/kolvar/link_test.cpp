// A save leaves the file itself in place: run by link_and_mode.py, which
// makes DBMos.xml a symbolic link to a shared file of mode 600 in the folder
// it names in KOLVAR_LINK_FOLDER, and then checks the link and the mode.
#include "kolvar_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kolvar_test {
namespace {

TEST_F(KolvarTest, SavesThroughALinkInTheFolderItIsGiven) {
    wchar_t folder[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"KOLVAR_LINK_FOLDER", folder, MAX_PATH) == 0) {
        GTEST_SKIP() << "run by link_and_mode.py";
    }
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder);
    ASSERT_EQ(load(), 1);
    const double changed[] = {0, 0, 0, 42};
    api().WriteNumDB(1, changed, 3);
    api().SaveDB(kDbName);
    api().CloseDB();
    EXPECT_TRUE(reports().empty())
        << (reports().empty() ? "" : std::string(reports()[0].begin(), reports()[0].end()));
}

} // namespace
} // namespace kolvar_test
