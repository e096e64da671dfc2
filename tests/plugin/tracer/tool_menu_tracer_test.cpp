// The curve tracer as a user reaches it in the built plugin: the host's tool
// menu opens the parameter editor, a model is imported through the file
// dialog and the picker, Tester opens the tracer window over it; a trace is
// started with a click on Afficher, closing is refused while it runs, a
// second click stops it, and the window closes back to the editor.
#include "editor_fixture.h"
#include "gui_script.h"
#include "tracer/tracer_controls.h"

#include <gtest/gtest.h>

namespace editor_test {
namespace {

constexpr int kTester = 243, kImport = 241;
constexpr int kPickerGrid = 301, kPickerConfirm = 302;
constexpr int kAfficher = tarvex::tracer::Afficher, kVdMx = tarvex::tracer::VdMx,
              kTempera = tarvex::tracer::Tempera;

class ToolMenuTracer : public ToolMenuSession {};

TEST_F(ToolMenuTracer, TesterOpensTheTracerOnTheImportedModel) {
    std::wstring caption, vdMx, tempera, afficher;
    bool refusedWhileRunning = false, closedAfterwards = false;
    GuiScript::run(
        [&] { doClick(); },
        [&](GuiScript& script) {
            HWND editor = script.waitForWindow(L"TFenPMosU2");
            ASSERT_NE(editor, nullptr);
            GuiScript::clickLater(editor, kImport);
            HWND dialog = script.waitForWindow(L"#32770");
            ASSERT_NE(dialog, nullptr);
            GuiScript::acceptFileDialog(dialog);
            HWND picker = script.waitForWindow(L"TFenPMosU3");
            ASSERT_NE(picker, nullptr);
            HWND grid = GetDlgItem(picker, kPickerGrid);
            SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 12));
            SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(30, 12));
            GuiScript::click(picker, kPickerConfirm);
            ASSERT_TRUE(script.waitUntilClosed(picker));
            ASSERT_TRUE(script.waitFor([&] { return GuiScript::enabled(editor, kTester); }));

            GuiScript::clickLater(editor, kTester);
            HWND tracer = script.waitForWindow(L"TarvexTFenTestMos");
            ASSERT_NE(tracer, nullptr);
            ASSERT_TRUE(script.waitFor([&] { return GuiScript::itemText(tracer, kVdMx) != L"0"; }));
            caption = GuiScript::text(tracer);
            vdMx = GuiScript::itemText(tracer, kVdMx);
            tempera = GuiScript::itemText(tracer, kTempera);
            afficher = GuiScript::itemText(tracer, kAfficher);
            EXPECT_FALSE(IsWindowEnabled(editor)); // modal over the editor

            GuiScript::click(tracer, kAfficher);
            Sleep(300);
            SendMessageW(tracer, WM_CLOSE, 0, 0);
            refusedWhileRunning = IsWindow(tracer) && IsWindowVisible(tracer);
            GuiScript::click(tracer, kAfficher);
            // Closing succeeds once the thread has ended.
            closedAfterwards = script.waitFor([&] {
                PostMessageW(tracer, WM_CLOSE, 0, 0);
                Sleep(50);
                return !IsWindow(tracer);
            });
            ASSERT_TRUE(script.waitFor([&] { return IsWindowEnabled(editor) != 0; }));
            GuiScript::click(editor, 246); // Quitter
        });
    EXPECT_EQ(caption, L"MOS  TVN10");
    EXPECT_EQ(vdMx, L"60");
    EXPECT_EQ(tempera, L"25");
    EXPECT_EQ(afficher, L"&Draw");
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_TRUE(closedAfterwards);
    int starts = 0, stops = 0;
    for (const std::wstring& t : host.texts()) {
        EXPECT_EQ(t.rfind(L"0101;", 0), std::wstring::npos) << std::string(t.begin(), t.end());
        starts +=
            t.rfind(L"0132;Tarvex.dll; ", 0) == 0 && t.find(L"Program start") != std::wstring::npos;
        stops +=
            t.rfind(L"0132;Tarvex.dll; ", 0) == 0 && t.find(L"Program stop") != std::wstring::npos;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace editor_test
