// The parameter editor and the model picker opened from the tool menu and
// driven as a user would: the file dialog, the picker's grid, the sliders
// (keys), the buttons, F1. Values are read from the controls; colours from
// the screen. Expected numbers are from gui_reference_values.py; the read-outs
// are those numbers in the math library's notation.
#include "editor_fixture.h"
#include "export_signatures.h"
#include "gui_script.h"
#include "screen_capture.h"

#include <commctrl.h>

#include <cstring>

namespace editor_test {
namespace {

// Control identifiers of the two windows.
namespace ed {
// Sliders and value texts are numbered by row: row 7 (Na) has slider 218 and value text 228. The
// component name follows directly at 231.
constexpr int FirstSlider = 211, FirstValue = 221, Composant = 231;
// Each derived quantity has three controls: a caption (L...), a level bar (P...) and a read-out
// (V...). Caption and read-out change colour together.
constexpr int LUt = 232, LVt0 = 233, LGo = 234, PUt = 235, PVt0 = 236, PGo = 237;
constexpr int VUt = 238, VVt0 = 239, VGo = 240;
constexpr int Import = 241, Donnee = 242, Tester = 243, Exporter = 244, Reinit = 245, Quitter = 246;
// Rows of the window: d, L, l, Eox, Ni, Wi, Wm, Na, Nox, Xs.
constexpr int RowD = 0, RowNi = 4, RowNa = 7;
} // namespace ed
namespace pk {
constexpr int DBGrid2 = 301, Valider = 302, Quitter = 303;
// Private messages of the picker's grid; the numbers have to match those the grid answers to.
// GetCellText expects the column in the low word of wParam and the row in the high word.
constexpr UINT GetRowCount = WM_USER + 1, GetCellText = WM_USER + 2, GetSelection = WM_USER + 3;
} // namespace pk

// Red stands behind a quantity that could not be computed, white behind a valid one; yellow is the
// background of the component name.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// TVN10, record 1 of the bundled database.
constexpr long double kUt = 0.4049289619185232450352L;
constexpr long double kVt0 = 1.106799597110608006085L;
constexpr long double kGo = 0.002540329259364753830707L;
// Its Na slider at 80.
constexpr long double kUtNa80 = 0.4170153108711651298067L;
// Go has no value of its own for this step, since it does not depend on Na.
constexpr long double kVt0Na80 = 1.400368476157277936081L;
// Then its d slider at 30.
constexpr long double kVt0D30 = 0.9498333343912988608143L;
// At 30 the slider makes d 30 / 50 = 0.6 of its base, and Go grows by the inverse: 0.00254033 /
// 0.6 = 0.00423388.
constexpr long double kGoD30 = 0.004233882098941256384512L;

// TVN10D, record 4, a depletion model, with its d slider at 30.
constexpr long double kVt0DepletionD30 = -0.4959013121692386032271L;

// Indexed by window row, so the order is that of the rows: entry 3 is Eox and entry 7 is Na.
// Sorting it like EditorParam would break the comparisons.
const wchar_t* const kTvn10Values[10] = {L"2.00e-08", L"1.00e-05", L"1.00e-04", L"3.45e-11",
                                         L"1.45e+16", L"1.79e+00", L"6.48e+00", L"1.00e+23",
                                         L"1.00e+15", L"6.48e+00"};

// Helpers for reading and driving the two windows. Those that only talk to window handles are
// static; notation needs the fixture's math library and helpRequests its host window.
class Editor : public ToolMenuSession {
  protected:
    // Formats an expected number with the same library function the plugin finds in its table, so
    // the tests fix the values and leave the notation to the library.
    std::wstring notation(long double x) {
        // Zero-filled, so the text is terminated at its end even if nothing is written.
        std::vector<wchar_t> buffer(5000, L'\0');
        zerbin.get<FloatToStrQorvFn>("FloatToStrQorv")(x, buffer.data(), 5000);
        return buffer.data();
    }
    static int barPosition(HWND editor, int id) {
        return static_cast<int>(SendMessageW(GetDlgItem(editor, id), PBM_GETPOS, 0, 0));
    }
    static int sliderPosition(HWND editor, int row) {
        return static_cast<int>(
            SendMessageW(GetDlgItem(editor, ed::FirstSlider + row), TBM_GETPOS, 0, 0));
    }
    static std::wstring value(HWND editor, int row) {
        return GuiScript::itemText(editor, ed::FirstValue + row);
    }
    static std::wstring cell(HWND picker, int row, int column) {
        wchar_t text[256] = {};
        // Windows does not translate a pointer in a private message between processes. This works
        // because the plugin's windows live in the test's own process.
        SendMessageW(GetDlgItem(picker, pk::DBGrid2), pk::GetCellText, MAKEWPARAM(column, row),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }
    // A click in the middle of a cell of the picker's grid.
    static void clickCell(HWND picker, int row, int column) {
        HWND grid = GetDlgItem(picker, pk::DBGrid2);
        // Rows are 25 pixels high and start at the top of the grid, so row 3 is hit at 3 * 25 + 12
        // = 87. The x positions 30 and 90 lie in the first and second column.
        LPARAM at = MAKELPARAM(column == 0 ? 30 : 90, row * 25 + 12);
        // The grid gets the button press and the release, as in a real click; the coordinates are
        // relative to the grid.
        SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(grid, WM_LBUTTONUP, 0, at);
    }
    // Import or Export up to the open picker: the button, then the file
    // dialog confirmed with the file it proposes.
    static HWND openPicker(GuiScript& script, HWND editor, int button) {
        // The button's handler stays inside the file dialog until that closes. A click that waited
        // for the handler would block the script before it could answer the dialog.
        GuiScript::clickLater(editor, button);
        HWND dialog = script.waitForWindow(L"#32770");
        // A missing window is passed on as null, which callers have to check before they use the
        // handle.
        if (dialog == nullptr) {
            return nullptr;
        }
        GuiScript::acceptFileDialog(dialog);
        return script.waitForWindow(L"TFenPMosU3");
    }
    // A model imported: its row chosen in the picker and confirmed.
    static bool importModel(GuiScript& script, HWND editor, int row) {
        HWND picker = openPicker(script, editor, ed::Import);
        if (picker == nullptr) {
            return false;
        }
        clickCell(picker, row, 0);
        GuiScript::click(picker, pk::Valider);
        // The picker closes before the editor has taken over the model, so the closed window alone
        // is too early a sign. The Tester button becoming enabled marks the end of a first import,
        // as it is disabled until then.
        return script.waitUntilClosed(picker) &&
               script.waitFor([&] { return GuiScript::enabled(editor, ed::Tester); });
    }
    // The help requests the host received, as (context, library index) pairs.
    std::vector<std::pair<WPARAM, LPARAM>> helpRequests() const {
        // Keeps the order of arrival, so a comparison with an expected list checks the sequence of
        // the requests as well.
        std::vector<std::pair<WPARAM, LPARAM>> list;
        for (const HostMessage& m : host.messages()) {
            if (m.message == WM_USER + 10) {
                list.emplace_back(m.wParam, m.lParam);
            }
        }
        return list;
    }
};

TEST_F(Editor, OpensWithEverythingZeroAndRed) {
    // doClick does not return while the editor is open. GuiScript::run therefore takes two
    // functions: the call that opens the window and the script that drives it meanwhile, which has
    // to close the editor at its end.
    GuiScript::run(
        [&] { doClick(); },
        [&](GuiScript& script) {
            HWND editor = script.waitForWindow(L"TFenPMosU2");
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(GuiScript::text(editor), L"P channel MOSFET Enhancement");
            RECT client, frame;
            GetClientRect(editor, &client);
            // The size is that of the client area, without border and title bar, while the
            // position is that of the whole frame on the screen.
            EXPECT_EQ(client.right, 520);
            EXPECT_EQ(client.bottom, 360);
            GetWindowRect(editor, &frame);
            EXPECT_EQ(frame.left, 198);
            EXPECT_EQ(frame.top, 107);
            for (int row = 0; row < 10; ++row) {
                EXPECT_EQ(value(editor, row), L"0.00e+00") << "row " << row;
                // The sliders open centred although every value is 0: position 50 of a base of 0
                // is still 0.
                EXPECT_EQ(sliderPosition(editor, row), 50);
            }
            for (int id : {ed::VUt, ed::VVt0, ed::VGo}) {
                EXPECT_EQ(GuiScript::itemText(editor, id), L"0");
            }
            for (int id : {ed::PUt, ed::PVt0, ed::PGo}) {
                EXPECT_EQ(barPosition(editor, id), 0);
            }
            for (int id : {ed::LUt, ed::LVt0, ed::LGo, ed::VUt, ed::VVt0, ed::VGo}) {
                // Captions and read-outs are both checked, because each is coloured as a control
                // of its own.
                EXPECT_EQ(settledBackgroundOf(GetDlgItem(editor, id), kRed), kRed)
                    << "control " << id;
            }
            EXPECT_EQ(settledBackgroundOf(GetDlgItem(editor, ed::Composant), kYellow), kYellow);
            // Only Import and Quitter work before a first import.
            EXPECT_TRUE(GuiScript::enabled(editor, ed::Import));
            EXPECT_TRUE(GuiScript::enabled(editor, ed::Quitter));
            // These four work on an imported model, so they stay disabled until there is one.
            for (int id : {ed::Donnee, ed::Tester, ed::Exporter, ed::Reinit}) {
                EXPECT_FALSE(GuiScript::enabled(editor, id)) << "button " << id;
            }
            EXPECT_TRUE(captureWindow(editor).savePng(screenshotPath(L"editor_before_import.png")));
            GuiScript::click(editor, ed::Quitter);
        });
    // The failed calculations of the empty editor are shown in red only; the host gets no text
    // about them.
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{});
}

TEST_F(Editor, CaptionsInEnglish) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       // The ampersands belong to the window text and mark the Alt key letters, so
                       // they have to be part of the expected captions. The language is 9, from
                       // the fixture's SetUp.
                       const std::pair<int, const wchar_t*> captions[] = {
                           {ed::Composant, L"Component"},
                           {ed::Import, L"&Import"},
                           {ed::Exporter, L"&Export"},
                           {ed::Reinit, L"I&nitialize"},
                           {ed::Donnee, L"->&Data"},
                           {ed::Quitter, L"&Quit"},
                           {ed::Tester, L"&Evaluate"},
                           {ed::LUt, L"Ub0"},
                           {ed::LVt0, L"Vto"},
                           {ed::LGo, L"Go"}};
                       for (const auto& [id, caption] : captions) {
                           EXPECT_EQ(GuiScript::itemText(editor, id), caption);
                       }
                       // The captions of the file dialog and the picker can only be read while
                       // those windows are open, so the test goes through the import up to the
                       // picker and leaves it again.
                       GuiScript::clickLater(editor, ed::Import);
                       HWND dialog = script.waitForWindow(L"#32770");
                       ASSERT_NE(dialog, nullptr);
                       EXPECT_EQ(GuiScript::text(dialog), L"Select DBMos transistors file");
                       GuiScript::acceptFileDialog(dialog);
                       HWND picker = script.waitForWindow(L"TFenPMosU3");
                       ASSERT_NE(picker, nullptr);
                       EXPECT_EQ(GuiScript::text(picker), L"MOS");
                       EXPECT_EQ(GuiScript::itemText(picker, pk::Valider), L"&Ok");
                       EXPECT_EQ(GuiScript::itemText(picker, pk::Quitter), L"&Quit");
                       // The picker has to be closed before the editor, whose Import handler is
                       // still waiting for it.
                       GuiScript::click(picker, pk::Quitter);
                       script.waitUntilClosed(picker);
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, CaptionsInFrench) {
    // Registers the plugin a second time, now with language 12, before the editor opens. SetUp has
    // already registered it with 9, and the later call is the one that counts.
    registerPlugin(12);
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       EXPECT_EQ(GuiScript::text(editor), L"MOSFET canal P Enrichissement");
                       const std::pair<int, const wchar_t*> captions[] = {
                           {ed::Composant, L"Composant"}, {ed::Import, L"&Import"},
                           {ed::Exporter, L"&Export"},    {ed::Reinit, L"&Réinitialiser"},
                           {ed::Donnee, L"->&Donnée"},    {ed::Quitter, L"&Quitter"},
                           {ed::Tester, L"&Tester"}};
                       for (const auto& [id, caption] : captions) {
                           EXPECT_EQ(GuiScript::itemText(editor, id), caption);
                       }
                       GuiScript::clickLater(editor, ed::Import);
                       HWND dialog = script.waitForWindow(L"#32770");
                       ASSERT_NE(dialog, nullptr);
                       EXPECT_EQ(GuiScript::text(dialog),
                                 L"Sélectionner un fichier Transistors DBMos");
                       GuiScript::acceptFileDialog(dialog);
                       HWND picker = script.waitForWindow(L"TFenPMosU3");
                       ASSERT_NE(picker, nullptr);
                       EXPECT_EQ(GuiScript::itemText(picker, pk::Valider), L"&Valider");
                       EXPECT_EQ(GuiScript::itemText(picker, pk::Quitter), L"&Quitter");
                       clickCell(picker, 5, 0); // TVP10, a P-channel enhancement model
                       GuiScript::click(picker, pk::Valider);
                       script.waitUntilClosed(picker);
                       script.waitFor([&] { return GuiScript::enabled(editor, ed::Tester); });
                       // The title reads the same before and after this import, since the empty
                       // editor also counts as P channel and enhancement. The component name is
                       // what shows that the model arrived.
                       EXPECT_EQ(GuiScript::itemText(editor, ed::Composant), L"TVP10");
                       EXPECT_EQ(GuiScript::text(editor), L"MOSFET canal P Enrichissement");
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, ImportThroughTheDialogAndThePicker) {
    GuiScript::run(
        [&] { doClick(); },
        [&](GuiScript& script) {
            HWND editor = script.waitForWindow(L"TFenPMosU2");
            ASSERT_NE(editor, nullptr);
            // Confirms the proposed file, which is the fixture's copy of the database.
            HWND picker = openPicker(script, editor, ed::Import);
            ASSERT_NE(picker, nullptr);
            // Every model of the database, name and description.
            EXPECT_EQ(SendMessageW(GetDlgItem(picker, pk::DBGrid2), pk::GetRowCount, 0, 0),
                      recordCount());
            EXPECT_EQ(cell(picker, 0, 0), L"TVN10");
            EXPECT_EQ(cell(picker, 0, 1),
                      L"N-channel enhancement, own bulk pin, small signal, 60 V, 0.5 A, 1 W");
            EXPECT_EQ(cell(picker, 9, 0), L"TVN200H");
            EXPECT_TRUE(captureWindow(picker).savePng(screenshotPath(L"picker.png")));
            // A cell of the second column picks the record of its row.
            clickCell(picker, 0, 1);
            // The selection comes back with the column in the low word and the row in the high
            // word: column 1, row 0.
            EXPECT_EQ(SendMessageW(GetDlgItem(picker, pk::DBGrid2), pk::GetSelection, 0, 0),
                      MAKELRESULT(1, 0));
            GuiScript::click(picker, pk::Valider);
            // Waits for the picker to close and then for the editor to take the model over;
            // reading the values in between could still find the old ones.
            ASSERT_TRUE(script.waitUntilClosed(picker));
            ASSERT_TRUE(script.waitFor([&] { return GuiScript::enabled(editor, ed::Tester); }));

            for (int id : {ed::Donnee, ed::Exporter, ed::Reinit, ed::Import, ed::Quitter}) {
                EXPECT_TRUE(GuiScript::enabled(editor, id)) << "button " << id;
            }
            EXPECT_EQ(GuiScript::itemText(editor, ed::Composant), L"TVN10");
            for (int row = 0; row < 10; ++row) {
                EXPECT_EQ(value(editor, row), kTvn10Values[row]) << "row " << row;
            }
            EXPECT_EQ(GuiScript::itemText(editor, ed::VUt), notation(kUt));
            EXPECT_EQ(GuiScript::itemText(editor, ed::VVt0), notation(kVt0));
            EXPECT_EQ(GuiScript::itemText(editor, ed::VGo), notation(kGo));
            // Computed as (log10 x + offset) * 100 with offsets 2, 3 and 12. For Ut,
            // log10(0.404929) = -0.3926, plus 2, times 100, is 160.7 and rounds to 161.
            EXPECT_EQ(barPosition(editor, ed::PUt), 161);
            EXPECT_EQ(barPosition(editor, ed::PVt0), 304);
            EXPECT_EQ(barPosition(editor, ed::PGo), 940);
            EXPECT_EQ(GuiScript::text(editor), L"N channel MOSFET Enhancement");
            for (int id : {ed::LUt, ed::LVt0, ed::LGo, ed::VUt, ed::VVt0, ed::VGo}) {
                // All six controls were red before the import, so this also shows that the colour
                // is taken back once the results are valid.
                EXPECT_EQ(settledBackgroundOf(GetDlgItem(editor, id), kWhite), kWhite)
                    << "control " << id;
            }
            EXPECT_TRUE(captureWindow(editor).savePng(screenshotPath(L"editor_after_import.png")));

            // Na's slider three pages up (80): Na, Ut and Vt0 change, Go does not.
            HWND naSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowNa);
            for (int k = 0; k < 3; ++k) {
                // On a trackbar the Page Down key raises the position, here by 10: three presses
                // lead from 50 to 80. Na becomes 1e23 * 80 / 50 = 1.6e23.
                GuiScript::press(naSlider, VK_NEXT);
            }
            EXPECT_EQ(sliderPosition(editor, ed::RowNa), 80);
            EXPECT_EQ(value(editor, ed::RowNa), L"1.60e+23");
            EXPECT_EQ(GuiScript::itemText(editor, ed::VUt), notation(kUtNa80));
            EXPECT_EQ(GuiScript::itemText(editor, ed::VVt0), notation(kVt0Na80));
            // Go is compared with its value from before the move, as Na does not enter it.
            EXPECT_EQ(GuiScript::itemText(editor, ed::VGo), notation(kGo));
            EXPECT_EQ(barPosition(editor, ed::PUt), 162);
            EXPECT_EQ(barPosition(editor, ed::PVt0), 315);

            // d's slider two pages down (30), Na's staying at 80: d, Vt0 and Go change.
            HWND dSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowD);
            // Page Up lowers the position by 10, so two presses give 30 and d = 2e-8 * 30 / 50 =
            // 1.2e-8.
            GuiScript::press(dSlider, VK_PRIOR);
            GuiScript::press(dSlider, VK_PRIOR);
            EXPECT_EQ(value(editor, ed::RowD), L"1.20e-08");
            // Each slider change recalculates all ten values from their bases, so Na has to keep
            // its factor of 80 / 50 while d moves.
            EXPECT_EQ(value(editor, ed::RowNa), L"1.60e+23");
            EXPECT_EQ(GuiScript::itemText(editor, ed::VUt), notation(kUtNa80));
            EXPECT_EQ(GuiScript::itemText(editor, ed::VVt0), notation(kVt0D30));
            EXPECT_EQ(GuiScript::itemText(editor, ed::VGo), notation(kGoD30));
            EXPECT_EQ(barPosition(editor, ed::PGo), 963);

            // Donnee makes these the base and centres the sliders; Reinit then
            // changes nothing.
            for (int button : {ed::Donnee, ed::Reinit}) {
                // The order matters: Donnee turns the current values into the base, and Reinit
                // goes back to the base. If Donnee had only centred the sliders, the values would
                // fall back to 2.00e-08 and 1.00e+23.
                GuiScript::click(editor, button);
                for (int row = 0; row < 10; ++row) {
                    EXPECT_EQ(sliderPosition(editor, row), 50);
                }
                EXPECT_EQ(value(editor, ed::RowD), L"1.20e-08");
                EXPECT_EQ(value(editor, ed::RowNa), L"1.60e+23");
                // L was never moved, so making the current values the base must leave it as
                // imported.
                EXPECT_EQ(value(editor, 1), kTvn10Values[1]);
                EXPECT_EQ(GuiScript::itemText(editor, ed::VVt0), notation(kVt0D30));
                EXPECT_EQ(GuiScript::itemText(editor, ed::VGo), notation(kGoD30));
            }
            GuiScript::click(editor, ed::Quitter);
        });
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{});
}

