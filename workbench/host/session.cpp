#include "session.h"

#include "console.h"
#include "export_signatures.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    auto slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

HMODULE loadBeside(const wchar_t* name) {
    std::wstring path = programFolder() + L"\\" + name;
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        printErrorLine(std::wstring(L"host: cannot load ") + path);
    }
    return module;
}

// The database's reports, each shown once: the plugin opens the database
// again for every export, so one bad file reports the same failure often.
std::vector<std::wstring>& databaseReports() {
    static std::vector<std::wstring> reports;
    return reports;
}

void __stdcall showDatabaseReport(const wchar_t* text) {
    if (text == nullptr) {
        return;
    }
    auto& reports = databaseReports();
    if (std::find(reports.begin(), reports.end(), text) == reports.end()) {
        reports.emplace_back(text);
        printErrorLine(std::wstring(L"database message: ") + text);
    }
}

// The language of the user's interface, as the simulator passes it.
std::uint16_t userLanguage() {
    if (const char* forced = std::getenv("TARVEX_LANG")) {
        return static_cast<std::uint16_t>(std::atoi(forced));
    }
    return static_cast<std::uint16_t>(PRIMARYLANGID(GetUserDefaultUILanguage()));
}

} // namespace

Session::Session() : language_(userLanguage()) {
    plugin_ = loadBeside(L"Tarvex.dll");
    database_ = loadBeside(L"kolvar.dll");
    math_ = loadBeside(L"zerbin.dll");
    basics_ = loadBeside(L"qx41.dll");
    if (plugin_ == nullptr) {
        throw std::runtime_error("Tarvex.dll is missing");
    }
    if (auto setReport = find<SetDBReportFn>(database_, "SetDBReport")) {
        setReport(&showDatabaseReport);
    }
    // Entry 3: one solve pass per point; entry 5: the solver tolerance.
    settings_.resize(10);
    settings_[3] = 1.0;
    settings_[5] = 1e-9;
    buildTable();
    registerPlugin();
}

std::size_t Session::databaseFailures() const {
    return databaseReports().size();
}

Session::~Session() {
    for (HMODULE m : {basics_, math_, database_, plugin_}) {
        if (m != nullptr) {
            FreeLibrary(m);
        }
    }
}

void Session::buildTable() {
    struct Entry {
        const wchar_t* name;
        HMODULE module;
        std::uint32_t kind;
    };
    const Entry entries[] = {{L"tarvex.dll", plugin_, kTarvexKind},
                             {L"kolvar.dll", database_, 0},
                             {L"zerbin.dll", math_, 0},
                             {L"qx41.dll", basics_, kQx41Kind}};
    table_.resize(static_cast<std::int32_t>(std::size(entries)) + 1); // a zero entry ends it
    int k = 0;
    for (const Entry& e : entries) {
        if (e.module == nullptr) {
            continue;
        }
        TabLibDll& entry = table_[k++];
        wcsncpy(entry.Name, e.name, kLibraryNameWidth);
        entry.Handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.module));
        entry.Composant = e.kind;
    }
}

void Session::registerPlugin() {
    using PElectroFn =
        void(__stdcall*)(HWND, HWND, std::uint32_t, TabLibDll* const*, std::uint32_t);
    auto pElectro = find<PElectroFn>(plugin_, "PElectro");
    if (pElectro == nullptr) {
        throw std::runtime_error("Tarvex.dll has no PElectro");
    }
    pElectro(window_.handle(), window_.handle(), language_, table_.ref(), 0);
}

} // namespace host
