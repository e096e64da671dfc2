/*
 * Turns error codes into short texts by trying the most specific source first: a fixed table, then
 * the system's message, then the bare number. Result codes that wrap a Win32 error are unwrapped
 * and take the Win32 route, so the same failure reads alike from either kind of call.
 */
#include "error_text.h"

#include <cstdio>
#include <iterator>

namespace kolvar {

namespace {

struct CodeText {
    DWORD code;
    const wchar_t* text;
};

// Matched by exact code, and returned without the number that system texts carry.
constexpr CodeText kWin32Texts[] = {
    {ERROR_FILE_NOT_FOUND, L"file not found"},
    {ERROR_PATH_NOT_FOUND, L"folder not found"},
    {ERROR_ACCESS_DENIED, L"access denied"},
    {ERROR_SHARING_VIOLATION, L"the file is in use by another program"},
    {ERROR_LOCK_VIOLATION, L"the file is locked by another program"},
    {ERROR_WRITE_PROTECT, L"the medium is write-protected"},
    {ERROR_DISK_FULL, L"the disk is full"},
    {ERROR_HANDLE_DISK_FULL, L"the disk is full"},
    {ERROR_INVALID_NAME, L"invalid file name"},
    {ERROR_FILENAME_EXCED_RANGE, L"file name too long"},
    {ERROR_NOT_ENOUGH_MEMORY, L"out of memory"},
    {ERROR_OUTOFMEMORY, L"out of memory"},
};

// The search is linear, so the order is free. Entries are looked up only for codes from 0xC00CEE00
// to 0xC00CEEFF; one outside that range would never be found.
constexpr CodeText kXmlTexts[] = {
    {0xC00CEE01, L"the file ends in the middle of the XML"},
    {0xC00CEE02, L"the text is not valid UTF-8"},
    {0xC00CEE03, L"unsupported encoding switch"},
    {0xC00CEE04, L"unrecognised encoding signature"},
    {0xC00CEE21, L"white space expected"},
    {0xC00CEE22, L"';' expected"},
    {0xC00CEE23, L"'>' expected"},
    {0xC00CEE24, L"quote expected"},
    {0xC00CEE25, L"'=' expected"},
    {0xC00CEE26, L"'<' is not allowed here"},
    {0xC00CEE2B, L"invalid character"},
    {0xC00CEE2C, L"invalid character in a name"},
    {0xC00CEE2D, L"syntax error"},
    {0xC00CEE39, L"a name was expected"},
    {0xC00CEE61, L"invalid character in a name"},
    {0xC00CEE62, L"misplaced colon in a name"},
    {0xC00CEE3A, L"more than one root element"},
    {0xC00CEE3B, L"an end tag does not match its start tag"},
    {0xC00CEE3C, L"an attribute appears twice"},
    {0xC00CEE47, L"undeclared entity"},
    {0xC00CEE4F, L"document type definitions are not allowed"},
};

std::wstring hex(HRESULT result) {
    wchar_t digits[16];
    std::swprintf(digits, std::size(digits), L"0x%08lX", static_cast<unsigned long>(result));
    return digits;
}

// The system allocates the text and stores its address through the cast pointer, so it must be
// released with LocalFree. Inserts are ignored because no arguments are passed for placeholders
// such as %1. An unknown code gives an empty string, on which both callers fall back to the
// number.
std::wstring systemText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                               reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result;
    if (n > 0 && text != nullptr) {
        result.assign(text, n);
        // System messages end in a full stop and a line break; both go, so that the number in
        // brackets can follow on the same line.
        while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' ||
                                   result.back() == L' ' || result.back() == L'.')) {
            result.pop_back();
        }
    }
    if (text != nullptr) {
        ::LocalFree(text);
    }
    return result;
}

} // namespace

std::wstring describeWin32Error(DWORD code) {
    for (const CodeText& entry : kWin32Texts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    std::wstring text = systemText(code);
    std::wstring number = L"error " + std::to_wstring(code);
    return text.empty() ? number : text + L" (" + number + L")";
}

std::wstring describeResult(HRESULT result) {
    // For example, 0x80070005 has the Win32 facility and code 5, and so becomes "access denied".
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
        return describeWin32Error(static_cast<DWORD>(HRESULT_CODE(result)));
    }
    if (result == E_OUTOFMEMORY) {
        return L"out of memory";
    }
    const DWORD code = static_cast<DWORD>(result);
    // Masking the low byte recognises the whole family: 0xC00CEE3B becomes 0xC00CEE00. A member
    // missing from the table is still reported as malformed XML, with its number alone.
    if ((code & 0xFFFFFF00u) == 0xC00CEE00u) {
        for (const CodeText& entry : kXmlTexts) {
            if (entry.code == code) {
                return L"malformed XML: " + std::wstring(entry.text) + L" (" + hex(result) + L")";
            }
        }
        return L"malformed XML (" + hex(result) + L")";
    }
    std::wstring text = systemText(code);
    return text.empty() ? L"error " + hex(result) : text + L" (" + hex(result) + L")";
}

} // namespace kolvar
