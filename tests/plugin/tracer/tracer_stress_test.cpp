// 200 starts and stops with the cursor moving over the plot, half of them on
// a model whose every drain-current evaluation reports to the host from
// inside the solver (while the measurement holds the math library's lock and
// the cursor read-out wants it). Nothing may hang, and no thread, handle or
// GDI object may be left over: they are counted before and after.
#include "tracer_window_driver.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tracer_test {
namespace {

int threadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        n += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return n;
}

// Handles, GDI objects and windows are counted by probing every value they
// can take: this Wine answers GetProcessHandleCount and GetGuiResources with 0.
int handleCount() {
    int n = 0;
    for (std::uintptr_t h = 4; h < 0x40000; h += 4) {
        DWORD flags = 0;
        n += GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags) ? 1 : 0;
    }
    return n;
}

int gdiObjectCount() {
    int n = 0;
    for (std::uintptr_t h = 1; h <= 0xFFFF; ++h) {
        n += GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0 ? 1 : 0;
    }
    return n;
}

int windowCount() {
    int n = 0;
    for (std::uintptr_t h = 0x20; h <= 0xFFFF; h += 2) {
        HWND w = reinterpret_cast<HWND>(h);
        DWORD pid = 0;
        if (IsWindow(w) && GetWindowThreadProcessId(w, &pid) != 0 && pid == GetCurrentProcessId()) {
            ++n;
        }
    }
    return n;
}

struct Counts {
    int threads, handles, gdi, windows;
};

Counts counts() {
    return {threadCount(), handleCount(), gdiObjectCount(), windowCount()};
}

int peakThreads = 0;

void cycles(TracerEnvironment& env, int record, int count) {
    env.importModel(record);
    TracerWindow w(env);
    for (int k = 0; k < count; ++k) {
        int before = w.stops();
        w.clickAfficher();
        peakThreads = std::max(peakThreads, threadCount());
        for (int m = 0; m < 8; ++m) {
            w.mouseAt(40 + (k * 37 + m * 61) % 500, 10 + (k * 13 + m * 29) % 240);
            pumpFor(1, w.handle());
        }
        if (w.afficherDown()) {
            w.clickAfficher();
        }
        ASSERT_TRUE(w.waitForStops(before + 1, 30000)) << "cycle " << k;
    }
}

TEST(TracerStress, StartsAndStopsLeaveNothingBehind) {
    TracerEnvironment env;
    // One cycle first: the libraries' and the system's own first-use objects.
    cycles(env, TRN10, 1);
    env.host.clear();
    Counts before = counts();
    cycles(env, TRN10VX0, 100);
    int reports = env.count(L"0101;", L"Dp[23]=0");
    cycles(env, TRN10, 100);
    pumpFor(50);
    Counts after = counts();
    std::printf("threads %d -> %d (%d while tracing), handles %d -> %d, GDI objects %d -> %d, "
                "windows %d -> %d; evaluation reports from inside the solver: %d\n",
                before.threads, after.threads, peakThreads, before.handles, after.handles,
                before.gdi, after.gdi, before.windows, after.windows, reports);
    EXPECT_GE(reports, 100);
    EXPECT_GT(peakThreads, before.threads); // the counting sees the measurement thread
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_EQ(after.windows, before.windows);
}

} // namespace
} // namespace tracer_test
