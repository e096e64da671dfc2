// The tool-menu object at the boundary, as a host sees it through the table
// of its interface: slot order, reference counts, the caption, the bitmap,
// and DoClick framed by the host's permission messages.
#include "editor_fixture.h"
#include "gui_script.h"

#include <unknwn.h>

namespace editor_test {
namespace {

class ToolMenuObject : public ToolMenuSession {
  protected:
    // The WM_USER messages the host received, as (wParam, lParam) pairs.
    std::vector<std::pair<WPARAM, LPARAM>> permissionMessages() const {
        std::vector<std::pair<WPARAM, LPARAM>> list;
        for (const HostMessage& m : host.messages()) {
            if (m.message == WM_USER) {
                list.emplace_back(m.wParam, m.lParam);
            }
        }
        return list;
    }
};

// The slots of the table by position, whatever a C++ declaration says.
template <typename Fn> Fn slot(ToolMenuEntry* e, int k) {
    return reinterpret_cast<Fn const*>(e->vtbl)[k];
}

TEST_F(ToolMenuObject, SlotsInOrderWithReferenceCounting) {
    ToolMenuEntry* e = nullptr;
    plugin.get<CreatePluginFn>("CreatePlugin")(&e);
    ASSERT_NE(e, nullptr);
    using CountFn = ULONG(__stdcall*)(ToolMenuEntry*);
    using QueryFn = HRESULT(__stdcall*)(ToolMenuEntry*, const GUID*, void**);
    using CaptionFn = const wchar_t*(__stdcall*)(ToolMenuEntry*);
    using BitmapFn = HBITMAP(__stdcall*)(ToolMenuEntry*);

    // Created with a count of 1: AddRef (slot 1) gives 2, Release (slot 2) 1.
    EXPECT_EQ(slot<CountFn>(e, 1)(e), 2u);
    EXPECT_EQ(slot<CountFn>(e, 2)(e), 1u);

    // QueryInterface (slot 0): the null identifier and IUnknown, each adding a reference.
    void* out = nullptr;
    EXPECT_EQ(slot<QueryFn>(e, 0)(e, &kToolMenuInterfaceId, &out), S_OK);
    EXPECT_EQ(out, e);
    EXPECT_EQ(slot<QueryFn>(e, 0)(e, &IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, e);
    EXPECT_EQ(slot<CountFn>(e, 2)(e), 2u);
    EXPECT_EQ(slot<CountFn>(e, 2)(e), 1u);
    out = e;
    EXPECT_EQ(slot<QueryFn>(e, 0)(e, &IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // Caption (slot 4): "Mos" on every call.
    for (int k = 0; k < 3; ++k) {
        const wchar_t* caption = slot<CaptionFn>(e, 4)(e);
        ASSERT_NE(caption, nullptr);
        EXPECT_STREQ(caption, L"Mos");
    }

    // Bitmap (slot 5): 16 x 16, and still a bitmap after the last Release.
    HBITMAP bitmap = slot<BitmapFn>(e, 5)(e);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    EXPECT_EQ(slot<CountFn>(e, 2)(e), 0u);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
}

TEST_F(ToolMenuObject, EachObjectCountsOnItsOwn) {
    ToolMenuEntry* a = nullptr;
    ToolMenuEntry* b = nullptr;
    plugin.get<CreatePluginFn>("CreatePlugin")(&a);
    plugin.get<CreatePluginFn>("CreatePlugin")(&b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->vtbl->AddRef(a), 2u);
    EXPECT_EQ(b->vtbl->Release(b), 0u);
    EXPECT_STREQ(a->vtbl->Caption(a), L"Mos");
    EXPECT_EQ(a->vtbl->Release(a), 1u);
    EXPECT_EQ(a->vtbl->Release(a), 0u);
}

TEST_F(ToolMenuObject, RefusedByTheHostOpensNothing) {
    host.setModalAnswer(0);
    host.clear();
    bool windowSeen = false;
    GuiScript::run([&] { doClick(); },
                   [&](GuiScript& script) {
                       script.waitFor([&] {
                           windowSeen =
                               windowSeen || FindWindowW(L"TFenPMosU2", nullptr) != nullptr;
                           return script.modalEnded();
                       });
                   });
    EXPECT_FALSE(windowSeen);
    EXPECT_EQ(permissionMessages(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}}));
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{L"0101;Tarvex.dll; r1<>1, error = 1"});
    EXPECT_TRUE(host.buffersBalanced());
}

TEST_F(ToolMenuObject, TwoClicksOpenTwoEditorsEachFramed) {
    host.clear();
    for (int round = 0; round < 2; ++round) {
        GuiScript::run([&] { doClick(); },
                       [&](GuiScript& script) {
                           HWND editor = script.waitForWindow(L"TFenPMosU2");
                           ASSERT_NE(editor, nullptr);
                           // Opened while the host has answered the first message only.
                           EXPECT_EQ(permissionMessages().size(), 2u * round + 1);
                           GuiScript::click(editor, 246); // Quitter
                       });
        EXPECT_EQ(FindWindowW(L"TFenPMosU2", nullptr), nullptr) << "destroyed once closed";
    }
    EXPECT_EQ(permissionMessages(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {4, 1}, {4, 0}, {4, 1}}));
    EXPECT_EQ(host.texts(), std::vector<std::wstring>{});
}

} // namespace
} // namespace editor_test
