// No window manager runs on the virtual display, so no one draws the title
// bars and Wine waits in vain for one to take each window. Under Wine the
// windows of this test program draw their own (an option read when the
// display driver starts, before the first window), so that screenshots show
// the title bars. Elsewhere the key means nothing.
#include <windows.h>

#include <string>

namespace {

std::wstring programName() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    std::size_t cut = full.find_last_of(L"\\/");
    return cut == std::wstring::npos ? full : full.substr(cut + 1);
}

[[maybe_unused]] const bool kOwnTitleBars = [] {
    std::wstring key = L"Software\\Wine\\AppDefaults\\" + programName() + L"\\X11 Driver";
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", REG_SZ, L"N",
                           2 * sizeof(wchar_t)) == ERROR_SUCCESS;
}();

} // namespace
