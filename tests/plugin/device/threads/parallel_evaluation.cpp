// CalCompo from four threads at once on the transistors of the bundled
// database, each thread at temperatures of its own (two of them in a
// Pascal-family host's floating-point state), while the host's thread runs
// the locked exports: every result (operations 1, 2 and 5: currents,
// voltages, self-heated temperatures, destruction messages) must have the
// same bits as the same evaluation made alone on one thread. The evaluation
// keeps temperature state shared by all threads without a lock; this is
// where that would show.
//
//   parallel_evaluation [--evaluations N] [--seed S]
//
// N evaluations in all (default 400000), over a list of evaluation points
// drawn with seed S. Exit status 0 only when every result matched.
#include "export_signatures.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"
#include "support/registered_workbench.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

constexpr int kThreads = 4;
constexpr int kPointsPerThread = 2048;
constexpr int kElementsPerTransistor = 9;
// The own elements of the N-channel and P-channel networks: the drain
// current (position 1) and the three gate capacitances (4, 5, 8).
constexpr int kOwnElements[] = {1, 4, 5, 8};

struct Options {
    long long evaluations = 400000;
    unsigned long long seed = 18;
};

class Rng {
  public:
    explicit Rng(unsigned long long seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    unsigned long long next() {
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high).
    long double in(long double low, long double high) {
        return low + (high - low) * static_cast<long double>(next() >> 11) / 9007199254740992.0L;
    }
    unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 32) % n); }

  private:
    unsigned long long state_;
};

// One evaluation: the element, its operation, the voltages of the
// transistor's nine elements, the previous time point's, the temperature.
struct Point {
    int element;
    std::uint16_t op;
    int component;
    long double vm[kElementsPerTransistor];
    long double par[kElementsPerTransistor];
    long double celsius;
    long double timeStep;
};

// What one evaluation gives back, bit for bit.
struct Result {
    std::uint8_t failed;
    std::int16_t ok;
    Extended iq, ai, vi, temperature;
    std::wstring messages; // the destruction messages of operation 5
    bool operator==(const Result& o) const {
        return failed == o.failed && ok == o.ok && sameBits(iq, o.iq) && sameBits(ai, o.ai) &&
               sameBits(vi, o.vi) && sameBits(temperature, o.temperature) && messages == o.messages;
    }
};

// What differs between two results, for the report.
std::string difference(const Result& got, const Result& want) {
    std::string what;
    auto value = [](const Extended& e) { return std::to_string(static_cast<double>(e.load())); };
    auto field = [&](const char* name, const Extended& g, const Extended& w) {
        if (!sameBits(g, w)) {
            what += std::string(" ") + name + " " + value(g) + " (alone " + value(w) + ")";
        }
    };
    if (got.failed != want.failed) {
        what += " result " + std::to_string(got.failed) + " (alone " + std::to_string(want.failed) +
                ")";
    }
    if (got.ok != want.ok) {
        what += " Ok " + std::to_string(got.ok) + " (alone " + std::to_string(want.ok) + ")";
    }
    field("iq", got.iq, want.iq);
    field("Ai", got.ai, want.ai);
    field("Vi", got.vi, want.vi);
    field("temperature", got.temperature, want.temperature);
    if (got.messages != want.messages) {
        what += " messages differ";
    }
    return what;
}

// The circuit the threads share: every bundled model created and expanded
// through the exports, as a host does before a simulation.
struct Circuit {
    int transistors = 0;
    std::unique_ptr<GuardedHostArray<AComposant>> components;
    std::unique_ptr<GuardedHostArray<RComposant>> elements;
    std::vector<std::unique_ptr<GuardedBlock>> blocks;
};

Circuit buildCircuit(Library& plugin, int models) {
    Circuit c;
    c.transistors = models;
    c.components = std::make_unique<GuardedHostArray<AComposant>>(models);
    c.elements = std::make_unique<GuardedHostArray<RComposant>>(models * kElementsPerTransistor);
    auto make = plugin.get<MakeCompoFn>("MakeCompo");
    auto init = plugin.get<InitParCompoFn>("InitParCompo");
    for (int k = 0; k < models; ++k) {
        AComposant& a = (*c.components)[k];
        std::memset(&a, 0, sizeof a);
        a.RComposant = kTarvexKind;
        a.RNumCompo = static_cast<std::uint16_t>(k);
        a.RangCompo = static_cast<std::uint16_t>(k + 1);
        std::memcpy(a.ADonne[0], L"DGSB", 10);
        for (int f = 1; f <= 5; ++f) {
            a.ADonne[f][0] = L'0';
        }
        c.blocks.push_back(std::make_unique<GuardedBlock>(536));
        auto* dp = reinterpret_cast<double*>(c.blocks.back()->data());
        a.RPtr = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(dp));
        make(nullptr, static_cast<std::uint32_t>(k), c.components->ref(), nullptr, nullptr, dp, 9);
        std::uint16_t cursor = static_cast<std::uint16_t>(k * kElementsPerTransistor);
        std::uint16_t rang = cursor;
        init(nullptr, static_cast<std::uint32_t>(k), &cursor, c.components->ref(),
             c.elements->ref(), nullptr, &rang, nullptr, 9, nullptr, 0);
    }
    for (int e = 0; e < models * kElementsPerTransistor; ++e) {
        (*c.elements)[e].Indice = static_cast<std::int16_t>(e);
    }
    return c;
}

