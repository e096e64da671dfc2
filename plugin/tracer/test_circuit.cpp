/*
 * Builds the test circuit component by component into the tracer state's arrays, two sources, the
 * transistor and the ground, and then links their terminals. The order is fixed, because the
 * wiring uses literal element indices and component numbers. NbrCompoTest and JNbrTest are the
 * shared cursors: each expansion gets the element cursor by address, and buildTestCircuit steps
 * both on between components. A missing source library lets the building go on but leaves the
 * circuit incomplete, while a failed step ends it.
 */
#include "tracer/test_circuit.h"

#include "catalogue/creation.h"
#include "device/expansion.h"
#include "device/parameter_block.h"
#include "editor/par_mos.h"
#include "export_signatures.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/registration.h"
#include "host_array.h"
#include "tracer/tracer_state.h"

#include <string>

namespace tarvex::tracer {

namespace {

constexpr const wchar_t* kSourceLibrary = L"qx41.dll";
constexpr const wchar_t* kOwnLibrary = L"tarvex.dll";
constexpr std::uint16_t kSourceType = 8;
constexpr std::uint16_t kGroundType = 0;

enum class Lookup { Found, NotFound, HandleZero };

// The pointer leads into the host's own table and is null unless the result is Found, so the other
// two results must be dealt with before it is used.
struct Entry {
    Lookup result = Lookup::NotFound;
    const TabLibDll* entry = nullptr;
};

// From entry 0 up; a zero handle met before the wanted name stops the search.
Entry findLibrary(const wchar_t* wanted) {
    auto table = HostArray<TabLibDll>::fromRef(state().hostDlls);
    for (std::int32_t k = 0; k < table.count(); ++k) {
        const TabLibDll& e = *table.at(k);
        // Tested before the name, so the wanted entry itself also ends as HandleZero when its
        // handle is zero.
        if (e.Handle == 0) {
            return {Lookup::HandleZero, nullptr};
        }
        // Only the table's side is converted, so the wanted name must be given in lower case.
        if (lowerCaseName(e) == wanted) {
            return {Lookup::Found, &e};
        }
    }
    return {};
}

HMODULE moduleOf(const TabLibDll& e) {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(e.Handle));
}

AComposant& component(std::uint16_t k) {
    return tracerState().TestAc[k];
}

// RComposant takes the kind code from the library's table entry and RangCompo the place in TestAc.
// RNumCompo is the type for a basic component, but the zero-based model record for the transistor.
void startComponent(std::uint16_t k, const TabLibDll& e, std::uint16_t type) {
    AComposant& c = component(k);
    c.RComposant = e.Composant;
    c.RangCompo = k;
    c.RNumCompo = type;
}

// Skipped means that the library is not in the table: the caller carries on, but the circuit can
// no longer become complete. Stopped ends the construction.
enum class Step { Done, Skipped, Stopped };

// One basic-element component (source or ground) through the source
// plugin's exports. `silent`: a missing export stops without a text.
Step addBasicComponent(const Entry& found, std::uint16_t type, std::uint16_t& rang, bool silent) {
    // Only NotFound is caught here. HandleZero also comes with a null entry, so the caller has to
    // rule it out before the call.
    if (found.result == Lookup::NotFound) {
        return Step::Skipped;
    }
    TracerState& s = tracerState();
    PluginState& p = state();
    startComponent(s.NbrCompoTest, *found.entry, type);
    HMODULE library = moduleOf(*found.entry);
    auto make = silent ? findOperation<MakeCompoFn>(library, "MakeCompo")
                       : findOrReport<MakeCompoFn>(library, "MakeCompo", errors::kNoMakeCompo);
    if (make == nullptr || make(p.hostWnd, s.NbrCompoTest, s.TestAc.ref(), p.hostDlls, p.hostParm,
                                nullptr, p.langCode) == 0) {
        return Step::Stopped;
    }
    auto init =
        silent ? findOperation<InitParCompoFn>(library, "InitParCompo")
               : findOrReport<InitParCompoFn>(library, "InitParCompo", errors::kNoInitParCompo);
    // The element cursor and rang go by address so that the expansion can move them on. One rang
    // runs through all four components, which keeps the numbering continuous from one to the next.
    if (init == nullptr ||
        init(p.hostWnd, s.NbrCompoTest, &s.JNbrTest, s.TestAc.ref(), s.TestRc.ref(), p.hostDlls,
             &rang, p.hostParm, p.langCode, nullptr, 0) == 0) {
        return Step::Stopped;
    }
    return Step::Done;
}

// The field is zeroed first so that nothing of a longer earlier text remains. A text that fills
// the whole field is stored without a terminator.
void writeTextField(wchar_t (&field)[kDataFieldWidth], const wchar_t* text) {
    std::fill(std::begin(field), std::end(field), L'\0');
    for (int k = 0; k < kDataFieldWidth && text[k] != L'\0'; ++k) {
        field[k] = text[k];
    }
}

// Component 2 is the transistor, and its RPtr holds the plain address of the block. Both go
// together, otherwise the record would keep pointing at freed memory.
void dropParameterBlock() {
    TracerState& s = tracerState();
    s.ParTest.reset();
    component(2).RPtr = 0;
}

// The transistor: this plugin's creation and expansion called directly,
// with the editor's values.
Step addTransistor(std::uint16_t& rang) {
    Entry found = findLibrary(kOwnLibrary);
    if (found.result == Lookup::HandleZero) {
        reportError(L"Handle=0", errors::kOwnHandleZero);
        return Step::Stopped;
    }
    if (found.result == Lookup::NotFound) {
        // Without its own entry the transistor's elements would name no
        // evaluator and no parameter block would exist for the trace.
        reportError(L"tarvex.dll not in the library table", errors::kNoOwnEntry);
        return Step::Stopped;
    }
    std::int32_t record = editorCompanions().NumEnreg;
    // The editor's record number counts from 1 and is stored less one in 16 bits: 1 becomes 0 and
    // 65536 becomes 65535, the largest value that fits.
    if (record < 1 || record > 65536) {
        reportError(L"NumEnreg=" + std::to_wstring(record) + L" names no model",
                    errors::kNoTracedModel);
        return Step::Stopped;
    }
    TracerState& s = tracerState();
    // Kept for the wiring, whose links name the transistor's elements by this kind code.
    s.transistorKind = found.entry->Composant;
    startComponent(s.NbrCompoTest, *found.entry, static_cast<std::uint16_t>(record - 1));
    AComposant& c = component(s.NbrCompoTest);
    writeTextField(c.ADonne[0], L"DGSB");
    for (int f = 1; f <= 5; ++f) {
        writeTextField(c.ADonne[f], L"0");
    }
    // make_unique value-initialises the array, so all slots are 0 when MakeCompo receives the
    // block.
    s.ParTest = std::make_unique<std::array<double, kParTestSlots>>();
    c.RLgPtr = device::kBlockBytes;
    c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s.parTest()));

    // Held until the function returns, so creation, expansion and the change to the thermal
    // resistance all happen under one lock.
    PluginLockGuard lock;
    if (!MakeCompo(c, s.parTest(), state().langCode)) {
        dropParameterBlock();
        return Step::Stopped;
    }
    device::ExpansionCall call;
    call.i = s.NbrCompoTest;
    call.j = &s.JNbrTest;
    call.A = HostArray<AComposant>(s.TestAc.data());
    call.R = HostArray<RComposant>(s.TestRc.data());
    call.Rang = &rang;
    call.UseParMos = true;
    if (!device::InitParCompo(call)) {
        dropParameterBlock();
        return Step::Stopped;
    }
    // No self-heating while a trace runs.
    s.ParTest->at(device::slot::ThermalResistance) = 0;
    return Step::Done;
}

