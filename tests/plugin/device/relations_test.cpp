// The device relations linked directly: both precision profiles against
// values worked out independently (reference_values.py), their failures,
// and the cache, shared by all threads, giving exactly what a fresh computation gives.
#include "device/element_links.h"
#include "device/fast_path/cache_key.h"
#include "device/fast_path/temperature_cache.h"
#include "mos/device_relations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace tarvex::device;

// Divides by the expected value, so that must not be zero. A NaN result gives a NaN error, which
// fails EXPECT_LE instead of slipping through.
long double relativeError(long double actual, long double expected) {
    return std::fabs(actual - expected) / std::fabs(expected);
}

// Every caller gets a fresh copy and may change slots freely without affecting another test. Slots
// not set here stay zero.
std::vector<double> block() {
    std::vector<double> p(67, 0.0);
    p[0] = 1;
    p[1] = 1e22;
    p[2] = 1.792;
    p[3] = 1e-5;
    p[5] = 2e-6;
    p[6] = 11.7;
    p[17] = 6.9e-4;
    p[19] = 6.56;
    p[20] = 6.48;
    p[21] = 1e14;
    p[22] = 1.45e16;
    p[50] = 1;
    return p;
}

TEST(SolverProfile, RelationsAt25C) {
    // 25 + 273.15 is 298.15, whose nearest 32-bit value is 298.14999389..., hence the odd-looking
    // digits. A tk kept at higher precision would fail the exact comparison.
    ThermalState s = computeThermalState(block().data(), 25);
    // The temperature and the bulk potential are 32-bit values: exact.
    EXPECT_EQ(s.tk, 298.149993896484375L);
    EXPECT_EQ(s.relations.Ut, 0.3457169830799102783203L);
    EXPECT_EQ(s.relations.failure, RelationFailure::None);
    // The bound 1e-17 is about 92 times the 80-bit epsilon of 1.08e-19. Rounding to double can
    // cost up to 1.1e-16, so an intermediate result stored as a double would generally be noticed
    // here.
    EXPECT_LE(relativeError(s.relations.gamma, 0.8338590290517988679929L), 1e-17L);
    EXPECT_LE(relativeError(s.relations.Vt0, 0.8516202445109456709591L), 1e-17L);
    EXPECT_LE(relativeError(s.mobility, 0.1473508929567688156782L), 1e-17L);
    std::vector<double> p = block();
    p[0] = 2;
    EXPECT_LE(relativeError(computeThermalState(p.data(), 25).mobility, 0.04564480421703513554439L),
              1e-17L);
    // A second temperature shows how Ut scales: 353.15 / 298.15 is about 1.1845, and 0.34572 times
    // that is about 0.40949.
    ThermalState hot = computeThermalState(block().data(), 80);
    EXPECT_EQ(hot.relations.Ut, 0.4094916880130767822266L);
    EXPECT_LE(relativeError(hot.relations.Vt0, 1.040418199847128096373L), 1e-17L);
}

TEST(SolverProfile, ThresholdWithBodyEffect) {
    ThermalState s = computeThermalState(block().data(), 25);
    EXPECT_EQ(threshold(s.relations, 0, 1), s.relations.Vt0);
    // A negative second argument adds nothing: the result is exactly Vt0, as it is for zero.
    EXPECT_EQ(threshold(s.relations, -1, 1), s.relations.Vt0);
    // The shift is gamma times the growth of the root: sqrt(0.6914 + 2) - sqrt(0.6914) is about
    // 0.8090, times 0.8339 is about 0.6746, and added to 0.8516 gives 1.5262. The next check, at
    // zero, is just Vt0 times 1.05.
    EXPECT_LE(relativeError(threshold(s.relations, 2, 1), 1.526240513729156471414L), 1e-17L);
    EXPECT_LE(relativeError(threshold(s.relations, 0, 1.05), 0.8942012567364929923266L), 1e-17L);
}

