// The tracer window's full default trace against the workbench host's
// headless `trace` of the same model, in the same run: the window's family
// from the click on Afficher to the stop message (solving, the hand-overs to
// the window's thread and the drawing), and `tarvexhost.exe trace --timing`
// (solving only, and the whole command). Run from the bin folder:
//   wine ./tracer_bench.exe [runs]
#include "editor/par_mos.h"
#include "tracer/tracer_state.h"
#include "tracer_window_driver.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tracer_test;

// Counter ticks become seconds through the counter's frequency: 25000 ticks at 10 MHz give 0.0025.
double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

// Waits for the next stop message, serving every message meanwhile.
void waitForStop(TracerWindow& w, int stops) {
    // The inner loop must empty the queue before the next wait: MsgWaitForMultipleObjects wakes
    // only for input that has arrived since the queue was last looked at, so a message left behind
    // could sleep there unserved.
    while (w.stops() < stops) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

// Times in seconds. All three stay 0 when the command cannot be started, and a figure whose text
// is not found in the output stays 0 too.
struct Headless {
    double wall = 0, solve = 0;
    long points = 0;
};

// `tarvexhost.exe trace MODEL --timing`: its own solve time and the whole command.
Headless headlessTrace(const wchar_t* model) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    // The security attributes make both ends inheritable; the child needs only the writing one, so
    // the reading end is taken back.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command =
        std::wstring(L"tarvexhost.exe trace ") + model + L" --timing --out tracer_bench_out";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    Headless h;
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
        return h;
    }
    // While this process still holds a writing end, the pipe never reports its end and the read
    // loop below would not finish.
    CloseHandle(write);
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    // Reading comes before the wait for the process: a child blocked on a full pipe would never
    // exit.
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        out.append(buffer, n);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    QueryPerformanceCounter(&t1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(read);
    h.wall = seconds(t0, t1);
    // The figure sits between the last comma before the marker and the marker itself: ", 12.5 ms
    // in all" gives 0.0125 s.
    std::size_t at = out.find(" ms in all");
    if (at != std::string::npos) {
        std::size_t from = out.rfind(", ", at);
        h.solve = std::atof(out.c_str() + from + 2) / 1000;
    }
    std::size_t points = out.find(" points written");
    if (points != std::string::npos) {
        std::size_t from = out.rfind('\n', points);
        h.points = std::atol(out.c_str() + (from == std::string::npos ? 0 : from + 1));
    }
    return h;
}

// An even count gives the upper of the two middle values: of four, v[2].
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TracerEnvironment env;
    env.importModel(TRN10);
    TracerWindow w(env);
    std::vector<double> window, solve, wall;
    long windowPoints = 0, headlessPoints = 0;
    for (int r = 0; r < runs; ++r) {
        // Read before the click, so that the wait ends at this run's stop and not at an earlier
        // one.
        int stops = w.stops();
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        w.clickAfficher();
        waitForStop(w, stops + 1);
        QueryPerformanceCounter(&t1);
        window.push_back(seconds(t0, t1));
        const auto& s = tarvex::tracer::tracerState();
        long curves = 0;
        // Counts the gate steps with both ends included: from 2 to 5 by 1 makes 4 curves, hence
        // 2072 points below.
        for (long double vg = tarvex::ParMos().Vt0; vg <= s.ValVgsMax; vg += s.ValIncVg) {
            ++curves;
        }
        windowPoints = curves * 518;
        Headless h = headlessTrace(L"TRN10");
        solve.push_back(h.solve);
        wall.push_back(h.wall);
        headlessPoints = h.points;
        env.host.clear();
    }
    // Each median is taken on its own, so the solve and wall figures may come from different runs;
    // the point counts are the last run's.
    double wWin = median(window), wSolve = median(solve), wWall = median(wall);
    std::printf("window trace (click to stop message): %.1f ms, about %ld points, %.2f us/point\n",
                wWin * 1e3, windowPoints, wWin * 1e6 / static_cast<double>(windowPoints));
    std::printf("headless trace: solve %.1f ms, whole command %.1f ms, %ld points, %.2f us/point "
                "(solve)\n",
                wSolve * 1e3, wWall * 1e3, headlessPoints,
                wSolve * 1e6 / static_cast<double>(headlessPoints > 0 ? headlessPoints : 1));
    // Both serve as divisors; without a headless result the comparison is left out.
    if (wSolve > 0 && headlessPoints > 0) {
        double perPoint = (wWin / static_cast<double>(windowPoints)) /
                          (wSolve / static_cast<double>(headlessPoints));
        std::printf("window / headless: %.1f x per point (solve), %.1f x the whole command\n",
                    perPoint, wWin / wWall);
    }
    std::printf("medians of %d runs\n", runs);
    return 0;
}
