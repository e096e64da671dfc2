#include "host/strings.h"

#include "host/plugin_state.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace tarvex {

namespace {
constexpr std::array<std::uint16_t, 13> kLanguages = {1,  4,  7,  9,  10, 12, 13,
                                                      16, 17, 22, 25, 33, 57};
constexpr std::uint16_t kEnglish = 9;
} // namespace

bool isKnownLanguage(std::uint16_t langCode) {
    return std::find(kLanguages.begin(), kLanguages.end(), langCode) != kLanguages.end();
}

std::wstring LoadLangStr(std::uint16_t n) {
    PluginState& s = state();
    if (!isKnownLanguage(s.langCode)) {
        s.langCode = kEnglish;
    }
    UINT id = static_cast<UINT>(s.langCode) * 1000u + n;
    // With a zero capacity LoadStringW hands out the resource text itself,
    // so texts keep their exact length, trailing blanks included.
    const wchar_t* resource = nullptr;
    int length = LoadStringW(s.module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || resource == nullptr) {
        return {};
    }
    return std::wstring(resource, static_cast<std::size_t>(length));
}

} // namespace tarvex