// Points one terminal of r at another element's terminal. The kind and number are what the node
// walk compares with RComposant and RangCompo, and linked is the terminal index on the element
// found.
void link(RComposant& r, int terminal, std::uint32_t kind, std::uint16_t number,
          std::uint8_t linked) {
    r.RBorne[terminal].kind = kind;
    r.RBorne[terminal].number = number;
    r.RBorne[terminal].terminal = linked;
}

} // namespace

// Writes only the terminals listed; the others keep the links they had. The literal numbers fit
// only if the expansions numbered their elements as expected. The channel swaps the ends of the
// gate source: for N, element 2 goes to basic element 7 and element 3 to transistor element 9,
// otherwise element 2 goes to transistor element 9 and element 3 to basic element 5. The block
// must exist, since p is read at once.
void wireTestCircuit(RComposant* r, const double* p, std::uint32_t transistor) {
    constexpr std::uint32_t basic = kBasicElementKind;
    bool n = p[device::slot::Channel] == 1;
    // Only an exact 0 in the slot gives element 10 a link here. For N it is made at terminal 1,
    // otherwise at terminal 0.
    bool ownBulk = p[device::slot::BulkTied] == 0;
    link(r[0], 1, basic, 7, 1);
    link(r[1], 1, basic, 5, 0);
    if (n) {
        link(r[2], 1, basic, 7, 1);
        link(r[3], 1, transistor, 9, 1);
    } else {
        link(r[2], 1, transistor, 9, 1);
        link(r[3], 1, basic, 5, 0);
    }
    link(r[4], 0, basic, 2, 1);
    link(r[6], 1, basic, 1, 1);
    link(r[8], 1, basic, n ? 4 : 3, 1);
    if (ownBulk) {
        if (n) {
            link(r[10], 1, basic, 7, 1);
        } else {
            link(r[10], 0, basic, 5, 0);
        }
    }
    link(r[13], 0, basic, 7, 1);
}

