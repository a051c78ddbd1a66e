// Planned transparent copies: how the rows of a region of key bits split
// into runs and what a copy by the plan may change (SpriteTest composites
// keyed sprites against the two copies), and the split of a strip into key
// bits and picture.
#include "RasterFixtures.h"

#include "platform/raster/TransparentRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

using test::ColourGrid;
using test::MonoGrid;
using test::TestSurface;
using Kind = TransparentRuns::Kind;

std::string Describe(const TransparentRuns& runs, int y) {
    std::ostringstream text;
    for (const TransparentRuns::Run& run : runs.Row(y)) {
        text << (run.kind == Kind::Copy ? "copy " : "combine ") << run.start << "+" << run.length << "; ";
    }
    return text.str();
}

// Key bits: '1' where the key colour was (the copy leaves the pixel alone),
// '0' where the picture is. The plan is of `region` of the row's bitmap.
struct PlanCase {
    const char* name;
    const char* bits;
    Rect region;
    const char* runs;
};

const PlanCase PlanCases[] = {
    {"OpaqueMiddleBetweenGaps", "111110000000000111", {0, 0, 18, 1}, "copy 5+10; "},
    // Gaps at either end stay gaps however short they are.
    {"ShortGapsAtTheEnds", "100000000001", {0, 0, 12, 1}, "copy 1+10; "},
    // A short inner gap joins its neighbours: one combined run.
    {"ShortInnerGapJoins", "0000000000111000000000", {0, 0, 22, 1}, "copy 0+10; combine 10+3; copy 13+9; "},
    {"LongInnerGapSplits", "000000000011111111000000000", {0, 0, 27, 1}, "copy 0+10; copy 18+9; "},
    // An opaque stretch shorter than eight pixels is combined.
    {"ShortOpaqueRunCombines", "1111000000011111", {0, 0, 16, 1}, "combine 4+7; "},
    {"NothingDrawn", "11111111", {0, 0, 8, 1}, ""},
    // A region's runs count from its own first column, whichever bit of a
    // byte it starts at.
    {"RegionInsideAByte", "111110000000000111111", {3, 0, 15, 1}, "copy 2+10; "},
    {"RegionFromAByte", "1111111100000000001111", {8, 0, 14, 1}, "copy 0+10; "},
    // Pixels of the region outside the bits are left alone.
    {"RegionPastTheBits", "1100000000000", {-4, 0, 20, 1}, "copy 6+11; "},
};

class PlanTable : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, SplitsTheRowIntoRuns) {
    const PlanCase& row = GetParam();
    TestSurface bits = MonoGrid(row.bits);
    const TransparentRuns runs = TransparentRuns::FromKeyBits(bits.surface.Pixels(), row.region);
    ASSERT_FALSE(runs.IsEmpty());
    EXPECT_EQ(runs.Width(), row.region.width);
    EXPECT_EQ(Describe(runs, 0), row.runs);
}

INSTANTIATE_TEST_SUITE_P(Raster, PlanTable, testing::ValuesIn(PlanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TransparentRunsPlan, OnlyMonochromeBitsArePlanned) {
    TestSurface colour = ColourGrid("0000/0000");
    TestSurface bits = MonoGrid("0000/0000");
    Surface absent;
    EXPECT_TRUE(TransparentRuns::FromKeyBits(colour.surface.Pixels(), Rect{0, 0, 4, 2}).IsEmpty());
    EXPECT_TRUE(TransparentRuns::FromKeyBits(absent.Pixels(), Rect{0, 0, 4, 2}).IsEmpty());
    EXPECT_TRUE(TransparentRuns::FromKeyBits(bits.surface.Pixels(), Rect{0, 0, 0, 2}).IsEmpty());
    EXPECT_TRUE(TransparentRuns().Row(0).empty());
    const TransparentRuns below = TransparentRuns::FromKeyBits(bits.surface.Pixels(), Rect{0, 1, 4, 3});
    EXPECT_EQ(Describe(below, 0), "combine 0+4; ");
    EXPECT_TRUE(below.Row(1).empty()) << "rows below the bits are left alone";
    EXPECT_TRUE(below.Row(3).empty());
}

TEST(TransparentRunsPlan, ChangedWithinIsTheBoxOfTheRunsInsideTheArea) {
    // Runs on rows 1 and 2 only: columns 2-11 and 4-13.
    TestSurface bits = MonoGrid("1111111111111111/1100000000001111/1111000000000011/1111111111111111");
    const TransparentRuns runs = TransparentRuns::FromKeyBits(bits.surface.Pixels(), Rect{0, 0, 16, 4});
    EXPECT_EQ(runs.ChangedWithin({0, 0, 16, 4}), (Rect{2, 1, 12, 2}));
    EXPECT_EQ(runs.ChangedWithin({0, 2, 16, 2}), (Rect{4, 2, 10, 1}));
    EXPECT_EQ(runs.ChangedWithin({5, 0, 3, 4}), (Rect{5, 1, 3, 2}));
    EXPECT_EQ(runs.ChangedWithin({-5, -5, 100, 100}), (Rect{2, 1, 12, 2}));
    EXPECT_EQ(runs.ChangedWithin({0, 3, 16, 1}), (Rect{}));
    EXPECT_EQ(runs.ChangedWithin({14, 0, 2, 4}), (Rect{}));
    // Without a plan nothing is known: the area comes back as it was.
    EXPECT_EQ(TransparentRuns().ChangedWithin({-3, 4, 5, 6}), (Rect{-3, 4, 5, 6}));
}

} // namespace
} // namespace nimbolo

