// A math library for tests: a plain number format that tests can predict,
// and a call log. Built in variants that lack one operation each.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
std::wstring callLog;
HANDLE mutex = nullptr;
} // namespace

extern "C" {

// "%.6g" of the value: predictable for tests, unlike the host notation.
__stdcall void FloatToStrQorv(long double value, wchar_t* buffer, std::int32_t capacity) {
    callLog += L"FloatToStrQorv;";
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    wchar_t text[64];
    swprintf(text, 64, L"%.6g", static_cast<double>(value));
    std::wstring s(text);
    std::size_t n = s.size() < static_cast<std::size_t>(capacity - 1) ? s.size() : capacity - 1;
    s.copy(buffer, n);
    buffer[n] = L'\0';
}

__stdcall long double StrQorvToFloat(const wchar_t* text) {
    callLog += L"StrQorvToFloat;";
    return text != nullptr ? static_cast<long double>(_wtof(text)) : 0.0L;
}

__stdcall HANDLE MathLock() {
    callLog += L"MathLock;";
    if (mutex == nullptr) {
        mutex = CreateMutexW(nullptr, FALSE, nullptr);
    }
    return mutex;
}

void FakeMath_Reset() {
    callLog.clear();
}
const wchar_t* FakeMath_Log() {
    return callLog.c_str();
}
}
