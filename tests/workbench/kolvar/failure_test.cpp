// Files that cannot be read give 0 records, 26 fields and one clear report;
// saves that cannot be done leave the old file as it was.
#include "kolvar_fixture.h"

namespace kolvar_test {
namespace {

// Field 0 of M1 is 1 and the save tests write 2, so a save that went through by mistake would
// change the bytes.
const char kGoodFile[] = "<DBMos><model><name>M1</name><field n=\"0\">1</field></model>"
                         "<model><name>M2</name></model></DBMos>";

bool startsWith(const std::wstring& text, const std::wstring& start) {
    // A text shorter than the start is no problem: compare takes what there is and finds it
    // unequal.
    return text.compare(0, start.size(), start) == 0;
}

bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

TEST_F(KolvarTest, MissingFileIsReportedAndGivesNoRecords) {
    HostFpu host;
    // The -1 shows that LoadDB itself wrote the 26.
    std::int32_t fields = -1;
    EXPECT_EQ(load(&fields), 0);
    EXPECT_EQ(fields, 26);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], L"kolvar.dll: cannot open " + dbPath() + L": file not found");
    EXPECT_EQ(readText(1, 1), L"");
    // Building the report must leave the floating-point control word as the host set it, on the
    // failing path too.
    EXPECT_EQ(HostFpu::control(), HostFpu::kHostControl);
}

TEST_F(KolvarTest, MissingFolderIsReported) {
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", (folder() + L"\\nowhere").c_str());
    EXPECT_EQ(load(), 0);
    ASSERT_EQ(reports().size(), 1u);
    // The report names the folder as the problem, although the path in it is that of the file.
    EXPECT_EQ(reports()[0], L"kolvar.dll: cannot open " + folder() + L"\\nowhere\\DBMos.xml: " +
                                L"folder not found");
}

TEST_F(KolvarTest, NoReportFunctionStillNoCrash) {
    // From here on the library has nowhere to report to. Both the failed load and the save with
    // nothing open must get by without it.
    api().SetDBReport(nullptr);
    writeDb("<DBMos><model>");
    EXPECT_EQ(load(), 0);
    api().SaveDB(kDbName);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(readDb(), "<DBMos><model>");
}

struct Malformed {
    const char* content;
    const wchar_t* problem; // what the report says after the file's path
};

// Each problem is looked for inside the report, so a row gives the place only where it is to be
// checked. Lines and columns count from 1: four spaces, <name> and TVN take 13 columns, so that
// file ends at column 14. For an element the column is that of its name, not of the bracket:
// <feld> after four spaces is at column 6.
const Malformed kMalformed[] = {
    {"", L"the file is empty"},
    {"<DBMos>\n  <model>\n    <name>TVN",
     L"line 3, column 14: the file ends before </name> closes it"},
    {"<DBMos>\n  <model>\n", L"the file ends before </model> closes it"},
    {"<DBMos>\n<model><name>x</description></model></DBMos>",
     L"an end tag does not match its start tag"},
    {"<DBMos>\n  <model>\n    <feld n=\"1\">2</feld>",
     L"line 3, column 6: unexpected element <feld> inside <model>"},
    {"<DBMos>\n<model><field n=\"3\">1,5</field></model></DBMos>",
     L"line 2, column 9: field 3: \"1,5\" is not a number"},
    {"<DBMos><model><field n=\"3\">1</field><field n=\"3\">2</field></model></DBMos>",
     L"field 3 appears twice in one <model>"},
    {"<DBMos><model><field n=\"4096\">1</field></model></DBMos>",
     L"field number \"4096\" is not a whole number from 0 to 4095"},
    {"<DBMos><model><field n=\"-1\">1</field></model></DBMos>",
     L"field number \"-1\" is not a whole number from 0 to 4095"},
    {"<DBMos><model><field>1</field></model></DBMos>", L"<field> without its number n"},
    {"<DBMos><model><field n=\"2\">1e999</field></model></DBMos>",
     L"field 2: \"1e999\" is not a number"},
    {"<!DOCTYPE DBMos [<!ENTITY big \"xxxxxxxx\">]>\n<DBMos/>",
     L"document type definitions are not allowed"},
    {"<Models/>", L"unexpected element <Models>, expected <DBMos>"},
    {"<DBMos><model>loose text<name/></model></DBMos>", L"unexpected text inside <model>"},
    {"<DBMos><model><name>a<b/></name></model></DBMos>", L"unexpected element <b> inside <name>"},
    {"<DBMos version=\"2\"/>", L"unexpected attribute version on <DBMos>"},
    {"<DBMos><model><name>a</name><name>b</name></model></DBMos>",
     L"<name> appears twice in one <model>"},
    {"not xml at all", L"no <DBMos> element"},
    // Bytes of another encoding would become U+FFFD and be saved so.
    {"<DBMos>\n<model><name>N\xE9</name></model></DBMos>",
     L"line 2, column 15: byte 0xE9 is not UTF-8 (the file must be saved as UTF-8)"},
    {"<DBMos><model><description>\xC0\xAF</description></model></DBMos>",
     L"line 1, column 28: byte 0xC0 is not UTF-8"},
    {"<DBMos><model><name>\xED\xA0\x80</name></model></DBMos>",
     L"line 1, column 21: byte 0xED is not UTF-8"},
};

// GoogleTest finds this through the namespace of Malformed and uses it to show the parameter.
// Without it the structure would be shown as raw bytes, which are only pointers here.
void PrintTo(const Malformed& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.content));
}

