// Netlist names and model names are compared without regard to case.
#pragma once

#include <cwctype>
#include <string>

namespace host {

inline std::wstring lower(std::wstring s) {
    for (auto& c : s) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return s;
}

} // namespace host