TEST_F(Editor, CancelledChoicesChangeNothing) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       // The file dialog cancelled.
                       GuiScript::clickLater(editor, ed::Import);
                       HWND dialog = script.waitForWindow(L"#32770");
                       ASSERT_NE(dialog, nullptr);
                       // Once the file dialog is cancelled no picker may follow, and the script
                       // waits for the dialog to go before it presses Import again.
                       GuiScript::cancelFileDialog(dialog);
                       ASSERT_TRUE(script.waitUntilClosed(dialog));
                       // The picker left by Quitter, after choosing a row.
                       HWND picker = openPicker(script, editor, ed::Import);
                       ASSERT_NE(picker, nullptr);
                       // A selected row alone imports nothing; only Valider confirms it.
                       clickCell(picker, 2, 0);
                       GuiScript::click(picker, pk::Quitter);
                       ASSERT_TRUE(script.waitUntilClosed(picker));
                       // And once closed by the system instead.
                       picker = openPicker(script, editor, ed::Import);
                       ASSERT_NE(picker, nullptr);
                       // Posted instead of sent, so the script goes on at once and then waits for
                       // the window to disappear.
                       PostMessageW(picker, WM_CLOSE, 0, 0);
                       ASSERT_TRUE(script.waitUntilClosed(picker));

                       GuiScript::text(editor); // the editor's handler has finished
                       for (int id : {ed::Donnee, ed::Tester, ed::Exporter, ed::Reinit}) {
                           EXPECT_FALSE(GuiScript::enabled(editor, id)) << "button " << id;
                       }
                       // The placeholder caption still stands where an import would put the
                       // model's name.
                       EXPECT_EQ(GuiScript::itemText(editor, ed::Composant), L"Component");
                       EXPECT_EQ(value(editor, ed::RowNa), L"0.00e+00");
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, ASliderOffCentreScalesItsParameterAfterAnImport) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       HWND naSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowNa);
                       for (int k = 0; k < 3; ++k) {
                           // Moving a slider before any import is allowed and shows nothing new:
                           // 80 / 50 of a base of 0 is 0.
                           GuiScript::press(naSlider, VK_NEXT); // 80, on a base of 0
                       }
                       ASSERT_TRUE(importModel(script, editor, 0));
                       EXPECT_EQ(sliderPosition(editor, ed::RowNa), 80)
                           << "an import moves no slider";
                       // Right after the import the text shows the base itself, although the
                       // slider stands at 80. The factor takes effect at the next slider change.
                       EXPECT_EQ(value(editor, ed::RowNa), L"1.00e+23");
                       // Any slider's change recomputes all ten: Na at 80 / 50 of its new base.
                       GuiScript::press(GetDlgItem(editor, ed::FirstSlider + ed::RowD), VK_NEXT);
                       EXPECT_EQ(value(editor, ed::RowNa), L"1.60e+23");
                       // One press moves d from 50 to 60, which gives 2e-8 * 60 / 50 = 2.4e-8.
                       EXPECT_EQ(value(editor, ed::RowD), L"2.40e-08");
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, KeyboardReachesTheControlsInTheirOrder) {
    GuiScript::run(
        [&] { doClick(); },
        [&](GuiScript& script) {
            HWND editor = script.waitForWindow(L"TFenPMosU2");
            ASSERT_NE(editor, nullptr);
            // Compares the focused window with the control, looked up again at each call.
            auto focusOn = [&](int id) { return script.focus() == GetDlgItem(editor, id); };
            // Nothing is typed here: the empty action only waits until the editor has put the
            // focus on its first slider.
            EXPECT_TRUE(script.typeUntil(
                editor, [] {}, [&] { return focusOn(ed::FirstSlider); }))
                << "DTckB first";
            // Tab through the ten sliders to the buttons that work before an import.
            std::vector<int> expected;
            for (int row = 1; row < 10; ++row) {
                expected.push_back(ed::FirstSlider + row);
            }
            // Tab passes over disabled buttons, so only Import and Quitter follow the sliders. The
            // first slider at the end checks that the order wraps around. With a model imported
            // the list would be longer.
            expected.insert(expected.end(), {ed::Import, ed::Quitter, ed::FirstSlider});
            for (int id : expected) {
                EXPECT_TRUE(script.typeUntil(
                    editor, [&] { script.type(VK_TAB); }, [&] { return focusOn(id); }))
                    << "Tab to control " << id << ", focus on " << GetDlgCtrlID(script.focus());
            }
            // A slider takes the arrow keys.
            EXPECT_TRUE(script.typeUntil(
                editor, [&] { script.type(VK_RIGHT); },
                [&] { return sliderPosition(editor, 0) == 51; }));
            // Alt+I is Import: the file dialog opens.
            EXPECT_TRUE(script.typeUntil(
                editor, [&] { script.typeAlt(L'i'); },
                [&] { return FindWindowW(L"#32770", nullptr) != nullptr; }));
            // The condition above only tells that a dialog exists; this fetches its handle for
            // cancelling it.
            HWND dialog = script.waitForWindow(L"#32770");
            ASSERT_NE(dialog, nullptr);
            GuiScript::cancelFileDialog(dialog);
            // The dialog has to be gone before Alt+Q is typed, as the editor takes no input while
            // it is open.
            ASSERT_TRUE(script.waitUntilClosed(dialog));
            // Alt+Q is Quitter.
            EXPECT_TRUE(script.typeUntil(
                editor, [&] { script.typeAlt(L'q'); }, [&] { return script.modalEnded(); }));
        });
}