class MalformedFileTest : public KolvarTest, public ::testing::WithParamInterface<Malformed> {};

// A good file is loaded first and then replaced by the broken one. This shows that a failed load
// also closes what was open before, instead of leaving the old records readable.
TEST_P(MalformedFileTest, IsReportedWithItsPlaceAndNotOverwritten) {
    const Malformed& c = GetParam();
    writeDb("<DBMos><model><name>Earlier</name></model></DBMos>");
    ASSERT_EQ(load(), 1);
    writeDb(c.content);
    HostFpu host;
    std::int32_t fields = -1;
    EXPECT_EQ(load(&fields), 0);
    EXPECT_EQ(fields, 26);
    // Stops on any other number, because the first report is read next.
    ASSERT_EQ(reports().size(), 1u);
    const std::wstring& text = reports()[0];
    EXPECT_TRUE(startsWith(text, L"kolvar.dll: cannot read " + dbPath() + L": ")) << text;
    EXPECT_TRUE(contains(text, c.problem)) << text;

    // The earlier database is closed: nothing to read, nothing to save.
    EXPECT_EQ(readText(1, 1), L"");
    // Fields 0 to 25 make 26 zeros.
    EXPECT_EQ(readNumbers(1, 25), std::vector<double>(26, 0.0));
    api().SaveDB(kDbName);
    // With nothing open the save has no records to write, so the broken file keeps its content and
    // can still be repaired by hand.
    EXPECT_EQ(readDb(), c.content);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1], L"kolvar.dll: cannot save " + dbPath() +
                                L": no database is open; the file is unchanged");
    EXPECT_EQ(HostFpu::control(), HostFpu::kHostControl);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedFileTest, ::testing::ValuesIn(kMalformed));

// A save that cannot replace the file: the old file stays byte for byte,
// no temporary file is left, and the report names the file.
class FailedSaveTest : public KolvarTest {
  protected:
    // Needs a loaded database and no report so far: it expects exactly one, from the save. The
    // write before it changes only the records in memory.
    void expectFailedSaveKeepsFile() {
        const double changed[] = {2};
        api().WriteNumDB(1, changed, 0);
        api().SaveDB(kDbName);
        // A failure here leaves only this function; the calling test goes on with its own checks.
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_TRUE(startsWith(reports()[0], L"kolvar.dll: cannot save " + dbPath() + L": "))
            << reports()[0];
        EXPECT_TRUE(contains(reports()[0], L"the file is unchanged")) << reports()[0];
    }
};

TEST_F(FailedSaveTest, FileHeldOpenByAnotherProgram) {
    writeDb(kGoodFile);
    ASSERT_EQ(load(), 2);
    // The share mode 0 keeps others from opening the file for reading, writing or deleting while
    // the handle is open. It has to be closed before the test reads the file back.
    HANDLE held = ::CreateFileW(dbPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    expectFailedSaveKeepsFile();
    ::CloseHandle(held);
    EXPECT_EQ(readDb(), kGoodFile);
    // The database is the only file in the folder, so no temporary file stayed behind.
    EXPECT_EQ(files(), std::vector<std::wstring>{kDbName});
}

TEST_F(FailedSaveTest, ReadOnlyFile) {
    writeDb(kGoodFile);
    ASSERT_EQ(load(), 2);
    ASSERT_TRUE(::SetFileAttributesW(dbPath().c_str(), FILE_ATTRIBUTE_READONLY));
    expectFailedSaveKeepsFile();
    EXPECT_EQ(reports()[0], L"kolvar.dll: cannot save " + dbPath() +
                                L": the file is read-only; the file is unchanged");
    EXPECT_EQ(readDb(), kGoodFile);
    EXPECT_EQ(files(), std::vector<std::wstring>{kDbName});
}

// The name is resolved again at each save: the folder variable changes after the load, and the
// save goes to the new place, not to the file that was loaded.
TEST_F(FailedSaveTest, FolderGoneSinceLoad) {
    writeDb(kGoodFile);
    ASSERT_EQ(load(), 2);
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", (folder() + L"\\gone").c_str());
    const double changed[] = {2};
    api().WriteNumDB(1, changed, 0);
    api().SaveDB(kDbName);
    ASSERT_EQ(reports().size(), 1u);
    // The new content is first written to a temporary file in the target's folder, so a missing
    // folder already shows at that step.
    EXPECT_EQ(reports()[0], L"kolvar.dll: cannot save " + folder() + L"\\gone\\DBMos.xml: " +
                                L"cannot create a temporary file beside it: folder not found; " +
                                L"the file is unchanged");
    // The listing is of the original folder, where the loaded file still stands alone.
    EXPECT_EQ(files(), std::vector<std::wstring>{kDbName});
}

TEST_F(KolvarTest, SaveAfterFailedSaveSucceedsOnceTheFileIsFree) {
    writeDb(kGoodFile);
    ASSERT_EQ(load(), 2);
    const double changed[] = {2};
    api().WriteNumDB(1, changed, 0);
    HANDLE held = ::CreateFileW(dbPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Fails because the file is held, but must keep the changed record in memory for the next try.
    api().SaveDB(kDbName);
    ::CloseHandle(held);
    api().SaveDB(kDbName);
    // The one report is from the first save; the second adds none.
    EXPECT_EQ(reports().size(), 1u);
    ASSERT_EQ(load(), 2);
    // The 2 was written before the failed save and never again, so it can only have come through
    // the second save.
    EXPECT_EQ(readNumbers(1, 0)[0], 2.0);
}

} // namespace
} // namespace kolvar_test
