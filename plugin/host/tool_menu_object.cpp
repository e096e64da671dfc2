/*
 * Implements the host's tool-menu entry as a reference-counted object with a hand-built function
 * table. CreateToolMenuObject hands it out with one reference, and the Release that brings the
 * count to zero deletes it. A click passes through DoClick to runToolMenuAction, which records the
 * host's tables in the plugin state, asks the host for permission and runs the parameter editor
 * modally.
 */
#include "host/tool_menu_object.h"

#include "editor/parameter_editor.h"
#include "host/error_numbers.h"
#include "host/export_guard.h"
#include "host/host_channel.h"
#include "host/plugin_state.h"
#include "host/unload_hooks.h"

#include <windows.h>

#include <unknwn.h>

#include <new>
#include <string>

namespace tarvex {

namespace {

constexpr wchar_t kCaption[] = L"Mos";
constexpr WPARAM kModalWindow = 4;
constexpr LPARAM kOpening = 0;
constexpr LPARAM kClosed = 1;

// The image is the library's for its whole life: the host must not delete
// it, and objects do not delete it either, so it is loaded once and freed
// when the library is detached.
HBITMAP pluginBitmap() {
    static HBITMAP bitmap = [] {
        HBITMAP loaded = LoadBitmapW(state().module, L"PLUGIN");
        // At detach the static is already initialized, so this call returns the stored handle
        // instead of loading again; a failed load left null and is skipped.
        addUnloadHook([] {
            if (HBITMAP b = pluginBitmap()) {
                DeleteObject(b);
            }
        });
        return loaded;
    }();
    return bitmap;
}

// The interface reference is the address of the object's base, which holds
// the table.
struct TUtilMos : ToolMenuEntry {
    // Starts at 1 for the creator, who must call Release without a prior AddRef.
    volatile LONG references = 1;
    std::wstring fCaption = kCaption;
    HBITMAP fBitmap = nullptr;
};

TUtilMos* self(ToolMenuEntry* e) {
    return static_cast<TUtilMos*>(e);
}

bool answersTo(const GUID& iid) {
    return IsEqualGUID(iid, kToolMenuInterfaceId) || IsEqualGUID(iid, IID_IUnknown);
}

HRESULT __stdcall QueryInterface(ToolMenuEntry* e, const GUID* iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (iid == nullptr) {
        return E_POINTER;
    }
    if (!answersTo(*iid)) {
        return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference, which the caller must release.
    InterlockedIncrement(&self(e)->references);
    *out = e;
    return S_OK;
}

ULONG __stdcall AddRef(ToolMenuEntry* e) {
    return static_cast<ULONG>(InterlockedIncrement(&self(e)->references));
}

ULONG __stdcall Release(ToolMenuEntry* e) {
    // Only the returned count may be used from here on, since the object may already be deleted.
    LONG left = InterlockedDecrement(&self(e)->references);
    if (left == 0) {
        delete self(e);
    }
    return static_cast<ULONG>(left);
}

void __stdcall DoClick(ToolMenuEntry*, HWND H, std::uint32_t, PTAcRef, TabDllRef TBDll,
                       PTPaRef Parm, const wchar_t*) {
    guardedVoid(L"DoClick", [&] { runToolMenuAction(H, TBDll, Parm); });
}

// The text belongs to the object, so the pointer is valid only while a reference is held.
const wchar_t* __stdcall Caption(ToolMenuEntry* e) {
    return self(e)->fCaption.c_str();
}

HBITMAP __stdcall Bitmap(ToolMenuEntry* e) {
    return self(e)->fBitmap;
}

constexpr ToolMenuVtbl kTable = {&QueryInterface, &AddRef, &Release, &DoClick, &Caption, &Bitmap};

} // namespace

ToolMenuEntry* CreateToolMenuObject() {
    auto* object = new (std::nothrow) TUtilMos;
    if (object == nullptr) {
        return nullptr;
    }
    object->vtbl = &kTable;
    object->fBitmap = pluginBitmap();
    return object;
}

void runToolMenuAction(HWND owner, TabDllRef libraries, PTPaRef settings) {
    PluginState& s = state();
    // Stored before permission is asked, so a refused click still updates the owner and both
    // tables.
    s.ownerWnd = owner;
    s.hostDlls = libraries;
    s.hostParm = settings;
    if (SendMessageW(s.hostWnd, kMsgModalPermission, kModalWindow, kOpening) != 1) {
        reportError(L"r1<>1", errors::kToolMenuRefused);
        return;
    }
    {
        TFenPMosU2 editor(owner);
        if (!editor.create()) {
            reportError(L"TFenPMosU2: window not created", errors::kEditorNotCreated);
        } else {
            editor.ShowModal();
        }
        // Also sent when the window could not be created, because permission was already granted.
        // The editor object is destroyed after this message.
        SendMessageW(s.hostWnd, kMsgModalPermission, kModalWindow, kClosed);
    }
}

} // namespace tarvex
