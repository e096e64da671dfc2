/*
 * Makes the campaign's calls inside a worker process and records what becomes of them. Worker::run
 * installs the exception filter, looks for the tool-menu object and then builds one Call per
 * number, whose own generator picks the export and its arguments. Call::begin and Call::fault
 * write straight to the shared block, so counts and progress outlive a crash. For the same reason
 * the call number and the export must be stored before the plugin is entered. An exception nothing
 * handles ends in noteFault, which leaves its details for the supervisor.
 */
#include "worker.h"

#include <windows.h>

#include <cstdarg>
#include <type_traits>

namespace campaign {

namespace {

// Windows passes the filter nothing but the exception, so the shared block has to be reachable
// from here. Worker::run sets it before it installs the filter.
Shared* sharedForFilter = nullptr;

// A fault nothing caught: noted for the supervisor, then the process ends.
LONG WINAPI noteFault(EXCEPTION_POINTERS* info) {
    if (sharedForFilter != nullptr && info != nullptr && info->ExceptionRecord != nullptr) {
        const EXCEPTION_RECORD& r = *info->ExceptionRecord;
        Progress& p = sharedForFilter->progress;
        p.faultAddress =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(r.ExceptionAddress));
        if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2) {
            // For an access violation, element 0 tells the kind of access and element 1 the
            // address touched.
            const auto touched = static_cast<std::uintptr_t>(r.ExceptionInformation[1]);
            p.dataAddress = static_cast<std::uint32_t>(touched);
            MEMORY_BASIC_INFORMATION m{};
            if (VirtualQuery(reinterpret_cast<void*>(touched), &m, sizeof m) == sizeof m) {
                // A guard page is known by being committed and closed to all access. A null
                // pointer leads to free memory, so it counts as a plain crash.
                p.onGuardPage = m.State == MEM_COMMIT && m.Protect == PAGE_NOACCESS ? 1 : 0;
            }
        }
        // Stored last, as describeFault takes a non-zero code to mean that the addresses are
        // filled in.
        p.faultCode = r.ExceptionCode;
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

LRESULT CALLBACK silentProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Answers this range of messages with 0 and leaves their parameters unread, so a sender gets
    // no data back.
    if (msg >= WM_USER && msg <= WM_USER + 10) {
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND createSilentWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = silentProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarvexCampaignSilentHost";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window, which is not shown and gets no broadcasts.
    return CreateWindowExW(0, wc.lpszClassName, L"silent", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
}

} // namespace

const char* exportName(int e) {
    // The order must follow Export, because the value is the index. The assertion checks only the
    // number of names, so two swapped ones would go unnoticed.
    static const char* const names[] = {
        "PElectro",     "Identity",    "GetTypOp",       "AreaCompo",  "RInCompo",
        "CreatePlugin", "GetCompo",    "PointCompo",     "MakeCompo",  "GetValCompo",
        "CtlValCompo",  "ImagCompo",   "DonneCompo",     "SupImage",   "ChangeCompo",
        "OpenCompo",    "NumChgCompo", "InfoCompo",      "PrintCompo", "InitParCompo",
        "CalCompo",     "CalOpera",    "QueryInterface", "AddRef",     "Release",
        "DoClick",      "Caption",     "Bitmap"};
    static_assert(sizeof names / sizeof names[0] == ExportCount);
    return e >= 0 && e < ExportCount ? names[e] : "?";
}

const char* modeName(int m) {
    return m == HostState ? "host" : "masked";
}

Modules::Modules() {
    // registerForCall picks by position: entries 0 to 3 stand in for the database library and
    // entry 4 for the mathematics library. A new name must keep that split.
    for (const wchar_t* name :
         {L"fakedb_noLoadDB.dll", L"fakedb_noReadNumDB.dll", L"fakedb_noReadPCharDB.dll",
          L"fakedb_noCloseDB.dll", L"fakemath_noFloatToStrQorv.dll"}) {
        incomplete.push_back(std::make_unique<Library>(name));
    }
}

// The mode is not part of the seed, so call k starts from the same generator state in both modes.
Call::Call(Worker& w, std::int32_t i, int m)
    : rng(w.options.seed, static_cast<std::uint64_t>(i)), worker(w), index(i), mode(m) {}

void Call::fault(Export e, Outcome o, const std::string& what) {
    ++worker.shared.tally.counts[mode][e][o];
    std::fprintf(worker.log, "%s %s call %d: %s\n", modeName(mode), exportName(e), index,
                 what.c_str());
    // Flushed at once, since the process may die in a later call and lose what is still buffered.
    std::fflush(worker.log);
}

// Runs before the plugin is entered, so a call that crashes or hangs is still counted and the
// supervisor knows which export to charge.
void Call::begin(Export e) {
    worker.shared.progress.exportId = e;
    ++worker.shared.tally.counts[mode][e][Calls];
    worker.host.reset();
}

// Reached only when the call came back. The two checks are independent, so one call can be
// recorded under both.
void Call::end(Export e, const FpState& before, const FpState& after) {
    const std::string change = fpChange(before, after);
    if (!change.empty()) {
        fault(e, FpChanged, change);
    }
    const std::string channel = worker.host.problems();
    if (!channel.empty()) {
        wrong(e, channel);
    }
}

Worker::Worker(Shared& s, const Options& o, std::FILE* l) : shared(s), options(o), log(l) {
    silentWindow = createSilentWindow();
}

// Sets up the fake database with a field count that may be zero, negative or small, and with up to
// two records of awkward values.
std::uint32_t Worker::shortDatabase(Rng& rng) {
    Library& fake = modules.shortRecords;
    fake.get<void (*)()>("FakeDb_Reset")();
    static const std::int32_t counts[] = {0, 1, 3, 17, 24, 25, -1, -1000};
    const std::int32_t fields = rng.pick(counts);
    fake.get<void (*)(std::int32_t)>("FakeDb_SetFieldCount")(fields);
    std::vector<double> values(26);
    for (double& v : values) {
        v = hostileDouble(rng);
    }
    auto add =
        fake.get<void (*)(const wchar_t*, const wchar_t*, const double*, int)>("FakeDb_AddRecord");
    const int records = static_cast<int>(rng.below(3));
    for (int k = 0; k < records; ++k) {
        // The length passed stays within the 26 values: a field count of 24 gives 24, while 0, -1
        // or -1000 gives an empty record.
        add(L"short", L"", values.data(), fields > 0 && fields < 26 ? fields : 0);
    }
    return fake.handle();
}

// Half of the twelve draws change nothing; each of the others disturbs one thing, the database,
// the mathematics library or the window. The draws come from the call's generator, so a replayed
// call gets the same registration.
void Worker::registerForCall(Rng& rng) {
    auto handleOf = [](HMODULE m) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m));
    };
    std::uint32_t db = modules.kolvar.handle();
    std::uint32_t math = modules.zerbin.handle();
    HWND window = host.handle();
    switch (rng.below(12)) {
    case 0:
        db = handleOf(modules.kernel32); // a library without a single operation
        break;
    case 1:
        math = handleOf(modules.kernel32);
        break;
    case 2:
        db = modules.incomplete[rng.below(4)]->handle();
        break;
    case 3:
        math = modules.incomplete[4]->handle();
        break;
    case 4:
        window = rng.chance(50) ? silentWindow : nullptr; // no buffer for a report
        break;
    case 5:
        db = shortDatabase(rng);
        break;
    default:
        break;
    }
    testing_support::LibraryTable table(
        {{L"TARVEX.DLL", modules.plugin.handle(), testing_support::kTarvexKind},
         {L"Zerbin.dll", math, 0x0C0C0C0C},
         {L"kolvar.dll", db, 0x0B0B0B0B}});
    modules.plugin.get<PElectroFn>("PElectro")(window, window, 9, table.ref(), 0);
}