TEST(SolverProfile, Failures) {
    // Each case spoils one slot and names the failure that must be reported. With 1e15, slot 1 is
    // positive but only about 0.069 of slot 22, so the ratio itself is accepted and the failure
    // appears later as NegativeRoot. The subnormal 1e-320 must still count as a usable number, not
    // as zero.
    struct Case {
        int slot;
        double value;
        RelationFailure failure;
    } cases[] = {
        {1, -1e22, RelationFailure::DopingRatio}, {1, 0, RelationFailure::DopingRatio},
        {22, -1, RelationFailure::DopingRatio},   {1, NAN, RelationFailure::DopingRatio},
        {1, 1e15, RelationFailure::NegativeRoot}, {6, -11.7, RelationFailure::NegativeRoot},
        {17, 1e-320, RelationFailure::None},      {21, INFINITY, RelationFailure::NotFinite},
        {19, NAN, RelationFailure::NotFinite},
    };
    for (const Case& c : cases) {
        std::vector<double> p = block();
        p[static_cast<std::size_t>(c.slot)] = c.value;
        EXPECT_EQ(computeThermalState(p.data(), 25).relations.failure, c.failure)
            << "slot " << c.slot << " = " << c.value;
    }
    EXPECT_EQ(computeThermalState(block().data(), 1e300L).relations.failure,
              RelationFailure::NotFinite)
        << "a temperature beyond the float range";
}

// ---- The cache ---------------------------------------------------------------------

ThermalState cached(const double* p, long double celsius) {
    // Takes the same arguments as computeThermalState, so a test can hand one key to both and
    // compare the answers.
    return thermalState(p, Extended::of(celsius));
}

bool sameState(const ThermalState& a, const ThermalState& b) {
    // Only the ten value bytes are compared, because the padding after them in a long double is
    // indeterminate. Comparing bits also tells 0.0 from -0.0 and lets a NaN match an identical
    // NaN, which == would not.
    auto same = [](long double x, long double y) { return std::memcmp(&x, &y, 10) == 0; };
    return same(a.tk, b.tk) && same(a.relations.Ut, b.relations.Ut) &&
           same(a.relations.gamma, b.relations.gamma) &&
           same(a.relations.root2Ut, b.relations.root2Ut) &&
           same(a.relations.Vt0, b.relations.Vt0) && same(a.mobility, b.mobility) &&
           a.relations.failure == b.relations.failure;
}

TEST(ThermalCache, EveryKeyInputIsSeen) {
    std::vector<double> p = block();
    const int keySlots[] = {0, 1, 2, 6, 17, 19, 20, 21, 22};
    std::mt19937 random(3);
    // The changes to p accumulate, so one run's key often differs from the previous one in a
    // single slot. A key comparison that ignored that slot would return the earlier state.
    for (int run = 0; run < 2000; ++run) {
        int s = keySlots[random() % 9];
        if (random() % 4 == 0) {
            // The smallest change a double can take.
            p[static_cast<std::size_t>(s)] = std::nextafter(p[static_cast<std::size_t>(s)], 0.0);
        } else {
            // Scaling starts from the original block, not from p, so values stay between 1.000 and
            // 1.099 times their start instead of drifting over 2000 runs.
            p[static_cast<std::size_t>(s)] =
                block()[static_cast<std::size_t>(s)] * (1 + (random() % 100) / 1000.0);
        }
        // At least a third of the runs stay at exactly 25, leaving the slots alone to tell the
        // keys apart; the others reach at most 25 + 49/7 = 32.
        long double celsius = (random() % 3 == 0) ? 25 : 25 + (random() % 50) / 7.0L;
        ASSERT_TRUE(sameState(cached(p.data(), celsius), computeThermalState(p.data(), celsius)))
            << "run " << run;
    }
}

TEST(ThermalCache, TheTemperatureByItsBits) {
    std::vector<double> p = block();
    long double t = 25;
    ThermalState a = cached(p.data(), t);
    long double tk = a.tk;
    // One step up from 25 is 2^-59, far below the 32-bit spacing of about 3e-5 near 298.
    long double next = std::nextafter(t, 30.0L); // the same 32-bit TK, another key
    EXPECT_TRUE(sameState(cached(p.data(), next), computeThermalState(p.data(), next)));
    EXPECT_EQ(cached(p.data(), t).tk, tk);
    // Since -0.0 == 0.0, only a comparison of bits keeps these two temperatures apart as keys.
    EXPECT_TRUE(sameState(cached(p.data(), -0.0L), computeThermalState(p.data(), -0.0L)));
}

