// kolvar's save killed midway loses nothing. A child process saves the
// database over and over, each save changing one field back or forth; it is
// killed after a random delay. Afterwards DBMos.xml must be, byte for byte,
// either the file before that save or the file after it, and load with
// every record; a temporary file a killed save leaves behind must not stop
// the next save.
//
//   save_kill [--kills N] [--seed S] [--models M]
//
// Exit status 0 only when every kill left a whole file.
#include "guard_page.h"
#include "kolvar_api.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kDbName = L"DBMos.xml";
// The event a saving process sets once it runs, named after its parent.
std::wstring readyEventName(unsigned long parent) {
    return L"TarvexSaveKillReady-" + std::to_wstring(parent);
}
// The field the saves change, and its two values (texts of different length).
constexpr int kField = 3;
constexpr double kOld = 1e-4;
constexpr double kNew = 1.2345678901234567e-4;

using Kolvar = kolvar_test::KolvarApi;

int reportsSeen = 0;
void __stdcall countReport(const wchar_t* text) {
    ++reportsSeen;
    std::fwprintf(stderr, L"kolvar reports: %ls\n", text);
}

std::string readBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes;
}

void writeBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The bundled models repeated until there are `models` of them, so that a
// save takes long enough to be killed in the middle of its writing.
std::string largeDatabase(int models) {
    std::ifstream in("DBMos.xml", std::ios::binary);
    const std::string bundled((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const std::size_t first = bundled.find("<model>");
    const std::size_t end = bundled.rfind("</DBMos>");
    if (first == std::string::npos || end == std::string::npos) {
        return {};
    }
    std::vector<std::string> blocks;
    for (std::size_t at = first; at < end;) {
        const std::size_t close = bundled.find("</model>", at);
        blocks.push_back(bundled.substr(at, close + 8 - at));
        at = bundled.find("<model>", close);
        if (at == std::string::npos) {
            break;
        }
    }
    std::string out = bundled.substr(0, first);
    for (int k = 0; k < models; ++k) {
        std::string block = blocks[static_cast<std::size_t>(k) % blocks.size()];
        const std::size_t name = block.find("</name>");
        std::string suffix = "-";
        suffix += std::to_string(k);
        block.insert(name, suffix);
        out += block + "\n  ";
    }
    out += bundled.substr(end);
    return out;
}

// One save that flips field 3 of record 1; true without a report.
bool flipAndSave(Kolvar& db) {
    const int before = reportsSeen;
    std::int32_t fields = 0;
    db.LoadDB(kDbName, &fields);
    std::vector<double> values(static_cast<std::size_t>(fields));
    db.ReadNumDB(1, values.data(), fields - 1);
    values[kField] = values[kField] == kOld ? kNew : kOld;
    db.WriteNumDB(1, values.data(), fields - 1);
    db.SaveDB(kDbName);
    db.CloseDB();
    return reportsSeen == before;
}

int childMain(unsigned long parent) {
    Kolvar db;
    if (!db.complete()) {
        return 2;
    }
    db.SetDBReport(countReport);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEventName(parent).c_str());
    SetEvent(ready);
    for (;;) {
        flipAndSave(db);
    }
}

// The database loads whole through kolvar: every record, and record 1's
// field read into a guarded buffer holding one of the two values.
bool loadsWhole(Kolvar& db, int models) {
    std::int32_t fields = 0;
    const int records = db.LoadDB(kDbName, &fields);
    bool ok = records == models && fields >= 26;
    if (ok) {
        kolvar_test::GuardedValues values(static_cast<std::size_t>(fields));
        db.ReadNumDB(1, values.data(), fields - 1);
        ok = values[kField] == kOld || values[kField] == kNew;
        kolvar_test::GuardedTextBuffer name;
        db.ReadPCharDB(models, 1, name.data());
        ok = ok && name.text().find(L"-" + std::to_wstring(models - 1)) != std::wstring::npos;
    }
    db.CloseDB();
    return ok;
}

std::vector<std::wstring> temporaryFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name != kDbName) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

