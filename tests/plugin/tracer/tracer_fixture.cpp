/*
 * Builds the environment in which the linked tracer code runs against the loaded libraries. The
 * constructor registers the plugin twice, once inside the loaded Tarvex.dll and once in the linked
 * copy, with the same host window and library table. The linked copy's state outlives one
 * environment, so the destructor clears it for the next. Models come in through the plugin's own
 * database functions and end up in the editor value set, and the pump functions keep window
 * messages moving while a test waits.
 */
#include "tracer_fixture.h"

#include "editor/editor_computations.h"
#include "editor/par_mos.h"
#include "host/db_library.h"
#include "host/plugin_state.h"
#include "host/registration.h"
#include "tracer/tracer_state.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tracer_test {

namespace {

constexpr std::uint32_t kMathKind = 0x11110001;
constexpr std::uint32_t kDbKind = 0x11110002;

void resetPluginState() {
    tarvex::tracer::releaseTestCircuit();
    tarvex::tracer::TracerState& t = tarvex::tracer::tracerState();
    t.ValTempera = t.ValIdMx = t.ValVdMx = t.ValIncVg = t.ValVgsMax = 0;
    tarvex::ParMos() = tarvex::EditorValueSet{};
    tarvex::editorCompanions() = tarvex::EditorCompanions{};
    tarvex::PluginState& s = tarvex::state();
    s.hostWnd = s.ownerWnd = nullptr;
    s.mathLib = s.dbLib = nullptr;
    s.hostDlls = nullptr;
    s.hostParm = nullptr;
}

} // namespace

std::unique_ptr<LibraryTable> usualTable(const LibrarySet& libs) {
    return std::make_unique<LibraryTable>(
        std::initializer_list<LibraryEntry>{{L"zerbin.dll", libs.zerbin.handle(), kMathKind},
                                            {L"kolvar.dll", libs.kolvar.handle(), kDbKind},
                                            {L"qx41.dll", libs.qx41.handle(), kBasicElementKind},
                                            {L"tarvex.dll", libs.tarvex.handle(), kTarvexKind}});
}

TracerEnvironment::TracerEnvironment(std::uint16_t lang) : langCode(lang) {
    SetEnvironmentVariableW(L"TARVEX_DB_DIR", TRACER_DB_DIR);
    table = usualTable(libs);
    for (int k = 0; k < settings.count(); ++k) {
        settings[k] = 0;
    }
    settings[3] = 1;    // one solve pass per point
    settings[5] = 1e-9; // the solver's tolerance
    // The plugin's own exports report to the same host (its evaluations).
    libs.tarvex.get<PElectroFn>("PElectro")(host.handle(), host.handle(), lang, table->ref(), 0);
    tarvex::state().module = libs.tarvex.module();
    tarvex::registerWithHost(host.handle(), host.handle(), lang, table->ref());
    // The state keeps references into `table` and `settings`, which this object owns, so they must
    // not be replaced while the state still refers to them.
    tarvex::state().hostDlls = table->ref();
    tarvex::state().hostParm = settings.ref();
}

// The body runs before the members are destroyed, so the state lets go of the host window, the
// table and the settings while they still exist.
TracerEnvironment::~TracerEnvironment() {
    resetPluginState();
}

void TracerEnvironment::useTable(const std::vector<LibraryEntry>& entries) {
    customTable = std::make_unique<GuardedHostArray<TabLibDll>>(static_cast<int>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        TabLibDll& e = (*customTable)[static_cast<int>(k)];
        std::memset(&e, 0, sizeof e);
        // At most kLibraryNameWidth characters are copied; a shorter name ends in zeros because
        // the record was cleared first.
        for (std::size_t c = 0; c < entries[k].name.size() && c < kLibraryNameWidth; ++c) {
            e.Name[c] = entries[k].name[c];
        }
        e.Handle = entries[k].handle;
        e.Composant = entries[k].kind;
    }
    // Only the linked copy is switched over. Tarvex.dll is not registered again here, and `table`
    // stays alive.
    tarvex::state().hostDlls = customTable->ref();
}

void TracerEnvironment::importModel(int record) {
    if (!tarvex::db::open(900) || !tarvex::db::readNumbers(record, 901)) {
        throw std::runtime_error("cannot read the model record");
    }
    std::wstring name = tarvex::db::readText(record, tarvex::db::kTextField1, 902).value_or(L"");
    tarvex::db::close(903);
    const std::vector<double>& v = tarvex::state().tabV;
    tarvex::EditorValueSet& m = tarvex::ParMos();
    // Both the current and the base value are set, so the parameter starts out unmodified. at()
    // throws if the record delivered fewer fields than are read here.
    auto set = [&](tarvex::EditorParameter& p, int field) { p.current = p.base = v.at(field); };
    set(m.d, 4);
    set(m.L, 5);
    set(m.l, 3);
    set(m.Eox, 17);
    set(m.Ni, 22);
    set(m.Wi, 2);
    set(m.Wm, 19);
    set(m.Na, 1);
    set(m.Nox, 21);
    set(m.Xs, 20);
    m.EpsR = v.at(6);
    // The channel type is stored as a double; rounding turns 0.9999999 into 1 where a plain cast
    // would give 0.
    m.TypeCanal = static_cast<std::int32_t>(std::lround(v.at(0)));
    // Runs once all the inputs above are in ParMos.
    if (!tarvex::CalParPhys()) {
        throw std::runtime_error("no derived quantities");
    }
    tarvex::editorCompanions().NomCompo = name;
    tarvex::editorCompanions().NumEnreg = record;
    // Drops whatever was reported during the import, so a test counts only its own texts.
    host.clear();
}

std::wstring TracerEnvironment::number(long double v) const {
    std::vector<wchar_t> buffer(5000, L'\0');
    libs.zerbin.get<FloatToStrQorvFn>("FloatToStrQorv")(v, buffer.data(), 5000);
    return buffer.data();
}

long double TracerEnvironment::parse(const std::wstring& text) const {
    return libs.zerbin.get<StrQorvToFloatFn>("StrQorvToFloat")(text.c_str());
}

std::vector<std::wstring> TracerEnvironment::texts(const std::wstring& prefix) const {
    std::vector<std::wstring> found;
    for (const std::wstring& t : host.texts()) {
        // rfind with start position 0 can match only at the beginning; an empty prefix matches
        // every text.
        if (t.rfind(prefix, 0) == 0) {
            found.push_back(t);
        }
    }
    return found;
}

int TracerEnvironment::count(const std::wstring& prefix, const std::wstring& containing) const {
    int n = 0;
    for (const std::wstring& t : texts(prefix)) {
        // Counts texts, not occurrences: a text containing the string twice adds 1.
        n += t.find(containing) != std::wstring::npos ? 1 : 0;
    }
    return n;
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message the dialog manager has handled must not be dispatched again. The window is
            // checked each time because an earlier message may have destroyed it.
            if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &msg)) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested after the queue is drained and before the time-out, so even a time-out of 0 gives
        // `done` one chance.
        if (done()) {
            return true;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        // Sleeps until input arrives but at most 5 ms, so a condition changed by another thread is
        // noticed without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms, HWND dialog) {
    // The condition is never true, so the full time is pumped and the false result means nothing.
    pumpUntil([] { return false; }, ms, dialog);
}

} // namespace tracer_test
