// The eight transistor symbols and the tool-menu image, read back from the
// built Tarvex.dll.
#include "bitmap_pixels.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

using namespace bitmaps_test;

namespace {

// Expected traits of one symbol. The name is the resource name and also the test's suffix,
// nChannel decides which letter belongs on which plate, and ownBulk decides whether the right-hand
// lead is drawn.
struct Symbol {
    const wchar_t* name;
    bool nChannel;
    bool depletion;
    bool ownBulk;
};

// The order matters: the pair test picks symbols by index and prints index + 1 as the MOS number.
// Read as bits, 1 in the index means P channel, 2 depletion and 4 tied bulk. Index 5 is 4 + 1, so
// MOS6 is a P channel enhancement type with tied bulk.
constexpr std::array<Symbol, 8> kSymbols{{
    {L"MOS1", true, false, true},
    {L"MOS2", false, false, true},
    {L"MOS3", true, true, true},
    {L"MOS4", false, true, true},
    {L"MOS5", true, false, false},
    {L"MOS6", false, false, false},
    {L"MOS7", true, true, false},
    {L"MOS8", false, true, false},
}};

// The standard 16-colour palette by colour index.
constexpr std::array<std::uint32_t, 16> kStandardPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The white plates carrying the terminal letters, right of the top and
// bottom leads: columns 11 to 15, rows 0 to 6 and 9 to 15.
constexpr int kPlateLeft = 11;
// First and last row, both included. The two plates are equally tall, 7 rows by 5 columns, so 35
// pixels each, which lets a top plate be compared with a bottom one. Rows 7 and 8 stay outside
// them, and row 8 holds the bulk lead.
constexpr int kTopPlateRows[2] = {0, 6};
constexpr int kBottomPlateRows[2] = {9, 15};

bool inPlate(int x, int y) {
    return x >= kPlateLeft && ((y >= kTopPlateRows[0] && y <= kTopPlateRows[1]) ||
                               (y >= kBottomPlateRows[0] && y <= kBottomPlateRows[1]));
}

// Collects the pixels row by row without their coordinates, so the same letter gives equal vectors
// whether it stands at the top or at the bottom.
std::vector<std::uint32_t> plate(const BitmapPixels& bitmap, const int rows[2]) {
    std::vector<std::uint32_t> pixels;
    for (int y = rows[0]; y <= rows[1]; ++y) {
        for (int x = kPlateLeft; x < 16; ++x) {
            pixels.push_back(bitmap.at(x, y));
        }
    }
    return pixels;
}

// The drawing without its letter plates.
std::vector<std::uint32_t> drawing(const BitmapPixels& bitmap) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Plate pixels become white instead of being dropped, so the result keeps 256 entries.
            // Without this, the swapped letters alone would make an N and a P symbol differ.
            pixels.push_back(inPlate(x, y) ? kWhite : bitmap.at(x, y));
        }
    }
    return pixels;
}

BitmapPixels load(const wchar_t* name) {
    auto bitmap = loadBitmapPixels(pluginModule(), name);
    if (!bitmap) {
        // A function that returns a value can't use a fatal assertion, so the failure is recorded
        // here and an empty bitmap goes back. SetUp and the pair test check the size before they
        // read pixels.
        ADD_FAILURE() << "no readable bitmap resource";
        return {};
    }
    return *bitmap;
}

std::string nameOf(const ::testing::TestParamInfo<Symbol>& info) {
    // Narrows exactly four characters, so every name in kSymbols must be four ASCII letters or
    // digits, which is also what the framework accepts in a test name.
    return std::string(info.param.name, info.param.name + 4);
}

class SymbolBitmap : public ::testing::TestWithParam<Symbol> {
  protected:
    // A fatal failure here keeps the test body from running, so the bodies can read columns and
    // rows 0 to 15 of bitmap_ without checking again.
    void SetUp() override {
        ASSERT_NE(pluginModule(), nullptr);
        bitmap_ = load(GetParam().name);
        ASSERT_EQ(bitmap_.width, 16);
        ASSERT_EQ(bitmap_.height, 16);
    }
    BitmapPixels bitmap_;
};

TEST_P(SymbolBitmap, IsSixteenColoursWithTheStandardPalette) {
    EXPECT_EQ(bitmap_.bitsPerPixel, 4);
    // Comparing whole vectors fixes the number of entries and their order as well as the colours.
    EXPECT_EQ(bitmap_.colourTable,
              std::vector<std::uint32_t>(kStandardPalette.begin(), kStandardPalette.end()));
}

TEST_P(SymbolBitmap, LoadsAsDeviceDependentBitmapOfSixteenPixels) {
    UniqueBitmap ddb(::LoadBitmapW(pluginModule(), GetParam().name));
    ASSERT_TRUE(ddb);
    BITMAP info{};
    ASSERT_EQ(::GetObjectW(ddb.get(), sizeof info, &info), int{sizeof info});
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
}

