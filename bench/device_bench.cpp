// Nanoseconds per evaluation of the exported CalCompo of the built
// Tarvex.dll: the drain-current element and the gate-capacitance elements of
// four transistors (two N, two P channel) that the plugin's own InitParCompo
// expanded into a host element array, with the bias changing at every call
// as it does between solver iterations. Median of several runs.
#include "calcompo_call.h"
#include "host_array.h"
#include "host_records.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using InitParCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, std::uint16_t*, PTAcRef,
                                                PTRcRef, TabDllRef, std::uint16_t*, PTPaRef,
                                                std::uint32_t, double*, std::uint32_t);

constexpr int kTransistors = 4;
constexpr int kElements = 9 * kTransistors;
constexpr int kRuns = 7;
constexpr int kCallsPerRun = 2000000;
constexpr int kOrderLength = 64; // the pattern of elements and voltages, repeated

std::vector<double> model(double channel) {
    std::vector<double> v(67, 0.0);
    const double fields[26] = {channel, 1e22, 1.792, 1e-5, 5e-8,    2e-6, 11.7, 1e-12, 2e-12,
                               3e-12,   5,    7,     0.5,  30,      2,    100,  150,   6.9e-4,
                               0,       6.56, 6.48,  1e14, 1.45e16, 50,   0,    20};
    std::copy(std::begin(fields), std::end(fields), v.begin());
    v[50] = 1;
    return v;
}

struct Circuit {
    OwnedHostArray<AComposant> A{kTransistors};
    OwnedHostArray<RComposant> R{kElements};
    std::vector<std::vector<double>> blocks;
    OwnedHostArray<Extended> Vm{kElements}, Vi{kElements}, Ai{kElements}, Par{kElements};
    OwnedHostArray<Extended> Par2{kTransistors};
    std::vector<int> drainElements;
    std::vector<int> capacitanceElements;
};

bool build(Circuit& c, InitParCompoFn initParCompo) {
    std::uint16_t cursor = 0;
    std::uint16_t counter = 0;
    c.blocks.reserve(kTransistors); // the blocks must not move
    for (int k = 0; k < kTransistors; ++k) {
        c.blocks.push_back(model(k % 2 == 0 ? 1 : 2));
        AComposant& a = c.A[k];
        a.RComposant = 0x1A2B3C4D;
        a.RangCompo = static_cast<std::uint16_t>(k + 1);
        for (int field = 1; field <= 5; ++field) {
            a.ADonne[field][0] = L'0';
        }
        a.RPtr =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c.blocks.back().data()));
        c.Par2[k].store(25);
        std::uint16_t first = cursor;
        if (initParCompo(nullptr, k, &cursor, c.A.ref(), c.R.ref(), nullptr, &counter, nullptr, 9,
                         nullptr, 0) == 0) {
            return false;
        }
        for (int e = first; e <= cursor; ++e) {
            if (c.R[e].RComposant == a.RComposant) {
                (c.R[e].RDonne[0] == 0 ? c.drainElements : c.capacitanceElements).push_back(e);
            }
        }
        ++cursor;
        ++counter;
    }
    for (int e = 0; e < kElements; ++e) {
        c.R[e].Indice = static_cast<std::int16_t>(e);
        c.Vm[e].store(0.3L + 0.1L * (e % 7)); // every branch a little different
        c.Par[e].store(0.25L);
    }
    // Gates well above threshold: the V2 elements of each network.
    for (int e : c.drainElements) {
        int gate = e + static_cast<int>(c.R[e].RDonne[2]);
        c.Vm[gate].store(3);
    }
    return true;
}

// An 80-bit store as a host's solver writes its vectors: one x87 instruction.
void storeExtended(Extended& e, long double value) {
    asm volatile("fstpt %0" : "=m"(e) : "t"(value) : "st");
}

