// The library's exports: thin stdcall entries that translate the host's
// arguments, guard the boundary and call the subsystems. 16-bit and Boolean
// arguments arrive in 32-bit slots; only their low bits are used.
#include "catalogue/catalogue.h"
#include "catalogue/creation.h"
#include "catalogue/info_print.h"
#include "catalogue/model_change.h"
#include "catalogue/symbols.h"
#include "catalogue/value_text.h"
#include "device/evaluation.h"
#include "device/expansion.h"
#include "device/fast_path/unguarded_evaluation.h"
#include "device/operating_point.h"
#include "host/export_guard.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/registration.h"
#include "host/tool_menu_object.h"
#include "host_array.h"
#include "host_records.h"
#include "text_buffer.h"

#include <windows.h>

#include <cstdint>

using namespace tarvex;

extern "C" {

// ---- Host interface --------------------------------------------------------

__stdcall void PElectro(HWND owner, HWND host, std::uint32_t langCode, TabDllRef table,
                        std::uint32_t) {
    // The two window handles and the table reference go on unchanged, while the language code is
    // cut to its low 16 bits first. The last argument is not used.
    guardedVoid(L"PElectro", [&] { registerWithHost(owner, host, low16(langCode), table); });
}

__stdcall void Identity(std::uint8_t* description, std::uint32_t descriptionCapacity,
                        std::uint8_t* author, std::uint32_t authorCapacity, std::uint8_t* version,
                        std::uint32_t versionCapacity, std::uint8_t* web, std::uint32_t webCapacity,
                        std::uint8_t* module, std::uint32_t moduleCapacity) {
    // Five pairs of buffer and capacity are filled in turn, and each text is written with the
    // capacity of its own buffer. The buffers hold bytes, unlike the wchar_t buffers of the
    // catalogue entries.
    guardedVoid(L"Identity", [&] {
        writeShortString(description, descriptionCapacity, IdentityTexts::description);
        writeShortString(author, authorCapacity, IdentityTexts::author);
        writeShortString(version, versionCapacity, IdentityTexts::version);
        writeShortString(web, webCapacity, IdentityTexts::web);
        writeShortString(module, moduleCapacity, IdentityTexts::module);
    });
}

// A constant answer that touches no state and no host memory, so it does without the guard used by
// the entries that call into the subsystems.
__stdcall std::uint16_t GetTypOp() {
    return 3;
}

// The arguments are ignored but must stay declared: with stdcall on 32-bit x86 the called function
// removes them from the stack, so a different parameter list would leave the caller's stack
// pointer wrong.
__stdcall std::int32_t AreaCompo(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 536;
}

// Like AreaCompo, a constant whose four unused parameters are part of the calling convention.
__stdcall std::int32_t RInCompo(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 10;
}

// ---- Catalogue ---------------------------------------------------------------

__stdcall void GetCompo(wchar_t* buffer, std::int32_t capacity, std::uint32_t langCode,
                        std::uint32_t) {
    guardedVoid(L"GetCompo", [&] {
        TextBuffer out(buffer, capacity);
        // The buffer is tested before the catalogue is asked, so with an unusable one the call
        // ends with a report and no text is produced.
        if (!out.usable()) {
            reportBadCapacity(L"GetCompo", capacity);
            return;
        }
        // The qualified name picks the function of the namespace; the export around it bears the
        // same name.
        tarvex::GetCompo(out, low16(langCode));
    });
}

// ---- Placed transistors: creation, values, symbols, model change ------------

__stdcall void PointCompo(AComposant* c) {
    guardedVoid(L"PointCompo", [&] {
        // The component arrives as a plain pointer here, not as an array and index, and is passed
        // on as a reference, so null has to be caught first.
        if (c == nullptr) {
            reportError(L"PointCompo: no component", errors::kBadIndex);
            return;
        }
        tarvex::PointCompo(*c);
    });
}

__stdcall std::uint8_t MakeCompo(HWND, std::uint32_t i, PTAcRef a, TabDllRef, PTPaRef, double* dp,
                                 std::uint32_t langCode) {
    return guarded(L"MakeCompo", std::uint8_t{0}, [&]() -> std::uint8_t {
        // Only the low 16 bits of the index count: a slot holding 0x00010002 selects element 2.
        // The same shortened value goes into the error report. A null result from at() means there
        // is no such component.
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            reportBadIndex(L"MakeCompo", low16(i));
            return 0;
        }
        // The parameter block is checked after the component, so when both are missing only the
        // bad index is reported.
        if (dp == nullptr) {
            reportError(L"MakeCompo: no parameter block", errors::kNoParameterBlock);
            return 0;
        }
        // Here 1 means success and 0 stands for a bad index or a missing block; the model change
        // entries below return 1 for a bad index.
        return tarvex::MakeCompo(*c, dp, low16(langCode)) ? 1 : 0;
    });
}