// Takes no generator, so using it does not shift a call's later draws.
void Worker::registerSoundly() {
    testing_support::LibraryTable table(
        {{L"tarvex.dll", modules.plugin.handle(), testing_support::kTarvexKind},
         {L"zerbin.dll", modules.zerbin.handle(), 0x0C0C0C0C},
         {L"kolvar.dll", modules.kolvar.handle(), 0x0B0B0B0B}});
    modules.plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, table.ref(), 0);
}

void Worker::callOne(Call& call) {
    const int exports = shared.toolMenuObject != 0 ? ExportCount : QueryInterface;
    const auto e = static_cast<Export>(call.rng.below(static_cast<std::uint32_t>(exports)));
    // Registration is itself what PElectro tests, so callRegistration does it alone. It is done
    // anew before every other export, as the previous call may have left a disturbed one.
    if (e != PElectro) {
        registerForCall(call.rng);
    }
    switch (e) {
    case PElectro:
        callRegistration(call);
        break;
    case Identity:
    case GetTypOp:
    case AreaCompo:
    case RInCompo:
        callConstants(call, e);
        break;
    case GetCompo:
    case GetValCompo:
    case CtlValCompo:
    case InfoCompo:
    case PrintCompo:
        callTexts(call, e);
        break;
    case PointCompo:
    case MakeCompo:
        callCreation(call, e);
        break;
    case ImagCompo:
    case DonneCompo:
    case SupImage:
        callSymbols(call, e);
        break;
    case ChangeCompo:
    case OpenCompo:
    case NumChgCompo:
        callModelChange(call, e);
        break;
    case InitParCompo:
    case CalCompo:
    case CalOpera:
        callDevice(call, e);
        break;
    // CreatePlugin comes here together with the object's slots.
    default:
        callToolMenu(call, e);
        break;
    }
}