TEST_F(Editor, CancelAfterAnImportKeepsTheImport) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       ASSERT_TRUE(importModel(script, editor, 0));
                       HWND naSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowNa);
                       GuiScript::press(naSlider, VK_NEXT); // 60: Na at 1.2e23, its base still 1e23
                       EXPECT_EQ(value(editor, ed::RowNa), L"1.20e+23");
                       // The picker closed without a choice: no confirmation left over
                       // from the import, the base stays.
                       HWND picker = openPicker(script, editor, ed::Import);
                       ASSERT_NE(picker, nullptr);
                       // Closes the picker without Valider or Quitter, the way the system would.
                       PostMessageW(picker, WM_CLOSE, 0, 0);
                       ASSERT_TRUE(script.waitUntilClosed(picker));
                       // Reinit makes the base visible. The editor shows 1.20e+23 at this point,
                       // so a base changed by the closed picker to the current values would show
                       // up as 1.20e+23 instead of 1.00e+23.
                       GuiScript::click(editor, ed::Reinit);
                       EXPECT_EQ(value(editor, ed::RowNa), L"1.00e+23");
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, ExportWritesOnlyTheMappedFields) {
    const std::int32_t n = recordCount();
    // The export goes into record 4, so the database must hold at least that many.
    ASSERT_GE(n, 4);
    std::vector<Record> before;
    // Records are numbered from 1 and the vector from 0: record r is before[r - 1], and the
    // snapshot has to be taken before the editor opens.
    for (int r = 1; r <= n; ++r) {
        before.push_back(readRecord(r));
    }
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       ASSERT_TRUE(importModel(script, editor, 0)); // TVN10
                       HWND naSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowNa);
                       for (int k = 0; k < 3; ++k) {
                           GuiScript::press(naSlider, VK_NEXT); // Na 1.6e23, never made the base
                       }
                       HWND picker = openPicker(script, editor, ed::Exporter);
                       ASSERT_NE(picker, nullptr);
                       // Grid rows count from 0, so row 3 is record 4.
                       clickCell(picker, 3, 0); // into TVN10D, record 4
                       GuiScript::click(picker, pk::Valider);
                       ASSERT_TRUE(script.waitUntilClosed(picker));
                       // The picker closes before the editor has written the record. Asking the
                       // editor for its text waits until its handler is done, so the file is
                       // complete when it is read below.
                       GuiScript::text(editor);
                       EXPECT_EQ(GuiScript::itemText(editor, ed::Composant), L"TVN10")
                           << "nothing else changes";
                       GuiScript::click(editor, ed::Quitter);
                   });
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{});

    ASSERT_EQ(recordCount(), n);
    const Record& source = before[0];
    // Starts from the target's own fields, so every field outside the mapping is expected to keep
    // its old value.
    std::vector<double> expected = before[3].fields;
    // The ten mapped fields whose sliders were not moved; they take the values of the imported
    // TVN10, record 1.
    for (int field : {6, 4, 5, 3, 22, 17, 19, 2, 21, 20}) {
        expected[field] = source.fields[field];
    }
    // Field 1 is Na. The export writes the current value, 1e23 * 80 / 50, and not the base, which
    // is still 1e23.
    expected[1] = 1.6e23;
    Record written = readRecord(4);
    // The target keeps its own name although its values now come from another model.
    EXPECT_EQ(written.name, before[3].name);
    ASSERT_EQ(written.fields.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(written.fields[k], expected[k]) << "field " << k;
    }
    for (int r = 1; r <= n; ++r) {
        if (r == 4) {
            continue;
        }
        Record now = readRecord(r);
        EXPECT_EQ(now.name, before[r - 1].name);
        // The sizes have to agree before memcmp reads that many bytes from both arrays.
        ASSERT_EQ(now.fields.size(), before[r - 1].fields.size());
        // The other records are compared byte for byte, so even a value written back with a
        // different last bit would be noticed.
        EXPECT_EQ(std::memcmp(now.fields.data(), before[r - 1].fields.data(),
                              now.fields.size() * sizeof(double)),
                  0)
            << "record " << r;
    }
}