// The evaluation points of thread t: its own temperatures, biases over
// every region of both channel types.
std::vector<Point> pointsOf(int t, const Circuit& c, unsigned long long seed) {
    Rng rng(seed * 31 + static_cast<unsigned long long>(t));
    const long double temperatures[kThreads][3] = {
        {-40, 0, 25}, {27, 50, 85}, {100, 125, 150}, {-55, 75, 175}};
    std::vector<Point> points(kPointsPerThread);
    for (Point& p : points) {
        p.component = static_cast<int>(rng.below(static_cast<unsigned>(c.transistors)));
        p.element = p.component * kElementsPerTransistor + kOwnElements[rng.below(4)];
        // Operation 5 commits: destruction checks and self-heating.
        static const std::uint16_t ops[] = {1, 2, 5};
        p.op = ops[rng.below(3)];
        for (int e = 0; e < kElementsPerTransistor; ++e) {
            p.vm[e] = rng.in(-2, 12);
            p.par[e] = rng.in(-2, 12);
        }
        p.celsius = temperatures[t][rng.below(3)];
        p.timeStep = rng.in(1e-6L, 1e-3L);
    }
    return points;
}

// The vectors of one thread, as a solver keeps them.
class ThreadState {
  public:
    explicit ThreadState(const Circuit& c)
        : n_(c.transistors * kElementsPerTransistor), ai_(n_), vi_(n_), vm_(n_), par_(n_),
          par2_(c.transistors) {
        for (int e = 0; e < n_; ++e) {
            ai_[e] = vi_[e] = vm_[e] = par_[e] = Extended::of(0);
        }
        for (int k = 0; k < c.transistors; ++k) {
            par2_[k] = Extended::of(25);
        }
    }

    Result evaluate(TCalCompo calCompo, const Circuit& c, const Point& p) {
        const int first = p.component * kElementsPerTransistor;
        for (int e = 0; e < kElementsPerTransistor; ++e) {
            vm_[first + e].store(p.vm[e]);
            par_[first + e].store(p.par[e]);
        }
        par2_[p.component].store(p.celsius);
        // What an operation leaves unwritten must not carry over from the last.
        ai_[p.element] = vi_[p.element] = Extended::of(-7);
        Extended iq = Extended::of(-1);
        std::int16_t ok = -1;
        messages_[0] = L'\0';
        Result r{};
        r.failed =
            calCompo(p.op, c.components->ref(), c.elements->ref(), 9, nullptr, p.element, ai_.ref(),
                     vi_.ref(), &iq, vm_.ref(), p.element, par_.ref(), par2_.ref(), 0, 25,
                     p.timeStep, 0, messages_, kMessageChars, nullptr, &ok, nullptr, 0);
        r.ok = ok;
        r.iq = iq;
        r.ai = ai_[p.element];
        r.vi = vi_[p.element];
        r.temperature = par2_[p.component];
        r.messages = messages_;
        return r;
    }

  private:
    static constexpr int kMessageChars = 400;
    int n_;
    GuardedHostArray<Extended> ai_, vi_, vm_, par_, par2_;
    wchar_t messages_[kMessageChars + 1] = {};
};

void setHostState(bool host) {
    const std::uint16_t control = host ? 0x1332 : 0x037F;
    const std::uint32_t mxcsr = host ? 0x1900 : 0x1F80;
    asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr) : "memory");
}

// The locked exports on the host's thread, on a circuit of their own: the
// catalogue, each model's info text, symbol and refresh. Their texts and
// results are compared with those of the same calls made before the threads.
class HostThreadCalls {
  public:
    HostThreadCalls(Library& plugin, int models)
        : plugin_(plugin), circuit_(buildCircuit(plugin, models)) {}

