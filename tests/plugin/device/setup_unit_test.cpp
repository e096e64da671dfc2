// The parameter set-up linked directly, with a random source of fixed seed:
// set-ups repeat bit for bit instead of compounding, the editor's Eox is the
// only one divided by d, and the tolerance texts.
#include "device/parameter_block.h"
#include "device/parameter_setup.h"
#include "editor/par_mos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace tarvex::device;

// The 0xA5 fill stands for memory nobody has initialised. Slots outside 0 to 25 and 50 keep it, so
// set-up cannot count on finding zeros there.
std::vector<double> freshBlock() {
    std::vector<double> b(kBlockSlots);
    std::memset(b.data(), 0xA5, b.size() * sizeof(double));
    const double model[26] = {1,     1e22, 1.792, 1e-5, 5e-8,    2e-6, 11.7, 1e-12, 2e-12,
                              3e-12, 5,    7,     0,    0,       0,    0,    0,     6.9e-4,
                              0,     6.56, 6.48,  1e14, 1.45e16, 50,   0,    0};
    std::copy(std::begin(model), std::end(model), b.begin());
    b[50] = 1.0;
    return b;
}

// The result refers to one static object that the next call overwrites, so a test must not hold
// two at once. wcsncpy pads short texts with zeros, and the same text goes into fields 1 to 5.
AComposant withTolerances(const wchar_t* text) {
    static AComposant c; // 6680 bytes: not on the stack
    std::memset(&c, 0, sizeof c);
    for (int field = 1; field <= 5; ++field) {
        wcsncpy(c.ADonne[field], text, kDataFieldWidth);
    }
    return c;
}

// The length comes from a, so b must be at least as long. Raw bytes are compared because the
// filled slots are patterns rather than meaningful numbers.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(ParameterSetUp, ASecondSetUpWithTheSameNumbersRepeatsTheFirst) {
    const AComposant& c = withTolerances(L"10");
    std::vector<double> block = freshBlock();
    ScatterSource first(12345);
    ASSERT_TRUE(setUpParameterBlock(block.data(), c, false, first));
    std::vector<double> once = block;
    // The same seed repeats the same draws, so any difference must come from the block. A factor
    // of 1.04 applied to its own result, for instance, would give 1.0816.
    ScatterSource again(12345);
    ASSERT_TRUE(setUpParameterBlock(block.data(), c, false, again));
    EXPECT_TRUE(sameBits(block, once)) << "the second set-up scattered the scattered values";
    // Without these two checks the test would also pass if nothing had been scattered at all.
    EXPECT_NE(once[3], 1e-5);
    EXPECT_NE(once[17], 6.9e-4);
}

TEST(ParameterSetUp, AFreshBlockIsToldApartFromOneSetUpBefore) {
    const AComposant& c = withTolerances(L"10");
    std::vector<double> block = freshBlock();
    ScatterSource random(99);
    ASSERT_TRUE(setUpParameterBlock(block.data(), c, false, random));
    std::vector<double> scattered = block;
    // Refreshed: slots 0 to 25 and 50 new; the bookkeeping slots stay.
    std::vector<double> fresh = freshBlock();
    // Only the width gets a new nominal value; slot 17 returns to its old one. This tests that
    // set-up decides slot by slot what has been refreshed.
    fresh[3] = 3e-5;
    std::copy(fresh.begin(), fresh.begin() + 26, block.begin());
    block[50] = 1.0;
    ScatterSource same(99);
    ASSERT_TRUE(setUpParameterBlock(block.data(), c, false, same));
    // Equal seeds give equal factors, so a factor of 1.04 would yield 3.12e-5 now and 1.04e-5
    // before. The divisions may round differently, hence the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(block[3] / 3e-5, scattered[3] / 1e-5) << "the new width is the nominal one";
    EXPECT_EQ(block[17], scattered[17]) << "an unchanged slot scatters from the same nominal value";
}

TEST(ParameterSetUp, UnusedSlotsThatLookLikeBookkeepingAreNotTrustedWithoutTheMark) {
    const AComposant& c = withTolerances(L"0");
    std::vector<double> block = freshBlock();
    block[27] = 123.0; // a "nominal width" left by someone else
    block[28] = 1e-5;  // equal to the width slot
    ScatterSource random(1);
    ASSERT_TRUE(setUpParameterBlock(block.data(), c, false, random));
    // At tolerance 0 the width must come out unchanged. Had slot 27 been accepted as its nominal
    // value, the result would be 123.
    EXPECT_EQ(block[3], 1e-5);
}

