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

// A file put in the database's place (a backup restored with its times) is
// another file, even with the same size and the same last write.
TEST_F(KolvarTest, ReadsAFilePutInItsPlaceWithTheSameTimes) {
    writeDb("<DBMos><model><name>First</name></model></DBMos>");
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readText(1, 1), L"First");
    api().CloseDB();
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(dbPath().c_str(), GetFileExInfoStandard, &before));
    Sleep(20);
    writeFile(L"backup.xml", "<DBMos><model><name>Other</name></model></DBMos>");
    HANDLE backup = CreateFileW(pathOf(L"backup.xml").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(backup, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(backup, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(backup);
    ASSERT_TRUE(
        MoveFileExW(pathOf(L"backup.xml").c_str(), dbPath().c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(readText(1, 1), L"Other");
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
