/*
 * Keeps the host's report function in one atomic pointer, which report loads once, so a change
 * from another thread cannot come between the null test and the call.
 */
#include "report.h"

#include <atomic>

namespace kolvar {

namespace {
std::atomic<ReportFunction> reporter{nullptr};
} // namespace

void setReporter(ReportFunction function) {
    reporter.store(function);
}

void report(const std::wstring& text) {
    ReportFunction function = reporter.load();
    if (function == nullptr) {
        return;
    }
    const std::wstring message = L"kolvar.dll: " + text;
    function(message.c_str());
}

} // namespace kolvar
