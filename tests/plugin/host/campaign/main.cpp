// The bad-call campaign at the plugin's boundary. Every export (and the
// tool-menu object's slots, when the plugin hands it out) is called with
// what a careless or hostile host could pass, every buffer and array ending
// at a no-access page, once with every floating-point exception masked and
// once in a Pascal-family host's state (x87 1332, MXCSR 1900).
//
//   bad_call_campaign [--seed S] [--calls N] [--mode masked|host] [--from K]
//
// makes N calls per mode (call k's arguments depend only on S and k, so
// `--from K --calls 1` replays call K alone) and prints, per export, the
// calls made and how many crashed, touched a guard page, hung, left the
// floating-point state changed or returned a wrong kind of result. The calls
// run in worker processes; a worker that dies or hangs is counted against
// its call and the next one carries on. Exit status 0 only without a fault.
//
//   bad_call_campaign --self-check --mode host --calls 5 --hang-seconds 2
//
// makes one fault of each kind on purpose instead, through the same
// machinery, and succeeds only when each is counted once, where it belongs.
#include "campaign.h"
#include "campaign_db.h"
#include "worker.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace campaign {

namespace {

// startWorker puts this switch on the command line, followed by the mapping's name. That name
// being non-empty is what makes wmain run as a worker.
constexpr const wchar_t* kWorkerFlag = L"--worker";

// An unknown switch, an unknown mode or a switch without its value makes the whole command line
// invalid. Numbers are read with base 0, so 0x10 is 16 and 010 is 8, and text that is no number
// reads as 0.
bool parse(int argc, wchar_t** argv, Options& o, std::wstring& mapping) {
    for (int k = 1; k < argc; ++k) {
        const std::wstring a = argv[k];
        // A value switch in last place fails its own test, falls through the other branches and
        // ends at the final `return false`.
        const bool hasValue = k + 1 < argc;
        if (a == L"--seed" && hasValue) {
            o.seed = std::wcstoull(argv[++k], nullptr, 0);
        } else if (a == L"--calls" && hasValue) {
            o.calls = static_cast<std::int32_t>(std::wcstol(argv[++k], nullptr, 0));
        } else if (a == L"--from" && hasValue) {
            o.from = static_cast<std::int32_t>(std::wcstol(argv[++k], nullptr, 0));
        } else if (a == L"--hang-seconds" && hasValue) {
            o.hangSeconds = static_cast<int>(std::wcstol(argv[++k], nullptr, 0));
        } else if (a == L"--self-check") {
            o.selfCheck = true;
        } else if (a == L"--mode" && hasValue) {
            const std::wstring m = argv[++k];
            if (m == L"masked") {
                o.onlyMode = Masked;
            } else if (m == L"host") {
                o.onlyMode = HostState;
            } else {
                return false;
            }
        } else if (a == kWorkerFlag && hasValue) {
            mapping = argv[++k];
        } else {
            return false;
        }
    }
    // Call numbers count up from `from`, so neither value may be negative. Zero calls are accepted
    // and start no worker.
    return o.calls >= 0 && o.from >= 0;
}

// The supervisor creates the block, backed by the paging file, and workers open it by name. Null
// comes back when either the mapping or its view fails. The handle and the view are not closed
// here, so they last as long as the process.
Shared* mapShared(const std::wstring& name, bool create, HANDLE& mapping) {
    mapping = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(Shared), name.c_str())
                     : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) {
        return nullptr;
    }
    return static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
}

// Loads the database through the library itself and returns what LoadDB reports, or 0 when the
// library or the function is not there. The supervisor compares the result with the number of
// models it wrote; a worker keeps it for its calls.
int countModels() {
    HMODULE kolvar = LoadLibraryW(L"kolvar.dll");
    if (kolvar == nullptr) {
        return 0;
    }
    auto load =
        reinterpret_cast<LoadDBFn>(reinterpret_cast<void*>(GetProcAddress(kolvar, "LoadDB")));
    auto close =
        reinterpret_cast<CloseDBFn>(reinterpret_cast<void*>(GetProcAddress(kolvar, "CloseDB")));
    std::int32_t fields = 0;
    const int n = load != nullptr ? load(L"DBMos.xml", &fields) : 0;
    if (close != nullptr) {
        close();
    }
    FreeLibrary(kolvar);
    return n;
}

