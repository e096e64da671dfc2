// CreatePlugin and, when it hands out the tool-menu object, its six slots.
// The host refuses the modal window (any answer but 1), so DoClick must
// report and open nothing.
#include "hostile_records.h"
#include "worker.h"

#include <cstring>

namespace campaign {

namespace {

using QueryInterfaceFn = HRESULT(__stdcall*)(void*, const GUID*, void**);
using CountFn = ULONG(__stdcall*)(void*);
using DoClickFn = void(__stdcall*)(void*, HWND, std::uint32_t, PTAcRef, TabDllRef, PTPaRef,
                                   const wchar_t*);
using CaptionFn = const wchar_t*(__stdcall*)(void*);
using BitmapFn = HBITMAP(__stdcall*)(void*);

// Put into an output cell before a call; finding it there afterwards means that the call wrote
// nothing.
constexpr std::uint32_t kUnwritten = 0xBAD0F00D;

// The object's first word points to its table of functions, so one read finds the table and the
// index picks the entry. The cast to Fn is unchecked: a type that does not match the slot would
// call it with the wrong arguments.
template <typename Fn> Fn slot(void* object, int k) {
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Fn>(table[k]);
}

// Gives back one reference as cleanup, outside call.make and with the count ignored.
void release(void* object) {
    slot<CountFn>(object, 2)(object);
}

} // namespace

// Returns null when the plugin hands out no object. Otherwise the caller owns one reference and
// must release it.
void* createToolMenuObject(Library& plugin) {
    void* object = nullptr;
    plugin.get<void(__stdcall*)(void**)>("CreatePlugin")(&object);
    return object;
}

void callToolMenu(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    // CreatePlugin is judged on its own output cell and leaves early. The slot cases below start
    // from a new object holding one reference, which the end of the function gives back.
    if (e == CreatePlugin) {
        // A pointer takes four bytes here, so the cell has room for one and no more.
        GuardedBlock cell(4);
        std::memcpy(cell.data(), &kUnwritten, 4);
        auto create = plugin.get<void(__stdcall*)(void**)>("CreatePlugin");
        call.make(e, [&] { create(reinterpret_cast<void**>(cell.data())); });
        std::uint32_t value = 0;
        std::memcpy(&value, cell.data(), 4);
        // Null is an accepted answer, since a plugin may offer no object; only an untouched cell
        // is wrong. An object received is released so that repeated calls do not pile them up.
        if (value == kUnwritten) {
            call.wrong(e, "no result written");
        } else if (value != 0) {
            release(reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
        }
        return;
    }
    void* object = createToolMenuObject(plugin);
    if (object == nullptr) {
        return;
    }
    switch (e) {
    case QueryInterface: {
        GuardedBlock iid(16), out(4);
        static const GUID unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        const int which = static_cast<int>(rng.below(3));
        if (which == 0) {
            std::memset(iid.data(), 0, 16);
        } else if (which == 1) {
            std::memcpy(iid.data(), &unknown, 16);
        } else {
            garbage(rng, iid.data(), 16);
        }
        std::memcpy(out.data(), &kUnwritten, 4);
        auto query = slot<QueryInterfaceFn>(object, 0);
        const HRESULT status = call.make(e, [&] {
            return query(object, reinterpret_cast<const GUID*>(iid.data()),
                         reinterpret_cast<void**>(out.data()));
        });
        std::uint32_t got = 0;
        std::memcpy(&got, out.data(), 4);
        // A successful query adds a reference, which is released here on top of the one released
        // at the end. A failure must set the cell to null, so the marker still standing there is
        // wrong as well.
        if (status == S_OK) {
            if (got == 0 || got == kUnwritten) {
                call.wrong(e, "S_OK without an interface");
            } else {
                release(reinterpret_cast<void*>(static_cast<std::uintptr_t>(got)));
            }
        } else if (got != 0) {
            call.wrong(e, "a failure that leaves its out reference other than nil");
        }
        // The random identifier has no required answer; only the first two choices must be
        // accepted.
        if (which < 2 && status != S_OK) {
            call.wrong(e, "the null identifier or IUnknown refused");
        }
        break;
    }
    case AddRef: {
        auto addRef = slot<CountFn>(object, 1);
        // A new object holds one reference, so AddRef must answer 2. The release below takes it
        // back to 1 and the one at the end of the function to 0.
        if (call.make(e, [&] { return addRef(object); }) != 2) {
            call.wrong(e, "AddRef of a new object does not give 2");
        }
        release(object);
        break;
    }
    case Release: {
        auto rel = slot<CountFn>(object, 2);
        if (call.make(e, [&] { return rel(object); }) != 0) {
            call.wrong(e, "the last Release does not give 0");
        }
        // Going on to the final release would call through an object that no longer exists.
        return; // destroyed
    }
    case DoClick: {
        // The permission is asked of the registered host window: this one.
        call.worker.registerSoundly();
        // None of these is 1, the only answer that grants the window. 0x10001 has 1 in its low 16
        // bits, so a plugin comparing only those would take it for a permission.
        static const LRESULT answers[] = {0, 2, -1, 0x10001};
        call.worker.host.setModalAnswer(rng.pick(answers));
        Components components(rng, call.worker.models);
        Modules& m = call.worker.modules;
        HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(), 0);
        auto parameters = hostileVector(rng, static_cast<int>(rng.below(8)));
        const HWND windows[] = {call.worker.host.handle(), nullptr};
        const HWND h = rng.pick(windows);
        const std::uint32_t i = narrow(rng, static_cast<std::uint16_t>(rng.bits32()));
        auto doClick = slot<DoClickFn>(object, 3);
        call.make(e, [&] {
            doClick(object, h, i, components.ref(), table.ref(),
                    reinterpret_cast<PTPaRef>(parameters->ref()), L"element");
        });
        // The host's reset leaves the answer alone, so it is put back here before later calls can
        // meet the random one.
        call.worker.host.setModalAnswer(0);
        const auto& modal = call.worker.host.modalMessages();
        // One message with wParam 4 must have arrived, carrying lParam 0. None means the plugin
        // did not ask, and two mean that it asked again after the refusal.
        if (modal.size() != 1 || modal[0] != 0) {
            call.wrong(e, "a refused window is not asked for exactly once");
        }
        bool reported = false;
        for (const auto& text : call.worker.host.texts()) {
            // Other texts may have been sent too; one exact match is enough.
            reported = reported || text == L"0101;Tarvex.dll; r1<>1, error = 1";
        }
        if (!reported) {
            call.wrong(e, "the refusal is not reported");
        }
        break;
    }
    case Caption: {
        auto caption = slot<CaptionFn>(object, 4);
        const wchar_t* text = call.make(e, [&] { return caption(object); });
        // The length is bounded at 64, so a caption without a zero is not followed further.
        if (text == nullptr || std::wstring(text, wcsnlen(text, 64)) != L"Mos") {
            call.wrong(e, "the caption is not \"Mos\"");
        }
        break;
    }
    // Bitmap lands here. GetObjectType gives 0 for a handle that is not a GDI object, so a null
    // result fails the test too.
    default: {
        auto bitmap = slot<BitmapFn>(object, 5);
        const HBITMAP b = call.make(e, [&] { return bitmap(object); });
        if (GetObjectType(b) != OBJ_BITMAP) {
            call.wrong(e, "the handle is not a bitmap");
        }
        break;
    }
    }
    release(object);
}

} // namespace campaign