TEST(ParameterSetUp, TheEditorsEoxIsDividedByDOnce) {
    // A reference to state shared with other tests, which is why the last statement puts the
    // default values back. The values set here differ from those of freshBlock, so a match shows
    // that the editor's value arrived.
    tarvex::EditorValueSet& m = tarvex::ParMos();
    m.Na.current = 2e22L;
    m.Wi.current = 1.8L;
    m.l.current = 2e-5L;
    m.d.current = 4e-8L;
    m.L.current = 1e-6L;
    m.EpsR = 11.9L;
    m.Eox.current = 3.45e-11L;
    m.Wm.current = 6.5L;
    m.Xs.current = 6.4L;
    m.Nox.current = 2e14L;
    m.Ni.current = 1.5e16L;
    const AComposant& c = withTolerances(L"0");
    // volatile makes both values real doubles, divided at run time, so that cox can be compared
    // exactly.
    volatile double eox = static_cast<double>(3.45e-11L);
    volatile double d = static_cast<double>(4e-8L);
    const double cox = eox / d;
    std::vector<double> block = freshBlock();
    // The same block goes through three times. The right value is 3.45e-11 / 4e-8 = 8.625e-4;
    // dividing that by d again would give about 21562.
    for (int run = 0; run < 3; ++run) {
        ScatterSource random(5);
        ASSERT_TRUE(setUpParameterBlock(block.data(), c, true, random));
        EXPECT_EQ(block[17], cox) << "set-up " << run;
        EXPECT_EQ(block[4], d);
        EXPECT_EQ(block[3], static_cast<double>(2e-5L));
        EXPECT_EQ(block[1], static_cast<double>(2e22L));
        EXPECT_EQ(block[22], static_cast<double>(1.5e16L));
        EXPECT_EQ(block[23], 50.0) << "Vx is no editor value";
    }
    m = tarvex::EditorValueSet{};
}

TEST(ParameterSetUp, TolerancePercentages) {
    // Only whole numbers from 0 to 100 made of digits alone count; leading zeros are allowed, and
    // anything else gives 0. The fourteen nines exceed 32 bits and must not wrap round to a valid
    // percentage.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"0", 0},   {L"7", 7},  {L"10", 10}, {L"100", 100}, {L"007", 7}, {L"", 0},
        {L"101", 0}, {L"-1", 0}, {L"2.5", 0}, {L"x", 0},     {L"1 ", 0},  {L"99999999999999", 0},
    };
    for (const auto& [text, percent] : cases) {
        wchar_t field[kDataFieldWidth] = {};
        wcsncpy(field, text, kDataFieldWidth);
        EXPECT_EQ(tolerancePercent(field), percent);
    }
    // A completely filled field has no terminator, so reading must stop at its width. The 5 in the
    // last position shows that this character still counts.
    wchar_t full[kDataFieldWidth];
    std::fill(std::begin(full), std::end(full), L'0');
    EXPECT_EQ(tolerancePercent(full), 0) << "sixteen zeros, no terminator";
    full[15] = L'5';
    EXPECT_EQ(tolerancePercent(full), 5);
}

TEST(ParameterSetUp, ScatterNumbersLieInTheUnitInterval) {
    ScatterSource random(777);
    for (int k = 0; k < 100000; ++k) {
        double u = random.next();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// The clock ticks slower than set-ups follow each other: sources seeded
// from one reading must still draw numbers of their own.
TEST(ParameterSetUp, SetUpsWithinOneClockTickScatterApart) {
    const AComposant& c = withTolerances(L"10");
    std::vector<std::vector<double>> blocks;
    for (int k = 0; k < 4; ++k) {
        blocks.push_back(freshBlock());
        // Every round passes the same reading, so the sources can differ only by something that
        // changes from call to call.
        ScatterSource random = ScatterSource::fromClockReading(0x123456789ABCull);
        ASSERT_TRUE(setUpParameterBlock(blocks.back().data(), c, false, random));
    }
    // Each of the six pairs of blocks must differ in each of these five slots; one repeated draw
    // is enough to fail.
    for (int s : {3, 5, 17, 23, 50}) {
        for (std::size_t a = 0; a < blocks.size(); ++a) {
            for (std::size_t b = a + 1; b < blocks.size(); ++b) {
                EXPECT_NE(blocks[a][s], blocks[b][s])
                    << "slot " << s << ", set-ups " << a << "/" << b;
            }
        }
    }
}

} // namespace