// One run over `elements`, the own voltage changing at every call; ns per
// call, the loop's own work included.
double run(TCalCompo calCompo, Circuit& c, const std::vector<int>& elements, bool& failed,
           std::uint32_t& checksum) {
    Extended iq{};
    std::int16_t ok = 0;
    std::vector<int> order(kOrderLength);
    for (int k = 0; k < kOrderLength; ++k) {
        order[static_cast<std::size_t>(k)] =
            elements[static_cast<std::size_t>(k) % elements.size()];
    }
    long double voltages[kOrderLength];
    for (int k = 0; k < kOrderLength; ++k) {
        voltages[k] = 0.5L + k * 0.03125L;
    }
    // Called as the workbench's solver calls it: the arguments laid out once,
    // copied onto the stack at each call (calcompo_call.h).
    CalCompoArguments a{};
    a.Op = 2;
    a.A = c.A.ref();
    a.R = c.R.ref();
    a.NumLg = 9;
    a.Ai = c.Ai.ref();
    a.Vi = c.Vi.ref();
    a.Vm = c.Vm.ref();
    a.Par = c.Par.ref();
    a.Par2 = c.Par2.ref();
    a.Dxt.value = Extended::of(0);
    a.Ta.value = Extended::of(25);
    a.T.value = Extended::of(1e-6L);
    a.Ok = &ok;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kCallsPerRun; ++k) {
        int e = order[static_cast<std::size_t>(k & (kOrderLength - 1))];
        storeExtended(c.Vm[e], voltages[k & (kOrderLength - 1)]);
        failed |= callCalCompo(calCompo, a, {e, &iq, e}) != 0;
        std::uint32_t low = 0;
        std::memcpy(&low, iq.bytes + 4, sizeof low); // upper mantissa bits: no float load
        checksum += low;
    }
    auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / kCallsPerRun;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    HMODULE plugin = LoadLibraryW(L"Tarvex.dll");
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load Tarvex.dll (run from the bin folder)\n");
        return 1;
    }
    auto initParCompo = reinterpret_cast<InitParCompoFn>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "InitParCompo")));
    auto calCompo =
        reinterpret_cast<TCalCompo>(reinterpret_cast<void*>(GetProcAddress(plugin, "CalCompo")));
    Circuit c;
    if (initParCompo == nullptr || calCompo == nullptr || !build(c, initParCompo) ||
        c.drainElements.size() != kTransistors ||
        c.capacitanceElements.size() != 3 * kTransistors) {
        std::fprintf(stderr, "cannot expand the benchmark circuit\n");
        return 1;
    }
    // A Pascal-family host calls with invalid operation, division by zero
    // and overflow unmasked; a C host with everything masked.
    struct ControlWord {
        std::uint16_t bits;
        const char* what;
    };
    const ControlWord words[] = {{0x1332, "host control word 1332 (Pascal)"},
                                 {0x037F, "host control word 037F (all masked)"}};
    std::uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    bool failed = false;
    for (const ControlWord& word : words) {
        std::uint32_t checksum = 0;
        std::vector<double> drain;
        std::vector<double> capacitance;
        asm volatile("fnclex\n\tfldcw %0" : : "m"(word.bits));
        // A first run of each kind leaves the voltages as every later run
        // leaves them: the checksums of both control words must agree.
        std::uint32_t warmUp = 0;
        run(calCompo, c, c.drainElements, failed, warmUp);
        run(calCompo, c, c.capacitanceElements, failed, warmUp);
        for (int r = 0; r < kRuns; ++r) {
            drain.push_back(run(calCompo, c, c.drainElements, failed, checksum));
            capacitance.push_back(run(calCompo, c, c.capacitanceElements, failed, checksum));
        }
        asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
        std::printf("CalCompo, %d transistors, median of %d runs of %d calls, %s "
                    "(checksum %08x):\n",
                    kTransistors, kRuns, kCallsPerRun, word.what, checksum);
        std::printf("  drain-current element:    %6.1f ns per evaluation (fastest run %.1f)\n",
                    median(drain), *std::min_element(drain.begin(), drain.end()));
        std::printf("  gate-capacitance element: %6.1f ns per evaluation (fastest run %.1f)\n",
                    median(capacitance), *std::min_element(capacitance.begin(), capacitance.end()));
    }
    if (failed) {
        std::fprintf(stderr, "an evaluation failed\n");
        return 1;
    }
    FreeLibrary(plugin);
    return 0;
}