    // Call j of a round: the catalogue, then per model its info text, its
    // symbol (made and given back) and its refresh.
    int callsPerRound() const { return 1 + 3 * circuit_.transistors; }
    std::wstring call(int j) {
        wchar_t text[8192];
        if (j == 0) {
            plugin_.get<GetCompoFn>("GetCompo")(text, 8192, 9, 0);
            return text;
        }
        const int k = (j - 1) / 3;
        switch ((j - 1) % 3) {
        case 0:
            plugin_.get<InfoCompoFn>("InfoCompo")(0, static_cast<std::uint32_t>(k), 0,
                                                  circuit_.components->ref(), 0, 0, text, 8192, 9);
            return text;
        case 1: {
            HBITMAP bitmap = nullptr;
            plugin_.get<ImagCompoFn>("ImagCompo")(k + 1, &bitmap, 0);
            const bool made = bitmap != nullptr;
            plugin_.get<SupImageFn>("SupImage")(&bitmap);
            return made && bitmap == nullptr ? L"bitmap" : L"no bitmap";
        }
        default:
            return plugin_.get<ChangeCompoFn>("ChangeCompo")(0, static_cast<std::uint32_t>(k), 0,
                                                             circuit_.components->ref(), nullptr, 0,
                                                             9) != 0
                       ? L"failed"
                       : L"refreshed";
        }
    }

  private:
    Library& plugin_;
    Circuit circuit_;
};

bool parse(int argc, char** argv, Options& o) {
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--evaluations" && k + 1 < argc) {
            o.evaluations = std::atoll(argv[++k]);
        } else if (a == "--seed" && k + 1 < argc) {
            o.seed = std::strtoull(argv[++k], nullptr, 0);
        } else {
            return false;
        }
    }
    return o.evaluations > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: parallel_evaluation [--evaluations N] [--seed S]\n");
        return 2;
    }
    RegisteredWorkbench workbench;
    Library& plugin = workbench.plugin;
    const int models = workbench.modelCount();
    if (models <= 0) {
        std::fprintf(stderr, "no models in DBMos.xml\n");
        return 2;
    }
    const Circuit circuit = buildCircuit(plugin, models);
    const auto calCompo = plugin.get<TCalCompo>("CalCompo");

    // The reference: every thread's points evaluated here, one after the other.
    std::vector<std::vector<Point>> points;
    std::vector<std::vector<Result>> expected;
    {
        ThreadState alone(circuit);
        for (int t = 0; t < kThreads; ++t) {
            points.push_back(pointsOf(t, circuit, o.seed));
            std::vector<Result> results;
            for (const Point& p : points.back()) {
                results.push_back(alone.evaluate(calCompo, circuit, p));
            }
            expected.push_back(std::move(results));
        }
    }
    HostThreadCalls hostCalls(plugin, models);
    std::vector<std::wstring> hostExpected;
    for (int j = 0; j < hostCalls.callsPerRound(); ++j) {
        hostExpected.push_back(hostCalls.call(j));
    }

    int withMessages = 0;
    for (const auto& results : expected) {
        for (const Result& r : results) {
            withMessages += r.messages.empty() ? 0 : 1;
        }
    }
    std::printf("%d evaluation points, %d of them with destruction messages\n",
                kThreads * kPointsPerThread, withMessages);
    std::printf("CalCompo on %d transistors from %d threads (seed %llu, %lld evaluations), "
                "locked exports on the host's thread\n",
                models, kThreads, o.seed, o.evaluations);
    std::fflush(stdout);
    const DWORD started = GetTickCount();
    std::atomic<long long> mismatches{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    const long long perThread = (o.evaluations + kThreads - 1) / kThreads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            setHostState(t % 2 == 0); // threads 0 and 2 in the host's state
            ThreadState state(circuit);
            const auto& mine = points[static_cast<std::size_t>(t)];
            const auto& want = expected[static_cast<std::size_t>(t)];
            // Each thread walks its list from another start, with another stride.
            std::size_t k = static_cast<std::size_t>(t) * 397;
            const std::size_t stride = 1 + 2 * static_cast<std::size_t>(t);
            for (long long n = 0; n < perThread; ++n) {
                k = (k + stride) % mine.size();
                const Result got = state.evaluate(calCompo, circuit, mine[k]);
                if (!(got == want[k]) && mismatches.fetch_add(1) < 10) {
                    std::printf("thread %d, point %zu (operation %u):%s\n", t, k,
                                static_cast<unsigned>(mine[k].op),
                                difference(got, want[k]).c_str());
                }
            }
            setHostState(false);
            --running;
        });
    }
    long long hostCallsMade = 0, hostMismatches = 0;
    do {
        const int j = static_cast<int>(hostCallsMade % hostCalls.callsPerRound());
        if (hostCalls.call(j) != hostExpected[static_cast<std::size_t>(j)]) {
            ++hostMismatches;
        }
        ++hostCallsMade;
    } while (running.load() > 0);
    for (auto& t : threads) {
        t.join();
    }
    const double seconds = (GetTickCount() - started) / 1000.0;
    std::printf("%lld evaluations in %.2f s: %lld differ; %lld locked export calls on the "
                "host's thread meanwhile: %lld differ\n",
                perThread * kThreads, seconds, mismatches.load(), hostCallsMade, hostMismatches);
    return mismatches.load() == 0 && hostMismatches == 0 ? 0 : 1;
}
