// The model picker's database sequences, the code linked directly against
// the stand-in database (records set up by the test, every call logged, and
// variants lacking one operation each): the listing, the selection, import
// and export through Valider, Quitter, the failure texts of a missing
// operation, and the help request.
#include "editor/model_picker.h"
#include "editor/par_mos.h"
#include "fpu_guard.h"
#include "host/help_request.h"
#include "host/plugin_state.h"
#include "support/fake_db_client.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace editor_test {
namespace {

using namespace testing_support;
using tarvex::TFenPMosU3;

// Fields 0..25 of a record, every one distinct, channel (field 0) as given.
std::vector<double> recordFields(double channel, double scale) {
    std::vector<double> f(26);
    for (int k = 0; k < 26; ++k) {
        // The 0.25 is exact in binary, so results can be compared without a tolerance. The scale
        // tells the records apart: field 1 is 2.25, 20.25 and 200.25 in the three standard ones.
        f[k] = scale * (k + 1) + 0.25;
    }
    f[0] = channel;
    return f;
}

class Picker : public ::testing::Test {
  protected:
    void SetUp() override { useDatabase(L"fakedb.dll"); }
    // The picker goes first, while the handles it may use still exist; then the global pointers
    // are cleared before the members behind them are destroyed.
    void TearDown() override {
        picker.reset();
        tarvex::PluginState& s = tarvex::state();
        s.hostWnd = nullptr;
        s.module = nullptr;
        s.dbLib = nullptr;
        s.hostDlls = nullptr;
    }
    // Also called in the middle of a test to swap the database. It resets the value set and the
    // companion flags, so a test must set ModeExport, ChoixAnnule and the like after this call.
    void useDatabase(const wchar_t* file) {
        picker.reset();
        db = std::make_unique<FakeDb>(file);
        db->addRecord(L"TVN10", recordFields(1, 1.0), L"N-channel enhancement");
        db->addRecord(L"TVP10", recordFields(2.4, 10.0), L"P-channel enhancement");
        db->addRecord(L"TVN10D", recordFields(0.6, 100.0), L"N-channel depletion");
        tarvex::PluginState& s = tarvex::state();
        s.hostWnd = host.handle();
        s.module = strings.module();
        s.langCode = 9;
        s.dbLib = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(db->handle()));
        s.hostDlls = table.ref();
        tarvex::ParMos() = {};
        tarvex::editorCompanions() = {};
        host.clear();
    }
    // The picker as shown: FormShow has run.
    HWND open() {
        picker = std::make_unique<TFenPMosU3>(nullptr);
        EXPECT_TRUE(picker->open());
        return picker->handle();
    }
    HWND grid() const { return GetDlgItem(picker->handle(), TFenPMosU3::DBGrid2); }
    // SendMessage returns only after the button's handler has run, so a test can check the results
    // at once.
    void click(int id) const { SendMessageW(GetDlgItem(picker->handle(), id), BM_CLICK, 0, 0); }
    // The row counts from the top of the visible part, not of the list. The point lies in the
    // middle of a 25-pixel row: row 2 gives y = 62.
    void clickCell(int row, int column) const {
        LPARAM at = MAKELPARAM(column == 0 ? 30 : 90, row * 25 + 12);
        SendMessageW(grid(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(grid(), WM_LBUTTONUP, 0, at);
    }
    std::wstring cell(int row, int column) const {
        wchar_t text[256] = {};
        SendMessageW(grid(), tarvex::StringGrid::kGetCellText, MAKEWPARAM(column, row),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }

    FpuGuard fpu;
    HostWindow host;
    Library strings{L"Tarvex.dll"};
    // The plugin's entry is at index 2, since index 0 is never compared, and in capitals, so
    // finding it requires a lookup that ignores case.
    LibraryTable table{{L"kolvar.dll", 1, 0}, {L"zerbin.dll", 2, 0}, {L"TARVEX.dll", 3, 7}};
    std::unique_ptr<FakeDb> db;
    std::unique_ptr<TFenPMosU3> picker;
};

TEST_F(Picker, ListsEveryModelAndStartsAtRecordOne) {
    // A stale number from an earlier choice; opening must replace it with 1.
    tarvex::editorCompanions().NumEnreg = 7;
    HWND window = open();
    EXPECT_EQ(SendMessageW(grid(), tarvex::StringGrid::kGetRowCount, 0, 0), 3);
    EXPECT_EQ(cell(0, 0), L"TVN10");
    EXPECT_EQ(cell(0, 1), L"N-channel enhancement");
    EXPECT_EQ(cell(2, 0), L"TVN10D");
    EXPECT_EQ(cell(2, 1), L"N-channel depletion");
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 1);
    // Each record costs two reads, column 1 for the name and column 2 for the description, and the
    // database is closed again before the user chooses.
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadPCharDB 1 1;ReadPCharDB 1 2;ReadPCharDB 2 1;"
                         L"ReadPCharDB 2 2;ReadPCharDB 3 1;ReadPCharDB 3 2;CloseDB;");
    wchar_t caption[16] = {};
    GetWindowTextW(window, caption, 16);
    EXPECT_STREQ(caption, L"MOS");
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 219);
    EXPECT_EQ(r.bottom - r.top, 366);
}

