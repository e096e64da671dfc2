/*
 * Shows the standard open dialog, starting with a fixed file name and the running program's
 * folder, and reduces the outcome to yes or no; the chosen path goes no further than the local
 * buffer.
 */
#include "editor/file_dialog.h"

#include "host/strings.h"

#include <commdlg.h>

#include <string>
#include <vector>

namespace tarvex {

namespace {

constexpr wchar_t kInitialName[] = L"DBMos.xml";
// One entry: description "xml", pattern "DBMos*.xml".
constexpr wchar_t kFilter[] = L"xml\0DBMos*.xml\0";
constexpr DWORD kChosenPathChars = 32768;

std::wstring runningProgramFolder() {
    std::vector<wchar_t> path(kChosenPathChars, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The call returns 0 on failure and the full buffer size when the path was cut short; both
    // give an empty folder, which the dialog receives as a null initial directory.
    std::wstring folder(path.data(), n < path.size() ? n : 0);
    std::size_t cut = folder.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
}

} // namespace

bool confirmDatabaseFile(HWND owner) {
    std::vector<wchar_t> chosen(kChosenPathChars, L'\0');
    // The terminator is not copied; the zero-filled buffer already supplies it.
    std::wstring(kInitialName).copy(chosen.data(), std::size(kInitialName) - 1);
    std::wstring folder = runningProgramFolder();
    std::wstring title = LoadLangStr(text::SelectDbFile);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen.data();
    ofn.nMaxFile = kChosenPathChars;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = L"xml";
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return GetOpenFileNameW(&ofn) != FALSE && chosen[0] != L'\0';
}

} // namespace tarvex