// Returns 2 when the mapping, the mode or the log is not to be had. `finished` is then still 0, so
// the supervisor handles it like a worker that died.
int workerMain(const Options& o, const std::wstring& mappingName) {
    HANDLE mapping = nullptr;
    Shared* shared = mapShared(mappingName, false, mapping);
    if (shared == nullptr || o.onlyMode < 0) {
        return 2;
    }
    // The supervisor sets this variable before it starts any worker, and the worker inherits it
    // with the environment.
    wchar_t logPath[MAX_PATH];
    GetEnvironmentVariableW(L"TARVEX_CAMPAIGN_LOG", logPath, MAX_PATH);
    std::FILE* log = _wfopen(logPath, L"a");
    if (log == nullptr) {
        return 2;
    }
    Worker worker(*shared, o, log);
    worker.models = countModels();
    // Here --from and --calls are the range the supervisor gave this worker, which after a fault
    // is only the rest of the mode's calls.
    worker.run(o.onlyMode, o.from, o.calls);
    std::fclose(log);
    return 0;
}

// A worker process for `count` calls of `mode` from call `from`, with the
// supervisor's seed.
PROCESS_INFORMATION startWorker(const Options& o, int mode, std::int32_t from, std::int32_t count,
                                const std::wstring& mappingName) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The path is quoted because it may contain spaces. The mode is spelled out even when the user
    // gave none, since workerMain refuses to run without one. --hang-seconds is left out because
    // only the supervisor keeps time.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --seed " + std::to_wstring(o.seed) +
                           L" --mode " + (mode == HostState ? L"host" : L"masked") + L" --from " +
                           std::to_wstring(from) + L" --calls " + std::to_wstring(count) +
                           (o.selfCheck ? L" --self-check " : L" ") + kWorkerFlag + L" " +
                           mappingName;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. No handles are inherited; the worker finds the mapping by name and the log by
    // path.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        // A null process handle is the sign of failure superviseMode looks for.
        pi.hProcess = nullptr;
    }
    return pi;
}

std::string describeFault(const Progress& p, DWORD exitCode) {
    char text[200];
    // The code is non-zero only if noteFault ran in the worker. A process that ended another way,
    // by calling exit for instance, leaves just its exit status to report.
    if (p.faultCode != 0) {
        std::snprintf(text, sizeof text, "exception %08X at %08X (data %08X)%s",
                      static_cast<unsigned>(p.faultCode), static_cast<unsigned>(p.faultAddress),
                      static_cast<unsigned>(p.dataAddress),
                      p.onGuardPage ? ", on a guard page" : "");
    } else {
        std::snprintf(text, sizeof text, "worker ended with status %lu",
                      static_cast<unsigned long>(exitCode));
    }
    return text;
}

// Runs calls [from, from + count) of `mode` in workers until all are made.
void superviseMode(const Options& o, int mode, Shared& shared, const std::wstring& mappingName,
                   std::FILE* log) {
    // Each pass starts one worker for all calls still to make. With calls 0 to 99 and a crash in
    // call 37, the next worker gets --from 38 --calls 62.
    std::int32_t next = o.from;
    const std::int32_t end = o.from + o.calls;
    while (next < end) {
        // Cleared before the start so that the last worker's fault is not read as this one's.
        // Setting the call number here means that a worker dying before its first call is charged
        // with that call, and the loop still moves on.
        shared.progress = Progress{};
        shared.progress.call = next;
        PROCESS_INFORMATION pi = startWorker(o, mode, next, end - next, mappingName);
        if (pi.hProcess == nullptr) {
            std::fprintf(stderr, "cannot start a worker\n");
            std::exit(2);
        }
        // No call has the number -1, so the first poll starts the clock. The worker's start-up
        // counts towards the time of its first call, because the call number does not change in
        // between.
        std::int32_t lastCall = -1;
        DWORD stuckSince = GetTickCount();
        bool hung = false;
        while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
            const std::int32_t now = shared.progress.call;
            if (now != lastCall) {
                lastCall = now;
                stuckSince = GetTickCount();
            } else if (GetTickCount() - stuckSince > static_cast<DWORD>(o.hangSeconds) * 1000u) {
                TerminateProcess(pi.hProcess, 0xDEAD);
                // TerminateProcess only asks for the end. Waiting makes sure the worker writes
                // nothing more to the shared block before it is read below.
                WaitForSingleObject(pi.hProcess, INFINITE);
                hung = true;
                break;
            }
        }
        DWORD exitCode = 0;
        GetExitCodeProcess(pi.hProcess, &exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // Both conditions are needed: a worker can finish its calls and still die while it shuts
        // down. That death is charged to the last call.
        if (shared.progress.finished != 0 && exitCode == 0) {
            return;
        }
        const std::int32_t call = shared.progress.call;
        const int e = shared.progress.exportId;
        // A hang outranks the others, and a fault on a guard page is counted there and not as a
        // crash as well. The worker is gone by now, so nothing else changes the tally.
        const Outcome outcome = hung ? Hung : shared.progress.onGuardPage ? GuardPage : Crashed;
        ++shared.tally.counts[mode][e][outcome];
        std::fprintf(log, "%s %s call %d: %s\n", modeName(mode), exportName(e), call,
                     hung ? "no return" : describeFault(shared.progress, exitCode).c_str());
        std::fflush(log);
        // The faulty call is not tried again, so every pass moves forward by at least one call.
        next = call + 1;
    }
}