__stdcall void GetValCompo(wchar_t* buffer, std::int32_t capacity, std::uint32_t,
                           std::uint32_t langCode) {
    guardedVoid(L"GetValCompo", [&] {
        TextBuffer out(buffer, capacity);
        if (!out.usable()) {
            reportBadCapacity(L"GetValCompo", capacity);
            return;
        }
        // The language code is the last argument here, whereas GetCompo has it third with an
        // unused slot behind it.
        tarvex::GetValCompo(out, low16(langCode));
    });
}

__stdcall void CtlValCompo(wchar_t* buffer, std::int32_t capacity, std::uint32_t,
                           std::uint32_t langCode, std::uint32_t, std::uint32_t, std::uint32_t) {
    guardedVoid(L"CtlValCompo", [&] {
        // This entry passes on the raw buffer and capacity, not a TextBuffer, so it makes its own
        // check: null, zero and negative capacities are reported and go no further.
        if (buffer == nullptr || capacity <= 0) {
            reportBadCapacity(L"CtlValCompo", capacity);
            return;
        }
        tarvex::CtlValCompo(buffer, capacity, low16(langCode));
    });
}

__stdcall void ImagCompo(std::int32_t record, HBITMAP* bitmap, std::uint32_t) {
    guardedVoid(L"ImagCompo", [&] { tarvex::ImagCompo(record, bitmap); });
}

__stdcall void DonneCompo(HBITMAP* bitmap, AComposant* c, std::uint32_t layOutPins) {
    guardedVoid(L"DonneCompo", [&] {
        if (c == nullptr) {
            reportError(L"DonneCompo: no component", errors::kBadIndex);
            return;
        }
        // The host's Boolean is in the lowest byte and the rest of the slot may hold anything:
        // 0x00000100 counts as false, 0x12345601 as true.
        tarvex::DonneCompo(bitmap, *c, (layOutPins & 0xFFu) != 0);
    });
}

__stdcall void SupImage(HBITMAP* bitmap) {
    guardedVoid(L"SupImage", [&] { tarvex::SupImage(bitmap); });
}

__stdcall std::uint8_t ChangeCompo(std::uint32_t, std::uint32_t i, std::uint32_t, PTAcRef a,
                                   TabDllRef, std::uint32_t, std::uint32_t langCode) {
    // The 1 given to the guard is also the answer for a bad index, so both agree on what the host
    // is told when no change could be made.
    return guarded(L"ChangeCompo", std::uint8_t{1}, [&]() -> std::uint8_t {
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            reportBadIndex(L"ChangeCompo", low16(i));
            return 1;
        }
        return tarvex::ChangeCompo(*c, low16(langCode), L"ChangeCompo") ? 1 : 0;
    });
}

__stdcall std::uint8_t OpenCompo(std::uint32_t, std::uint32_t i, PTAcRef a, std::uint32_t,
                                 std::uint32_t, std::uint32_t langCode) {
    return guarded(L"OpenCompo", std::uint8_t{1}, [&]() -> std::uint8_t {
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            reportBadIndex(L"OpenCompo", low16(i));
            return 1;
        }
        // Runs the same model change as the ChangeCompo export; the text argument names the entry
        // the host used. The array is the third argument here and the fourth there, so the two
        // signatures are not interchangeable.
        return tarvex::ChangeCompo(*c, low16(langCode), L"OpenCompo") ? 1 : 0;
    });
}

__stdcall std::uint8_t NumChgCompo(std::uint32_t, std::uint32_t i, std::uint32_t, PTAcRef a,
                                   TabDllRef libraries, std::uint32_t,
                                   std::uint32_t changeRequested, std::int32_t libraryIndex,
                                   std::int32_t newModel) {
    return guarded(L"NumChgCompo", std::uint8_t{1}, [&]() -> std::uint8_t {
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            reportBadIndex(L"NumChgCompo", low16(i));
            return 1;
        }
        // The component index is cut to 16 bits, but the library index and the new model keep all
        // 32 bits and their sign. The change request is a Boolean, read from its lowest byte.
        bool failed = tarvex::NumChgCompo(*c, HostArray<TabLibDll>::fromRef(libraries),
                                          (changeRequested & 0xFFu) != 0, libraryIndex, newModel);
        // The inner function answers true for failure, which becomes 1, the same value as for a
        // bad index.
        return failed ? 1 : 0;
    });
}

// ---- Info and print texts ----------------------------------------------------

__stdcall void InfoCompo(std::uint32_t, std::uint32_t i, std::uint32_t, PTAcRef a, std::uint32_t,
                         std::uint32_t, wchar_t* buffer, std::int32_t capacity,
                         std::uint32_t langCode) {
    guardedVoid(L"InfoCompo", [&] {
        TextBuffer out(buffer, capacity);
        // The buffer comes before the component because the bad-index branch below writes to it.
        if (!out.usable()) {
            reportBadCapacity(L"InfoCompo", capacity);
            return;
        }
        AComposant* c = HostArray<AComposant>::fromRef(a).at(low16(i));
        if (c == nullptr) {
            // Leaves the host an empty text instead of whatever the buffer held before.
            out.assign(L"");
            reportBadIndex(L"InfoCompo", low16(i));
            return;
        }
        tarvex::InfoCompo(*c, out, low16(langCode));
    });
}

