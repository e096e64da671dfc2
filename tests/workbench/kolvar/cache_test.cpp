// LoadDB keeps the parsed file while it is unchanged on disk, so that the
// plugin's many openings cost little; a change on disk is read again, and a
// write that was not saved never reaches the next LoadDB.
#include "kolvar_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kolvar_test {
namespace {

TEST_F(KolvarTest, ReadsTheFileAgainOnceItChanged) {
    writeDb("<DBMos><model><name>First</name><field n=\"3\">1</field></model></DBMos>");
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readText(1, 1), L"First");
    api().CloseDB();
    // Same size, another name: the file's identity (its last write) differs.
    Sleep(20);
    writeDb("<DBMos><model><name>Other</name><field n=\"3\">2</field></model></DBMos>");
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readText(1, 1), L"Other");
    EXPECT_EQ(readNumbers(1, 3)[3], 2);
    api().CloseDB();
    writeDb("<DBMos><model><name>A</name></model><model><name>B</name></model></DBMos>");
    EXPECT_EQ(load(), 2);
    api().CloseDB();
    EXPECT_TRUE(reports().empty());
}

TEST_F(KolvarTest, AnUnsavedWriteLeavesTheKeptFileAsItIsOnDisk) {
    writeDb("<DBMos><model><name>M</name><field n=\"3\">1</field></model></DBMos>");
    ASSERT_EQ(load(), 1);
    const double changed[] = {0, 0, 0, 7};
    api().WriteNumDB(1, changed, 3);
    EXPECT_EQ(readNumbers(1, 3)[3], 7);
    api().CloseDB();
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readNumbers(1, 3)[3], 1);
    // Saved, it is what the next LoadDB gives.
    api().WriteNumDB(1, changed, 3);
    api().SaveDB(kDbName);
    api().CloseDB();
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readNumbers(1, 3)[3], 7);
    api().CloseDB();
    EXPECT_TRUE(reports().empty());
}

} // namespace
} // namespace kolvar_test
