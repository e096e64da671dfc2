// The library's exports: thin stdcall entries that guard the boundary and
// call the session. Floating-point exceptions are masked inside (the host
// runs with them unmasked) and no C++ exception gets back to the caller.
#include "fpu_guard.h"
#include "report.h"
#include "session.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

using namespace kolvar;

namespace {

// Building the text allocates and the host's report function runs in here, so both can throw. This
// is called from the catch handlers of a noexcept function, where an escaping exception would end
// the process; it is dropped instead.
void reportInternalError(const wchar_t* exportName, const char* what) noexcept {
    try {
        std::wstring text(exportName);
        text += L": internal error: ";
        for (const char* c = what; *c != '\0'; ++c) {
            // Through unsigned char, the byte 0xE9 becomes U+00E9; a signed char would be
            // sign-extended to 0xFFE9.
            text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        }
        report(text);
    } catch (...) {
    }
}

// Runs body and returns its result, or failure after an exception. The guard stands outside the
// try block, so it also covers the handlers and the report they send.
template <typename Result, typename Body>
Result guarded(const wchar_t* exportName, Result failure, Body&& body) noexcept {
    FpuGuard fpu;
    try {
        return body();
    } catch (const std::exception& e) {
        reportInternalError(exportName, e.what());
    } catch (...) {
        reportInternalError(exportName, "unknown exception");
    }
    return failure;
}

template <typename Body> void guardedVoid(const wchar_t* exportName, Body&& body) noexcept {
    // The dummy 0 gives a void body a result, so both kinds of export share one set of handlers.
    guarded(exportName, 0, [&] {
        body();
        return 0;
    });
}

} // namespace

extern "C" {

__stdcall std::int32_t LoadDB(const wchar_t* fileName, std::int32_t* fieldCount) {
    // After an exception the host gets 0 records, the same count session::open returns for a file
    // it cannot read.
    return guarded(L"LoadDB", 0, [&] { return session::open(fileName, fieldCount); });
}

__stdcall void ReadNumDB(std::int32_t record, double* values, std::int32_t highest) {
    guardedVoid(L"ReadNumDB", [&] { session::readNumbers(record, values, highest); });
}

__stdcall void ReadPCharDB(std::int32_t record, std::int32_t field, wchar_t* buffer) {
    guardedVoid(L"ReadPCharDB", [&] { session::readText(record, field, buffer); });
}

__stdcall void WriteNumDB(std::int32_t record, const double* values, std::int32_t highest) {
    guardedVoid(L"WriteNumDB", [&] { session::writeNumbers(record, values, highest); });
}

__stdcall void SaveDB(const wchar_t* fileName) {
    guardedVoid(L"SaveDB", [&] { session::save(fileName); });
}

__stdcall void CloseDB() {
    guardedVoid(L"CloseDB", [] { session::close(); });
}

__stdcall void SetDBReport(ReportFunction function) {
    guardedVoid(L"SetDBReport", [&] { setReporter(function); });
}

} // extern "C"