struct Options {
    int kills = 12;
    unsigned long long seed = 18;
    int models = 3000;
};

int parentMain(const Options& o) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"tarvex-save-kill-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder.c_str());
    const std::wstring path = folder + L"\\" + kDbName;
    const std::string large = largeDatabase(o.models);
    if (large.empty()) {
        std::fprintf(stderr, "no bundled DBMos.xml beside the program\n");
        return 2;
    }
    writeBytes(path, large);

    Kolvar db;
    if (!db.complete()) {
        std::fprintf(stderr, "kolvar.dll is missing or incomplete\n");
        return 2;
    }
    db.SetDBReport(countReport);
    // The two files a save may leave: the database as kolvar writes it with
    // either value of the field.
    const DWORD t0 = GetTickCount();
    bool ok = flipAndSave(db);
    const DWORD saveMs = GetTickCount() - t0 + 1;
    const std::string first = readBytes(path);
    ok = ok && flipAndSave(db);
    const std::string second = readBytes(path);
    if (!ok || first == second || !loadsWhole(db, o.models)) {
        std::fprintf(stderr, "the saves before the kills failed\n");
        return 2;
    }
    std::printf(
        "save_kill: seed %llu, %d kills, %d models (%zu and %zu bytes), one save about %lu ms\n",
        o.seed, o.kills, o.models, first.size(), second.size(), static_cast<unsigned long>(saveMs));
    std::fflush(stdout);

    HANDLE ready =
        CreateEventW(nullptr, TRUE, FALSE, readyEventName(GetCurrentProcessId()).c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    unsigned long long state = o.seed * 0x9E3779B97F4A7C15ull + 1;
    int broken = 0, asFirst = 0, asSecond = 0, laterSavesFailed = 0;
    for (int k = 0; k < o.kills; ++k) {
        ResetEvent(ready);
        std::wstring command =
            L"\"" + std::wstring(self) + L"\" --child " + std::to_wstring(GetCurrentProcessId());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi)) {
            std::fprintf(stderr, "cannot start the saving process\n");
            return 2;
        }
        WaitForSingleObject(ready, 30000);
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const DWORD delay = static_cast<DWORD>((state >> 33) % (3 * saveMs + 1));
        Sleep(delay);
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);

        const std::string now = readBytes(path);
        const bool whole = (now == first || now == second) && loadsWhole(db, o.models);
        asFirst += now == first ? 1 : 0;
        asSecond += now == second ? 1 : 0;
        if (!whole) {
            ++broken;
            std::printf("kill %d after %lu ms: DBMos.xml is neither file (%zu bytes)\n", k,
                        static_cast<unsigned long>(delay), now.size());
            writeBytes(path, first);
        }
        // What a killed save left must not stop the next one.
        const std::string expected = readBytes(path) == first ? second : first;
        if (!flipAndSave(db) || readBytes(path) != expected) {
            ++laterSavesFailed;
            std::printf("kill %d: the next save failed\n", k);
        }
    }
    const auto leftovers = temporaryFiles(folder);
    std::printf("%d kills: %d left the file before the save, %d the file after it, %d neither; "
                "%d later saves failed; %zu temporary files left beside the database\n",
                o.kills, asFirst, asSecond, broken, laterSavesFailed, leftovers.size());
    for (const auto& name : leftovers) {
        DeleteFileW((folder + L"\\" + name).c_str());
    }
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    CloseHandle(ready);
    return broken == 0 && laterSavesFailed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--child" && k + 1 < argc) {
            return childMain(std::strtoul(argv[k + 1], nullptr, 10));
        } else if (a == "--kills" && k + 1 < argc) {
            o.kills = std::atoi(argv[++k]);
        } else if (a == "--seed" && k + 1 < argc) {
            o.seed = std::strtoull(argv[++k], nullptr, 0);
        } else if (a == "--models" && k + 1 < argc) {
            o.models = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: save_kill [--kills N] [--seed S] [--models M]\n");
            return 2;
        }
    }
    return parentMain(o);
}
