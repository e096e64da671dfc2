#include "session.h"

#include "console.h"
#include "export_signatures.h"
#include "options.h"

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

constexpr std::uint16_t kEnglish = 9;

// Whether the plugin has texts in a language: its string table holds the
// language's text 134 ("MOS ", the start of every destruction message).
bool pluginKnows(HMODULE plugin, unsigned code) {
    const unsigned id = code * 1000 + 134;
    wchar_t text[64] = {};
    return id <= 0xFFFF && LoadStringW(plugin, id, text, 64) > 0;
}

// The language of the user's interface, as the simulator passes it:
// TARVEX_LANG when it names one the plugin has, else the system's, else
// English; a TARVEX_LANG that names none is reported.
std::uint16_t userLanguage(HMODULE plugin) {
    if (const char* forced = std::getenv("TARVEX_LANG")) {
        auto code = wholeNumber(fromUtf8(forced), 0, 0xFFFF);
        if (code && pluginKnows(plugin, static_cast<unsigned>(*code))) {
            return static_cast<std::uint16_t>(*code);
        }
        printErrorLine(L"host: TARVEX_LANG=" + fromUtf8(forced) +
                       L" is no language code of the plugin's; the texts come in English (9)");
        return kEnglish;
    }
    auto system = static_cast<std::uint16_t>(PRIMARYLANGID(GetUserDefaultUILanguage()));
    return pluginKnows(plugin, system) ? system : kEnglish;
}

} // namespace

Session::Session() {
    plugin_ = loadBeside(L"Tarvex.dll");
    database_ = loadBeside(L"kolvar.dll");
    math_ = loadBeside(L"zerbin.dll");
    basics_ = loadBeside(L"qx41.dll");
    if (plugin_ == nullptr) {
        throw std::runtime_error("Tarvex.dll is missing");
    }
    language_ = userLanguage(plugin_);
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