void printTally(const Shared& shared, int mode) {
    std::printf("\n%s: x87 %s, MXCSR %s\n", mode == HostState ? "host's state" : "masked",
                mode == HostState ? "1332" : "037F", mode == HostState ? "1900" : "1F80");
    std::printf("%-15s %8s %8s %6s %5s %11s %6s\n", "export", "calls", "crashed", "guard", "hung",
                "fp-changed", "wrong");
    // The tool menu's slots get rows only when a worker found the object. This relies on
    // QueryInterface being the first of them in Export, with the plain exports before it.
    const int exports = shared.toolMenuObject != 0 ? ExportCount : QueryInterface;
    long long total[OutcomeCount] = {};
    for (int e = 0; e < exports; ++e) {
        const auto& c = shared.tally.counts[mode][e];
        std::printf("%-15s %8d %8d %6d %5d %11d %6d\n", exportName(e), c[Calls], c[Crashed],
                    c[GuardPage], c[Hung], c[FpChanged], c[WrongResult]);
        for (int k = 0; k < OutcomeCount; ++k) {
            total[k] += c[k];
        }
    }
    std::printf("%-15s %8lld %8lld %6lld %5lld %11lld %6lld\n", "all", total[Calls], total[Crashed],
                total[GuardPage], total[Hung], total[FpChanged], total[WrongResult]);
}

long long faults(const Shared& shared) {
    long long n = 0;
    for (const auto& mode : shared.tally.counts) {
        for (const auto& e : mode) {
            // Starting at Crashed leaves the number of calls out of the sum. A new kind of fault
            // has to lie between Crashed and OutcomeCount to be counted.
            for (int k = Crashed; k < OutcomeCount; ++k) {
                n += e[k];
            }
        }
    }
    return n;
}

// The self-check's verdict: each kind of fault seen once, where it belongs.
int selfCheckVerdict(const Shared& shared) {
    // makeFault does everything under Identity and picks the fault from the call number modulo 5,
    // so five calls in a row give one of each kind. Only the host's mode is looked at, because the
    // division by zero traps only there. The call count must be 5 too, since calls that died are
    // counted as well.
    const auto& c = shared.tally.counts[HostState][Identity];
    const bool each = c[Calls] == 5 && c[Crashed] == 1 && c[GuardPage] == 1 && c[Hung] == 1 &&
                      c[FpChanged] == 1 && c[WrongResult] == 1;
    std::printf("\nself-check: %s\n",
                each ? "each fault made on purpose was seen, once, where it belongs"
                     : "a fault made on purpose was missed or misplaced");
    return each ? 0 : 1;
}