__stdcall std::uint8_t PrintCompo(std::uint32_t, wchar_t* buffer, std::int32_t capacity,
                                  std::int32_t line, std::uint32_t langCode, std::uint32_t,
                                  Extended* first, Extended* second, std::uint8_t* end,
                                  std::uint32_t) {
    guardedVoid(L"PrintCompo", [&] {
        TextBuffer out(buffer, capacity);
        // An unusable buffer does not stop the call at this point: the end flag and the two
        // numbers are still delivered, and the capacity is reported last.
        PrintLine p = tarvex::PrintCompo(line, out, low16(langCode));
        if (end != nullptr) {
            *end = p.end ? 1 : 0;
        }
        // Past the last line only the end flag is written; both numbers keep the host's values and
        // the buffer is not reported.
        if (p.end) {
            return;
        }
        if (first != nullptr) {
            first->store(p.first);
        }
        if (second != nullptr) {
            second->store(p.second);
        }
        if (!out.usable()) {
            reportBadCapacity(L"PrintCompo", capacity);
        }
    });
    // The result is 0 in all cases; the host learns of the end through the flag, not from this
    // value.
    return 0;
}

// ---- Device: expansion, evaluation, operating point ------------------------

__stdcall std::uint8_t InitParCompo(HWND, std::uint32_t i, std::uint16_t* j, PTAcRef a, PTRcRef r,
                                    TabDllRef, std::uint16_t* rang, PTPaRef, std::uint32_t, double*,
                                    std::uint32_t useParMos) {
    return guarded(L"InitParCompo", std::uint8_t{0}, [&]() -> std::uint8_t {
        // Taken inside the guarded body, so the lock is held for the whole expansion and released
        // on leaving it, also when an exception passes through.
        PluginLockGuard lock;
        device::ExpansionCall call;
        call.i = low16(i);
        // This pointer and `rang` are handed on as pointers, so the expansion works on the host's
        // own 16-bit values and not on copies.
        call.j = j;
        call.A = HostArray<AComposant>::fromRef(a);
        call.R = HostArray<RComposant>::fromRef(r);
        call.Rang = rang;
        call.UseParMos = (useParMos & 0xFFu) != 0;
        return device::InitParCompo(call) ? 1 : 0;
    });
}

// The 29 arguments as one record, read where the caller left them: the
// solver calls this for every element at every iteration, and copying them
// out costs more than reading.
__stdcall std::uint8_t CalCompo(CalCompoArguments arguments) {
    // Changing the exception masks costs more than the evaluation, so most
    // calls take the fast path under the caller's control word; the others
    // go the guarded way, under a lighter guard.
    if (device::CalCompoUnguarded(arguments, callerControlWord())) {
        // True from the fast path means the evaluation is complete, and the host gets the same 0
        // as from a guarded evaluation that returns false.
        return 0;
    }
    // Reached when the fast path declines, which is not an error in itself: the same arguments are
    // evaluated again from the start, captured by reference so that the large record is not
    // copied.
    return guarded<X87Guard>(L"CalCompo", std::uint8_t{1},
                             [&]() -> std::uint8_t { return device::CalCompo(arguments) ? 1 : 0; });
}

// The fourteen unnamed slots between `record` and `temperatures` keep the last argument at its
// place on the stack; removing one would shift it.
__stdcall std::uint8_t CalOpera(PTAcRef a, PTRcRef r, TIRef vm, std::uint32_t,
                                std::uint32_t langCode, std::uint32_t, std::int32_t i,
                                std::uint32_t, std::uint8_t* record, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                TIRef temperatures) {
    return guarded(L"CalOpera", std::uint8_t{0}, [&]() -> std::uint8_t {
        device::OperaCall call;
        call.A = HostArray<AComposant>::fromRef(a);
        call.R = HostArray<RComposant>::fromRef(r);
        call.Vm = HostArray<Extended>::fromRef(vm);
        call.langCode = low16(langCode);
        // Kept as a full signed 32-bit value, unlike the indexes of the other entries, which are
        // cut to 16 bits.
        call.i = i;
        call.record = record;
        call.temperatures = HostArray<Extended>::fromRef(temperatures);
        return device::CalOpera(call) ? 1 : 0;
    });
}

// ---- Tool-menu object --------------------------------------------------------

__stdcall void CreatePlugin(ToolMenuEntry** result) {
    guardedVoid(L"CreatePlugin", [&] {
        // Tested before the object is created, so none is made when there is nowhere to return it.
        if (result != nullptr) {
            *result = tarvex::CreateToolMenuObject();
        }
    });
}

} // extern "C"