TEST_F(Picker, ValiderWithoutAChoiceImportsRecordOne) {
    tarvex::editorCompanions().ChoixAnnule = true;
    open();
    // Drops the calls logged by opening, and the records too, so record 1 is added again.
    db->reset();
    db->addRecord(L"TVN10", recordFields(1, 1.0));
    click(TFenPMosU3::Valider);
    EXPECT_TRUE(picker->closed());
    const tarvex::EditorValueSet& p = tarvex::ParMos();
    // Current values from fields 6, 4, 5, 3, 22, 1, 17, 19, 2, 21, 20 (k + 1.25).
    EXPECT_EQ(p.EpsR, 7.25L);
    EXPECT_EQ(p.d.current, 5.25L);
    EXPECT_EQ(p.L.current, 6.25L);
    EXPECT_EQ(p.l.current, 4.25L);
    EXPECT_EQ(p.Ni.current, 23.25L);
    EXPECT_EQ(p.Na.current, 2.25L);
    EXPECT_EQ(p.Eox.current, 18.25L);
    EXPECT_EQ(p.Wm.current, 20.25L);
    EXPECT_EQ(p.Wi.current, 3.25L);
    EXPECT_EQ(p.Nox.current, 22.25L);
    EXPECT_EQ(p.Xs.current, 21.25L);
    EXPECT_EQ(p.d.base, 0.0L) << "base values are the editor's";
    EXPECT_EQ(p.TypeCanal, 1);
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, L"TVN10");
    EXPECT_FALSE(tarvex::editorCompanions().ChoixAnnule);
    // Valider loads the database anew and reads just the name and the numbers of record 1; the
    // description is not needed.
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadPCharDB 1 1;ReadNumDB 1 25;CloseDB;");
    EXPECT_EQ(db->openCount(), 0);
}

TEST_F(Picker, AnyCellOfARowSelectsItsRecord) {
    open();
    clickCell(2, 1);
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 3);
    clickCell(1, 0);
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 2);
    SendMessageW(grid(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 3);
    SendMessageW(grid(), WM_KEYDOWN, VK_RIGHT, 0);
    // The low word is the column, the high word the row: moving right changes the column to 1
    // while row 2, and so record 3, stays chosen.
    EXPECT_EQ(SendMessageW(grid(), tarvex::StringGrid::kGetSelection, 0, 0), MAKELRESULT(1, 2));
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 3);
    SendMessageW(grid(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 1);
    click(TFenPMosU3::Valider);
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, L"TVN10");
}

TEST_F(Picker, ALongListScrollsToTheChosenRow) {
    db->reset();
    for (int r = 1; r <= 30; ++r) {
        db->addRecord(L"M" + std::to_wstring(r), recordFields(1, r));
    }
    open();
    EXPECT_EQ(SendMessageW(grid(), tarvex::StringGrid::kGetRowCount, 0, 0), 30);
    EXPECT_EQ(GetScrollPos(grid(), SB_VERT), 0);
    SendMessageW(grid(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 30);
    // The last row in view at the bottom: 289 pixels hold eleven rows of 25.
    EXPECT_EQ(GetScrollPos(grid(), SB_VERT), 30 - 11);
    // A page up leaves the view with the chosen row at its top.
    SendMessageW(grid(), WM_KEYDOWN, VK_PRIOR, 0);
    // The chosen row index drops by a page of eleven, from 29 to 18, which is record 19 as records
    // count from 1.
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 30 - 11);
    EXPECT_EQ(GetScrollPos(grid(), SB_VERT), 30 - 11 - 1);
    // A click picks the row under the pointer in the scrolled list.
    clickCell(1, 0);
    // Row 1 below a top row of 18 is row 19, so record 20.
    EXPECT_EQ(tarvex::editorCompanions().NumEnreg, 20);
    click(TFenPMosU3::Valider);
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, L"M20");
}