TEST_F(Editor, ExportRefusedWhileAResultIsRed) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       ASSERT_TRUE(importModel(script, editor, 0));
                       // Ni at 0: no bulk potential (Na / 0), so Ut and Vt0 fail.
                       GuiScript::press(GetDlgItem(editor, ed::FirstSlider + ed::RowNi), VK_HOME);
                       // Home moves the slider to its lowest position, 0, and the value with it.
                       EXPECT_EQ(value(editor, ed::RowNi), L"0.00e+00");
                       EXPECT_EQ(settledBackgroundOf(GetDlgItem(editor, ed::LUt), kRed), kRed);
                       // Go does not depend on Ni and stays valid, so a single red result is
                       // enough to refuse the export.
                       EXPECT_EQ(settledBackgroundOf(GetDlgItem(editor, ed::LGo), kWhite), kWhite);
                       // The button itself remains enabled; the refusal comes from its handler,
                       // which ends without opening the file dialog.
                       EXPECT_TRUE(GuiScript::enabled(editor, ed::Exporter));
                       GuiScript::click(editor, ed::Exporter); // returns: no dialog opened
                       EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);
                       GuiScript::click(editor, ed::Quitter);
                   });
}

TEST_F(Editor, TesterOpensTheTracerOnTheEditedValues) {
    GuiScript::run(
        [&] { doClick(); },
        [&](GuiScript& script) {
            HWND editor = script.waitForWindow(L"TFenPMosU2");
            ASSERT_NE(editor, nullptr);
            // A depletion model gives a negative threshold, so the check of the tracer's lowest
            // gate voltage also covers the sign.
            ASSERT_TRUE(importModel(script, editor, 3)); // TVN10D
            HWND dSlider = GetDlgItem(editor, ed::FirstSlider + ed::RowD);
            // Two presses bring d to 30 and shift the threshold, so the edited value differs from
            // the one stored with the model.
            GuiScript::press(dSlider, VK_PRIOR);
            GuiScript::press(dSlider, VK_PRIOR);
            EXPECT_EQ(GuiScript::itemText(editor, ed::VVt0), notation(kVt0DepletionD30));
            // The handler stays in the tracer until it closes, so the click must not wait for it.
            GuiScript::clickLater(editor, ed::Tester);
            HWND tracer = script.waitForWindow(L"TarvexTFenTestMos");
            ASSERT_NE(tracer, nullptr);
            EXPECT_NE(GuiScript::text(tracer).find(L"TVN10D"), std::wstring::npos);
            // The lowest gate voltage is the edited threshold, not the model's.
            constexpr int kVgMin = 111;
            // Text and unit are compared as one string, the number in the same notation as the
            // editor's read-out.
            EXPECT_EQ(GuiScript::itemText(tracer, kVgMin), notation(kVt0DepletionD30) + L" V");
            // While the tracer is open the editor is locked against input.
            EXPECT_FALSE(IsWindowEnabled(editor));
            EXPECT_TRUE(captureWindow(tracer).savePng(screenshotPath(L"tracer_from_editor.png")));
            PostMessageW(tracer, WM_CLOSE, 0, 0);
            ASSERT_TRUE(script.waitUntilClosed(tracer));
            // The tracer's window can be gone before the editor accepts input again, and the
            // remaining checks and the last click need it unlocked.
            ASSERT_TRUE(script.waitFor([&] { return IsWindowEnabled(editor) != FALSE; }));
            // Back from the tracer the editor keeps its values.
            EXPECT_EQ(value(editor, ed::RowD), L"1.20e-08");
            EXPECT_EQ(GuiScript::itemText(editor, ed::Composant), L"TVN10D");
            GuiScript::click(editor, ed::Quitter);
        });
}