TEST_P(SymbolBitmap, UsesOnlyBackgroundStrokeMarkAndLetterColours) {
    const std::set<std::uint32_t> allowed{kMagenta, kBlack, kRed, kWhite};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(allowed.count(bitmap_.at(x, y))) << x << "," << y;
        }
    }
    // The loop alone would accept a picture all in white, so two spots clear of strokes, mark and
    // plates must show the background colour.
    EXPECT_EQ(bitmap_.at(0, 15), kMagenta);
    EXPECT_EQ(bitmap_.at(4, 0), kMagenta);
}

TEST_P(SymbolBitmap, HasThreePixelRedMarkInTopLeftCorner) {
    // Every red pixel of the picture is collected, so a stray one elsewhere fails the test just as
    // a missing one does.
    std::set<std::pair<int, int>> red;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (bitmap_.at(x, y) == kRed) {
                red.insert({x, y});
            }
        }
    }
    EXPECT_EQ(red, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
}

TEST_P(SymbolBitmap, LeadsReachThePins) {
    // Each lead: the pin pixel on the edge and its inner neighbour.
    EXPECT_EQ(bitmap_.at(8, 0), kBlack);
    EXPECT_EQ(bitmap_.at(8, 1), kBlack);
    EXPECT_EQ(bitmap_.at(0, 8), kBlack);
    EXPECT_EQ(bitmap_.at(1, 8), kBlack);
    EXPECT_EQ(bitmap_.at(8, 15), kBlack);
    EXPECT_EQ(bitmap_.at(8, 14), kBlack);
    // With tied bulk the right edge has no pin and both pixels stay background: black for MOS1,
    // magenta for MOS5.
    const std::uint32_t bulk = GetParam().ownBulk ? kBlack : kMagenta;
    EXPECT_EQ(bitmap_.at(15, 8), bulk);
    EXPECT_EQ(bitmap_.at(14, 8), bulk);
}

TEST_P(SymbolBitmap, LetterPlatesHoldBlackOnWhite) {
    for (const int* rows : {kTopPlateRows, kBottomPlateRows}) {
        const auto pixels = plate(bitmap_, rows);
        const std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
        // Equality, not inclusion: a blank plate fails for want of black, and a magenta pixel
        // inside the plate fails too.
        EXPECT_EQ(colours, (std::set<std::uint32_t>{kBlack, kWhite}));
    }
}

// MOS1 (N channel) carries D at the top and S at the bottom; every N symbol
// repeats them, every P symbol swaps them.
TEST_P(SymbolBitmap, NamesTopAndBottomTerminalsByChannel) {
    const BitmapPixels reference = load(L"MOS1");
    const auto letterD = plate(reference, kTopPlateRows);
    const auto letterS = plate(reference, kBottomPlateRows);
    // If both letters looked alike, a P symbol that forgot to swap them would still pass the two
    // checks below.
    ASSERT_NE(letterD, letterS);
    const bool n = GetParam().nChannel;
    EXPECT_EQ(plate(bitmap_, kTopPlateRows), n ? letterD : letterS);
    EXPECT_EQ(plate(bitmap_, kBottomPlateRows), n ? letterS : letterD);
}

INSTANTIATE_TEST_SUITE_P(AllSymbols, SymbolBitmap, ::testing::ValuesIn(kSymbols), nameOf);

// Two symbols that differ in one property only must differ in their drawing,
// not just in their letters.
TEST(SymbolBitmaps, EachPropertyChangesTheDrawing) {
    struct Pair {
        int first, second; // indices into kSymbols
    };
    const Pair pairs[] = {
        {0, 1}, {2, 3}, {4, 5}, {6, 7}, // N against P
        {0, 2}, {1, 3}, {4, 6}, {5, 7}, // enhancement against depletion
        {0, 4}, {1, 5}, {2, 6}, {3, 7}, // own bulk pin against tied bulk
    };
    for (const Pair& pair : pairs) {
        const BitmapPixels a = load(kSymbols[pair.first].name);
        const BitmapPixels b = load(kSymbols[pair.second].name);
        // Guards against the empty bitmap of a failed load before drawing() reads all 16 by 16
        // positions.
        ASSERT_EQ(a.pixels.size(), 256u);
        ASSERT_EQ(b.pixels.size(), 256u);
        EXPECT_TRUE(drawing(a) != drawing(b))
            << "MOS" << pair.first + 1 << " and MOS" << pair.second + 1 << " draw alike";
    }
}

TEST(PluginBitmap, IsTheDrawingOfMos1InBlackOnWhite) {
    ASSERT_NE(pluginModule(), nullptr);
    const BitmapPixels image = load(L"PLUGIN");
    const BitmapPixels mos1 = load(L"MOS1");
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    EXPECT_EQ(image.bitsPerPixel, 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Letters, red mark and magenta background all turn white, and only black outside the
            // plates remains. Thus (8,0) is black in the image, while (0,0) and (4,0) are white.
            const bool stroke = !inPlate(x, y) && mos1.at(x, y) == kBlack;
            EXPECT_EQ(image.at(x, y), stroke ? kBlack : kWhite) << x << "," << y;
        }
    }
}

} // namespace