Construction buildTestCircuit() {
    TracerState& s = tracerState();
    s.complete = false;
    s.NbrCompoTest = 0;
    s.JNbrTest = 0;
    std::uint16_t rang = 0;
    s.TestAc.resize(kTestComponents);
    s.TestRc.resize(kTestElements);
    s.ParTest.reset();
    // Index 2 is there only after the resize above. The block has just been freed, so its address
    // must not stay in the record.
    component(2).RPtr = 0;

    bool whole = true;
    for (int source = 0; source < 2; ++source) {
        Entry found = findLibrary(kSourceLibrary);
        if (found.result == Lookup::HandleZero) {
            reportError(L"Handle=0", errors::kSourceHandleZero);
            return Construction::Stopped;
        }
        Step step = addBasicComponent(found, kSourceType, rang, false);
        if (step == Step::Stopped) {
            return Construction::Stopped;
        }
        whole = whole && step == Step::Done;
        // Stepped even after a skipped source, so the transistor is always component 2, as
        // dropParameterBlock relies on.
        ++s.NbrCompoTest;
        // An expansion has to leave the cursor on its last element, and this step moves to the
        // next free one. With two elements per source it goes 0, 1, 2 and then 3, 4; nine
        // transistor elements take it to 12, and the step after them to 13, the ground.
        ++s.JNbrTest;
    }
    if (addTransistor(rang) != Step::Done) {
        return Construction::Stopped;
    }
    ++s.NbrCompoTest;
    ++s.JNbrTest;

    Entry ground = findLibrary(kSourceLibrary);
    if (ground.result == Lookup::HandleZero) {
        reportError(L"Handle=0", errors::kGroundHandleZero);
        // From here on the parameter block exists, so every stop has to drop it. addTransistor
        // does this itself for its own failures.
        dropParameterBlock();
        return Construction::Stopped;
    }
    Step step = addBasicComponent(ground, kGroundType, rang, true);
    if (step == Step::Stopped) {
        dropParameterBlock();
        return Construction::Stopped;
    }
    whole = whole && step == Step::Done;
    wireTestCircuit(s.TestRc.data(), s.parTest(), s.transistorKind);
    // Another source plugin might give other element counts: the wiring
    // above would then join the wrong terminals.
    s.complete = whole && s.NbrCompoTest == 3 && s.JNbrTest == kGround;
    return s.complete ? Construction::Complete : Construction::Incomplete;
}

} // namespace tarvex::tracer