// The order matters: the database and both environment variables must be in place before the first
// worker starts, as workers inherit the environment. The process number in the folder's and the
// mapping's name keeps campaigns that run at the same time apart.
int supervisorMain(const Options& o) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"tarvex-campaign-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const int written = writeCampaignDatabase(folder);
    SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder.c_str());
    const int models = countModels();
    // Without this check a library that read no models, or only some of them, would go unnoticed
    // and the calls would run against a poorer database.
    if (written == 0 || models != written) {
        std::fprintf(stderr, "the campaign's database did not load: %d models written, %d read\n",
                     written, models);
        return 2;
    }
    const std::wstring logPath = folder + L"\\faults.log";
    SetEnvironmentVariableW(L"TARVEX_CAMPAIGN_LOG", logPath.c_str());
    // The workers append to the same file: every writer appends.
    if (std::FILE* empty = _wfopen(logPath.c_str(), L"w")) {
        std::fclose(empty);
    }
    std::FILE* log = _wfopen(logPath.c_str(), L"a");

    const std::wstring mappingName = L"TarvexCampaign-" + std::to_wstring(GetCurrentProcessId());
    HANDLE mapping = nullptr;
    Shared* shared = mapShared(mappingName, true, mapping);
    if (shared == nullptr || log == nullptr) {
        std::fprintf(stderr, "cannot set up the campaign\n");
        return 2;
    }
    // Zeroes the tally and the tool-menu flag once for both modes. superviseMode later resets only
    // the progress, so the counts build up across workers.
    std::memset(shared, 0, sizeof *shared);

    std::printf("Bad-call campaign: seed %llu, calls %d to %d per mode, %d models\n",
                static_cast<unsigned long long>(o.seed), o.from, o.from + o.calls - 1, models);
    std::printf(
        "replay one call: bad_call_campaign --seed %llu --mode masked|host --from K --calls 1\n",
        static_cast<unsigned long long>(o.seed));
    // The run can take long, and redirected output is buffered, so the header and the replay line
    // are pushed out first.
    std::fflush(stdout);
    const DWORD started = GetTickCount();
    for (int mode = 0; mode < ModeCount; ++mode) {
        if (o.onlyMode < 0 || o.onlyMode == mode) {
            superviseMode(o, mode, *shared, mappingName, log);
        }
    }
    // Closed before the clean-up, because Windows would not delete the log while it is open here,
    // and the folder could then not be removed.
    std::fclose(log);
    for (int mode = 0; mode < ModeCount; ++mode) {
        if (o.onlyMode < 0 || o.onlyMode == mode) {
            printTally(*shared, mode);
        }
    }
    std::printf("\n%.1f s\n", (GetTickCount() - started) / 1000.0);
    // Faults are expected here, so the verdict on the tally sets the exit status and not the
    // number of faults. RemoveDirectoryW takes only an empty folder, which is why both files go
    // first.
    if (o.selfCheck) {
        DeleteFileW(logPath.c_str());
        DeleteFileW((folder + L"\\DBMos.xml").c_str());
        RemoveDirectoryW(folder.c_str());
        return selfCheckVerdict(*shared);
    }
    const long long n = faults(*shared);
    if (n != 0) {
        std::printf("\n%lld faults (seed %llu):\n", n, static_cast<unsigned long long>(o.seed));
        if (std::FILE* in = _wfopen(logPath.c_str(), L"r")) {
            char line[512];
            int shown = 0;
            // Prints at most 200 pieces of the log, which is deleted right afterwards. A line
            // longer than 511 characters is read in several pieces, and each of them counts.
            while (std::fgets(line, sizeof line, in) != nullptr && shown++ < 200) {
                std::fputs(line, stdout);
            }
            std::fclose(in);
        }
    }
    DeleteFileW(logPath.c_str());
    DeleteFileW((folder + L"\\DBMos.xml").c_str());
    RemoveDirectoryW(folder.c_str());
    return n == 0 ? 0 : 1;
}

} // namespace

} // namespace campaign

int wmain(int argc, wchar_t** argv) {
    campaign::Options options;
    std::wstring mapping;
    if (!campaign::parse(argc, argv, options, mapping)) {
        std::fprintf(stderr, "usage: bad_call_campaign [--seed S] [--calls N] [--mode masked|host] "
                             "[--from K] [--hang-seconds T]\n");
        return 2;
    }
    // Status 2 stands for a campaign that could not run, while the supervisor returns 1 for one
    // that ran and found faults.
    return mapping.empty() ? campaign::supervisorMain(options)
                           : campaign::workerMain(options, mapping);
}