TEST_F(Picker, ExportWritesTheCurrentValuesIntoTheMappedFieldsOnly) {
    tarvex::EditorValueSet& p = tarvex::ParMos();
    p.EpsR = 11.7L;
    // The second number of each pair is the base value; 9.0 must not turn up in any field of the
    // database.
    p.d = {2e-8L, 9.0L};
    p.L = {1e-5L, 9.0L};
    p.l = {1e-4L, 9.0L};
    p.Ni = {1.45e16L, 9.0L};
    p.Na = {1.6e23L, 9.0L};
    p.Eox = {3.448e-11L, 9.0L};
    p.Wm = {6.48L, 9.0L};
    p.Wi = {1.792L, 9.0L};
    p.Nox = {1e15L, 9.0L};
    p.Xs = {6.48L, 9.0L};
    // A current value that a double cannot hold goes in rounded to nearest.
    p.Xs.current = 1.0L + 0x1.8p-53L;
    // The target record has channel 2.4, so this 1 must be replaced by the rounded 2 and must not
    // be exported.
    p.TypeCanal = 1;
    tarvex::editorCompanions().ModeExport = true;
    open();
    clickCell(1, 0);
    click(TFenPMosU3::Valider);
    EXPECT_TRUE(picker->closed());

    // Starts from the record as it was, so the 15 fields outside the mapping, among them the
    // unrounded channel 2.4, are checked to be unchanged.
    std::vector<double> expected = recordFields(2.4, 10.0);
    // Field 20 shows the rounding: 1 + 1.5 * 2^-53 lies between the doubles 1 and 1 + 2^-52, past
    // the halfway point 1 + 2^-53, so it goes up; cutting off would give 1.
    const std::pair<int, double> written[] = {
        {6, 11.7},       {4, 2e-8},  {5, 1e-5},  {3, 1e-4},  {22, 1.45e16},      {1, 1.6e23},
        {17, 3.448e-11}, {19, 6.48}, {2, 1.792}, {21, 1e15}, {20, 1.0 + 0x1p-52}};
    for (auto [field, value] : written) {
        expected[field] = value;
    }
    for (int k = 0; k < 26; ++k) {
        EXPECT_EQ(db->value(2, k), expected[k]) << "field " << k;
    }
    // The target's channel and name become the editor's.
    EXPECT_EQ(p.TypeCanal, 2);
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, L"TVP10");
    EXPECT_EQ(db->value(1, 1), recordFields(1, 1.0)[1]) << "other records untouched";
    // The numbers are read before they are written because the write covers the whole record;
    // without the read the unmapped fields would be lost.
    EXPECT_NE(db->log().find(L"ReadNumDB 2 25;WriteNumDB 2 25;SaveDB DBMos.xml;CloseDB;"),
              std::wstring::npos)
        << std::string(db->log().begin(), db->log().end());
}

TEST_F(Picker, QuitterCancels) {
    open();
    // The click already sets the record number, yet Quitter must not import anything from it.
    clickCell(2, 0);
    click(TFenPMosU3::Quitter);
    EXPECT_TRUE(picker->closed());
    EXPECT_TRUE(tarvex::editorCompanions().ChoixAnnule);
    EXPECT_EQ(tarvex::ParMos().Na.current, 0.0L);
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, L"");
}

TEST_F(Picker, TextsAreCutAt255Characters) {
    db->reset();
    db->setTextChars(300);
    db->addRecord(std::wstring(300, L'n'), recordFields(1, 1.0), std::wstring(300, L'd'));
    open();
    EXPECT_EQ(cell(0, 0), std::wstring(255, L'n'));
    EXPECT_EQ(cell(0, 1), std::wstring(255, L'd'));
    click(TFenPMosU3::Valider);
    // Valider reads the name again, independent of the grid, so the limit has to hold there as
    // well.
    EXPECT_EQ(tarvex::editorCompanions().NomCompo, std::wstring(255, L'n'));
}

// A missing operation: the text, the handler stopped there, the window
// open and ChoixAnnule as it was.
struct MissingCase {
    const wchar_t* library;
    // False when opening already needs the operation, true when it is first needed by Valider.
    bool inValider;
    // WriteNumDB and SaveDB are called in export alone, so their rows set this.
    bool exporting;
    const wchar_t* text;
};

