/*
 * Converts text between the wide strings used inside the host and UTF-8, and prints lines in
 * UTF-8. Each line is converted whole, written with its newline in one call and flushed at once.
 */
#include "console.h"

#include <windows.h>

#include <cstdio>

namespace host {

std::string toUtf8(std::wstring_view text) {
    // The Windows conversion fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call only measures: a lone é gives n = 2. The explicit length keeps a terminator
    // out of the count.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring fromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

void printLine(std::wstring_view text) {
    std::string line = toUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void printErrorLine(std::wstring_view text) {
    std::string line = toUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace host