TEST_F(Editor, HelpCarriesContextAndLibraryIndex) {
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       HWND editor = script.waitForWindow(L"TFenPMosU2");
                       ASSERT_NE(editor, nullptr);
                       HWND slider = GetDlgItem(editor, ed::FirstSlider);
                       // The key goes to a slider and not to the editor window, so the help
                       // request has to work from whichever control has the focus.
                       PostMessageW(slider, WM_KEYDOWN, VK_F1, 1);
                       HWND picker = openPicker(script, editor, ed::Import);
                       ASSERT_NE(picker, nullptr);
                       // The same from the picker's grid, which must ask for its own context
                       // instead of the editor's.
                       PostMessageW(GetDlgItem(picker, pk::DBGrid2), WM_KEYDOWN, VK_F1, 1);
                       GuiScript::text(picker);
                       script.waitFor([&] { return GuiScript::text(picker) == L"MOS"; });
                       GuiScript::click(picker, pk::Quitter);
                       script.waitUntilClosed(picker);
                       GuiScript::click(editor, ed::Quitter);
                   });
    // Context 2 is the editor, context 3 the picker, in the order of the key presses. The second
    // number is the plugin's position in the library table, also 2, so the picker's pair is the
    // one that shows which half is which.
    EXPECT_EQ(helpRequests(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{2, kOwnEntry}, {3, kOwnEntry}}));
}

} // namespace
} // namespace editor_test