class PickerMissing : public Picker, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PickerMissing, ReportsAndStops) {
    const MissingCase& c = GetParam();
    useDatabase(c.library);
    tarvex::editorCompanions().ModeExport = c.exporting;
    tarvex::editorCompanions().ChoixAnnule = true;
    open();
    if (c.inValider) {
        host.clear();
        click(TFenPMosU3::Valider);
    }
    // Exactly one text is expected, so a handler that went on to a second report would fail here.
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{c.text});
    EXPECT_TRUE(host.buffersBalanced());
    EXPECT_FALSE(picker->closed());
    EXPECT_TRUE(tarvex::editorCompanions().ChoixAnnule);
    // Quitter after the failure reports the choice as cancelled.
    click(TFenPMosU3::Quitter);
    EXPECT_TRUE(picker->closed());
    EXPECT_TRUE(tarvex::editorCompanions().ChoixAnnule);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PickerMissing,
    ::testing::Values(MissingCase{L"fakedb_noLoadDB.dll", false, false,
                                  L"0101;Tarvex.dll; LoadDB=nil, error = 75"},
                      MissingCase{L"fakedb_noReadPCharDB.dll", false, false,
                                  L"0101;Tarvex.dll; ReadPCharDB=nil, error = 76"},
                      MissingCase{L"fakedb_noCloseDB.dll", false, false,
                                  L"0101;Tarvex.dll; CloseDB=nil, error = 77"},
                      MissingCase{L"fakedb_noReadNumDB.dll", true, false,
                                  L"0101;Tarvex.dll; ReadNumDB=nil, error = 71"},
                      MissingCase{L"fakedb_noWriteNumDB.dll", true, true,
                                  L"0101;Tarvex.dll; WriteNumDB=nil, error = 73"},
                      MissingCase{L"fakedb_noSaveDB.dll", true, true,
                                  L"0101;Tarvex.dll; SaveDB=nil, error = 74"}));

// Valider's own numbers for the operations Show also uses: the library
// swapped for one that lacks the operation between Show and Valider.
TEST_F(Picker, ValiderNumbersItsOwnReports) {
    // Opening reports the same three operations as 75, 76 and 77, so the number tells which of the
    // two steps failed.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"fakedb_noLoadDB.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 69"},
        {L"fakedb_noReadPCharDB.dll", L"0101;Tarvex.dll; ReadPCharDB=nil, error = 70"},
        {L"fakedb_noCloseDB.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 72"},
    };
    for (const auto& [library, text] : cases) {
        useDatabase(L"fakedb.dll");
        open();
        // The picker was opened with the full library, so it has to look up the operations through
        // the state at the click and not keep those found at opening.
        FakeDb lacking(library);
        tarvex::state().dbLib =
            reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(lacking.handle()));
        host.clear();
        // The parameterized test starts from true; together they show that a failure leaves either
        // value alone.
        tarvex::editorCompanions().ChoixAnnule = false;
        click(TFenPMosU3::Valider);
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{text});
        EXPECT_FALSE(picker->closed());
        EXPECT_FALSE(tarvex::editorCompanions().ChoixAnnule);
        // The variant library object is destroyed at the end of this pass, so the picker has to go
        // before it.
        picker.reset();
    }
}

TEST_F(Picker, HelpGoesToTheHostWithTheOwnEntry) {
    HWND window = open();
    SendMessageW(window, WM_HELP, 0, 0);
    ASSERT_FALSE(host.messages().empty());
    const HostMessage& m = host.messages().back();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 10));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.lParam, 2);
}

TEST_F(Picker, HelpWithoutAnOwnEntryIsReportedNotSent) {
    // Entry 0 is never compared; nothing after it is the plugin.
    LibraryTable others{{L"tarvex.dll", 3, 7}, {L"kolvar.dll", 1, 0}};
    tarvex::state().hostDlls = others.ref();
    EXPECT_EQ(tarvex::ownLibraryIndex(), -1);
    tarvex::requestHostHelp(tarvex::help::kModelPicker);
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{
                                L"0101;Tarvex.dll; help: tarvex.dll not in the library table, "
                                L"error = 120"});
    for (const HostMessage& m : host.messages()) {
        EXPECT_NE(m.message, static_cast<UINT>(WM_USER + 10));
    }
    // Besides checking that a null table also gives -1, this drops the pointer before the local
    // table goes out of scope.
    tarvex::state().hostDlls = nullptr;
    EXPECT_EQ(tarvex::ownLibraryIndex(), -1);
}

} // namespace
} // namespace editor_test
