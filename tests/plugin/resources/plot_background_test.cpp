// The background of the curve tracer's plot area: axes with the origin at
// (30, 255), ticks every 47 pixels to x = 547 and every 42 pixels to y = 3.
#include "bitmap_pixels.h"

#include <gtest/gtest.h>

using namespace bitmaps_test;

namespace {

class PlotBackground : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(pluginModule(), nullptr);
        auto bitmap = loadBitmapPixels(pluginModule(), L"MOSHAUT");
        ASSERT_TRUE(bitmap);
        image_ = *bitmap;
        ASSERT_EQ(image_.width, 561);
        ASSERT_EQ(image_.height, 281);
    }
    int blackIn(int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                count += image_.at(x, y) == kBlack;
            }
        }
        return count;
    }
    BitmapPixels image_;
};

TEST_F(PlotBackground, IsSixteenColoursBlackOnWhite) {
    EXPECT_EQ(image_.bitsPerPixel, 4);
    ASSERT_EQ(image_.colourTable.size(), 16u);
    for (std::uint32_t pixel : image_.pixels) {
        ASSERT_TRUE(pixel == kBlack || pixel == kWhite) << std::hex << pixel;
    }
    EXPECT_EQ(image_.at(300, 100), kWhite);
    EXPECT_EQ(image_.at(560, 0), kWhite);
}

TEST_F(PlotBackground, CurrentAxisRunsAtXThirtyFromOneTo255) {
    EXPECT_EQ(image_.at(30, 100), kBlack);
    EXPECT_EQ(blackIn(30, 1, 30, 255), 255);
    EXPECT_EQ(image_.at(30, 0), kWhite);
    EXPECT_EQ(image_.at(31, 100), kWhite);
    EXPECT_EQ(image_.at(29, 100), kWhite);
}

TEST_F(PlotBackground, VoltageAxisRunsAtY255FromOneTo551) {
    EXPECT_EQ(image_.at(300, 255), kBlack);
    EXPECT_EQ(blackIn(1, 255, 551, 255), 551);
    EXPECT_EQ(image_.at(0, 255), kWhite);
    EXPECT_EQ(image_.at(552, 255), kWhite);
    EXPECT_EQ(image_.at(300, 254), kWhite);
}

TEST_F(PlotBackground, VoltageTicksEvery47PixelsFromOriginToFullScale) {
    // Twelve ticks, x = 30, 77, ..., 547, hanging below the axis.
    int ticks = 0;
    for (int x = 0; x < image_.width; ++x) {
        if (image_.at(x, 257) == kBlack) {
            EXPECT_EQ((x - 30) % 47, 0) << x;
            ++ticks;
        }
    }
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(image_.at(547, 257), kBlack);
}

TEST_F(PlotBackground, CurrentTicksEvery42PixelsFromOriginToFullScale) {
    // Seven ticks, y = 255, 213, ..., 3, left of the axis.
    int ticks = 0;
    for (int y = 0; y < image_.height; ++y) {
        if (image_.at(28, y) == kBlack) {
            EXPECT_EQ((255 - y) % 42, 0) << y;
            ++ticks;
        }
    }
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(image_.at(28, 3), kBlack);
}

TEST_F(PlotBackground, AxisNamesAtTopLeftAndBottomRight) {
    EXPECT_GT(blackIn(32, 0, 150, 40), 20);     // right of the current axis
    EXPECT_GT(blackIn(450, 261, 560, 280), 20); // below the voltage axis
    EXPECT_EQ(blackIn(32, 41, 560, 254), 0);    // the plot itself stays empty
}

} // namespace