void Worker::makeFault(Call& call) {
    testing_support::GuardedBlock buffer(8);
    // Volatile, so that the division happens at run time and is not worked out or dropped by the
    // compiler.
    volatile double zero = 0;
    call.make(Identity, [&] {
        switch (call.index % 5) {
        case 0: { // a trap of the host's floating-point state
            // Traps only where division by zero is unmasked, as in the host's state. In the masked
            // state it just gives infinity.
            volatile double quotient = 1 / zero;
            (void)quotient;
            break;
        }
        case 1: // one byte past a buffer
            // The block holds 8 bytes and ends at the guard page, so index 8 is that page's first
            // byte.
            buffer.data()[8] = 1;
            break;
        case 2:
            Sleep(INFINITE);
            break;
        case 3: { // the caller's control word not given back
            // Differs from both control words the campaign uses, 1332 and 037F, so the comparison
            // after the call sees a change in either mode.
            const std::uint16_t control = 0x027F;
            asm volatile("fldcw %0" : : "m"(control));
            break;
        }
        default:
            break;
        }
    });
    // Nothing goes wrong inside the fifth call, so its fault is reported by hand once make has
    // returned.
    if (call.index % 5 == 4) {
        call.wrong(Identity, "made on purpose");
    }
}

void Worker::run(int mode, std::int32_t from, std::int32_t count) {
    sharedForFilter = &shared;
    // An error box would keep the process waiting for a click, and the supervisor would take a
    // crash for a hang.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(noteFault);
    // Known before the first call, so that a call replays alone.
    if (void* object = createToolMenuObject(modules.plugin)) {
        // The flag widens the range callOne draws from. The object was only wanted as proof, so
        // its reference is given back through slot 2, which is Release in every COM table.
        shared.toolMenuObject = 1;
        using CountFn = ULONG(__stdcall*)(void*);
        (*static_cast<CountFn* const*>(object))[2](object);
    }
    for (std::int32_t k = from; k < from + count; ++k) {
        // Written before the Call exists, so that a death while its arguments are being prepared
        // is charged to the right number. The supervisor's hang timer also restarts when this
        // changes.
        shared.progress.call = k;
        Call call(*this, k, mode);
        if (options.selfCheck) {
            makeFault(call);
        } else {
            callOne(call);
        }
    }
    // Set only after the whole range. A worker that stops earlier leaves it 0, and the supervisor
    // then starts another for the remaining calls.
    shared.progress.finished = 1;
}

} // namespace campaign