// The two comparisons of a key (the SSE2 one where the processor has it,
// word by word otherwise) on the key of an entry that holds the block's state: each
// finds it, and each refuses it after a change of any single key bit.
TEST(ThermalCache, BothKeyComparisonsSeeEveryBit) {
    namespace cache = tarvex::device::cache;
    std::vector<double> p = block();
    Extended celsius = Extended::of(25);
    cached(p.data(), 25); // computes and caches it
    cache::Reading reading;
    cache::CachedView view;
    ASSERT_TRUE(cache::beginRead(p.data(), celsius, reading, view));
    // This is a reference into the cache, not a copy. All comparisons therefore run before
    // endRead, and nothing is computed through the cache in between that could replace the entry.
    const cache::KeyWords& entry = reading.entry->key;
    ASSERT_TRUE(cache::holds(entry, p.data(), celsius));
    ASSERT_EQ(cache::holdsBySse2(entry, p.data(), celsius), cache::cpuHasSse2 ? true : false)
        << "an SSE2 processor is assumed by this comparison's test";
    // XOR makes the change its own inverse: a second call with the same bit restores the value.
    // Bit 13, for example, is mask 0x20 in byte 1.
    auto flip = [](void* bytes, int bit) {
        static_cast<std::uint8_t*>(bytes)[bit / 8] ^= 1 << bit % 8;
    };
    for (int slotNumber : cache::kKeySlots) {
        for (int bit = 0; bit < 64; ++bit) {
            SCOPED_TRACE(testing::Message() << "slot " << slotNumber << ", bit " << bit);
            flip(&p[static_cast<std::size_t>(slotNumber)], bit);
            EXPECT_FALSE(cache::holds(entry, p.data(), celsius));
            EXPECT_FALSE(cache::holdsBySse2(entry, p.data(), celsius));
            // Undone before the next round, so each refusal has exactly one differing bit as its
            // cause.
            flip(&p[static_cast<std::size_t>(slotNumber)], bit);
        }
    }
    for (int bit = 0; bit < 80; ++bit) {
        SCOPED_TRACE(testing::Message() << "temperature bit " << bit);
        flip(celsius.bytes, bit);
        EXPECT_FALSE(cache::holds(entry, p.data(), celsius));
        EXPECT_FALSE(cache::holdsBySse2(entry, p.data(), celsius));
        flip(celsius.bytes, bit);
    }
    // Finding the entry again proves that every flip was undone.
    EXPECT_TRUE(cache::holds(entry, p.data(), celsius));
    EXPECT_TRUE(cache::endRead(reading));
}

TEST(ThermalCache, TwoThreadsAtOnce) {
    // Each thread runs through its own blocks at eight temperatures: sixteen
    // keys for the store's places, rewritten all the time while the other
    // thread reads them. Every state must equal the one computed beforehand.
    std::vector<double> p1 = block();
    std::vector<double> p2 = block();
    p2[21] = 1e16;
    // Holds only a pointer to the block, so p1 and p2 must outlive the threads.
    struct Job {
        const double* p;
        long double celsius;
        ThermalState expected;
    };
    std::vector<Job> jobs;
    for (int k = 0; k < 8; ++k) {
        jobs.push_back({p1.data(), 10.0L + 9 * k, {}});
        jobs.push_back({p2.data(), 13.0L + 9 * k, {}});
    }
    for (Job& j : jobs) {
        j.expected = computeThermalState(j.p, j.celsius);
    }
    auto run = [&](int first, int& mismatches) {
        mismatches = 0;
        for (int k = 0; k < 100000; ++k) {
            // Even positions belong to p1, odd ones to p2, and first selects the set. As 3 and 8
            // share no factor, k * 3 % 8 visits all eight: 0, 3, 6, 1, 4, 7, 2, 5. With first = 1
            // and k = 1 this is job 7, p2 at 40 degrees.
            const Job& j = jobs[static_cast<std::size_t>(first + 2 * ((k * 3) % 8))];
            if (!sameState(cached(j.p, j.celsius), j.expected)) {
                ++mismatches;
            }
        }
    };
    // Starting at -1 means a thread that did not run cannot pass for one without mismatches. Each
    // thread writes its own counter, read only after join.
    int m1 = -1;
    int m2 = -1;
    std::thread a(run, 0, std::ref(m1));
    std::thread b(run, 1, std::ref(m2));
    a.join();
    b.join();
    EXPECT_EQ(m1, 0);
    EXPECT_EQ(m2, 0);
}

// ---- Link offsets --------------------------------------------------------------

TEST(LinkOffsets, OtherOffsetsRoundToNearestTiesToEven) {
    // Halves go to the even neighbour: 0.5 to 0, but 1.5 to 2. Rounding halves away from zero
    // would fail on 2.5, and truncation on -0.6.
    const std::pair<double, std::int32_t> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},  {-2.5, -2},
                                                     {-3.5, -4}, {2.4999, 2}, {-0.6, -1}};
    for (const auto& [x, n] : cases) {
        EXPECT_EQ(nearestInteger(x), n) << x;
    }
}

} // namespace