namespace nimbolo {
namespace {

using test::ColourOf;
using test::TestSurface;

// The key split in one pass against the copies it stands for: the strip
// into monochrome with the key as background colour, then ANDed with the
// inverted bits. Strips of every width around the eight-pixel groups, with
// the key colour in long stretches and alone.
TEST(SplitOffKeyColour, GivesTheCopiesBitsAndPixels) {
    std::mt19937 engine(1217);
    const auto below = [&](int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); };
    for (int round = 0; round < 2000; ++round) {
        const int width = 1 + below(70);
        const int height = 1 + below(5);
        const ColorRef key = below(2) == 0 ? 0xFFFFFFu : static_cast<ColorRef>(engine() & 0xFFFFFFu);
        TestSurface strip(PixelFormat::Xrgb32, width, height);
        TestSurface copied(PixelFormat::Xrgb32, width, height);
        bool keyed = below(2) == 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (below(10) == 0) {
                    keyed = !keyed;
                }
                // Any top byte: only the colour counts.
                const Xrgb pixel =
                    keyed ? (ToXrgb(key) | (engine() & 0xFF000000u)) : static_cast<Xrgb>(engine());
                strip.surface.Pixels().ColourRow(y)[x] = copied.surface.Pixels().ColourRow(y)[x] = pixel;
            }
        }
        TestSurface bits(PixelFormat::Mono1, width, height);
        if (below(2) == 0) {
            ASSERT_TRUE(SplitOffKeyColour(strip.surface, bits.surface, key));
        } else {
            // In two bands, the lower first, and a band that reaches past
            // the last row.
            const int cut = below(height + 1);
            ASSERT_TRUE(SplitOffKeyColour(strip.surface, bits.surface, key, cut, height - cut + below(3)));
            ASSERT_TRUE(SplitOffKeyColour(strip.surface, bits.surface, key, 0, cut));
        }

        TestSurface keyBits(PixelFormat::Mono1, width, height);
        TestSurface inverted(PixelFormat::Mono1, width, height);
        const ColorRef old = SetBkColor(copied.surface, key);
        BitBlt(keyBits.surface, 0, 0, width, height, copied.surface, 0, 0, RasterOp::SRCCOPY);
        SetBkColor(copied.surface, old);
        BitBlt(inverted.surface, 0, 0, width, height, keyBits.surface, 0, 0, RasterOp::NOTSRCCOPY);
        BitBlt(copied.surface, 0, 0, width, height, inverted.surface, 0, 0, RasterOp::SRCAND);

        ASSERT_EQ(ColourOf(strip.surface), ColourOf(copied.surface)) << "round " << round;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(bits.surface.Pixels().MonoBit(x, y), keyBits.surface.Pixels().MonoBit(x, y))
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

TEST(SplitOffKeyColour, RefusesPairsItCannotSplit) {
    TestSurface strip(PixelFormat::Xrgb32, 9, 2);
    TestSurface narrower(PixelFormat::Mono1, 8, 2);
    TestSurface colour(PixelFormat::Xrgb32, 9, 2);
    Surface absent;
    SetPixelV(strip.surface, 0, 0, 0xFFFFFF);
    EXPECT_FALSE(SplitOffKeyColour(strip.surface, narrower.surface, 0xFFFFFF));
    EXPECT_FALSE(SplitOffKeyColour(strip.surface, colour.surface, 0xFFFFFF));
    EXPECT_FALSE(SplitOffKeyColour(strip.surface, absent, 0xFFFFFF));
    EXPECT_FALSE(SplitOffKeyColour(absent, narrower.surface, 0xFFFFFF));
    EXPECT_EQ(GetPixel(strip.surface, 0, 0), 0xFFFFFFu) << "nothing changed";
}

} // namespace
} // namespace nimbolo
