// Planned transparent copies: how rows split into runs, and that a copy made
// with a plan gives the two copies' pixels while touching nothing outside
// what the plan says may change.
#include "RasterFixtures.h"

#include "support/ReferenceRaster.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

using test::ColourGrid;
using test::TestSurface;
using Kind = TransparentRuns::Kind;

std::string Describe(const TransparentRuns& runs, int y) {
    std::ostringstream text;
    for (const TransparentRuns::Run& run : runs.Row(y)) {
        text << (run.kind == Kind::Copy ? "copy " : "combine ") << run.start << "+" << run.length << "; ";
    }
    return text.str();
}

// Mask: '1' white (the key colour was there), '0' black. Strip: '0' black,
// anything else the picture's colour.
struct PlanCase {
    const char* name;
    const char* mask;
    const char* strip;
    const char* runs;
};

const PlanCase PlanCases[] = {
    {"OpaqueMiddleBetweenGaps", "111110000000000111", "00000RRRRRRRRRR000", "copy 5+10; "},
    // Gaps at either end stay gaps however short they are.
    {"ShortGapsAtTheEnds", "100000000001", "0GGGGGGGGGG0", "copy 1+10; "},
    // A short inner gap joins its neighbours: one combined run.
    {"ShortInnerGapJoins", "0000000000111000000000", "RRRRRRRRRR000RRRRRRRRR",
     "copy 0+10; combine 10+3; copy 13+9; "},
    {"LongInnerGapSplits", "000000000011111111000000000", "RRRRRRRRRR00000000RRRRRRRRR",
     "copy 0+10; copy 18+9; "},
    // An opaque stretch shorter than eight pixels is combined.
    {"ShortOpaqueRunCombines", "1111000000011111", "0000BBBBBBB00000", "combine 4+7; "},
    // A white mask over a coloured strip pixel, or a grey mask, must combine.
    {"PaintOverWhiteMaskCombines", "111111111111", "000000Y00000", "combine 6+1; "},
    {"GreyMaskCombines", "1111g1111111", "000000000000", "combine 4+1; "},
    {"NothingDrawn", "11111111", "00000000", ""},
};

class PlanTable : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, SplitsTheRowIntoRuns) {
    const PlanCase& row = GetParam();
    TestSurface mask = ColourGrid(row.mask);
    TestSurface strip = ColourGrid(row.strip);
    const TransparentRuns runs(mask.surface, strip.surface);
    ASSERT_FALSE(runs.IsEmpty());
    EXPECT_EQ(Describe(runs, 0), row.runs);
}

INSTANTIATE_TEST_SUITE_P(Raster, PlanTable, testing::ValuesIn(PlanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TransparentRunsPlan, OnlyColourPairsOfOneSizeArePlanned) {
    TestSurface mask = ColourGrid("0000/0000");
    TestSurface narrower = ColourGrid("000/000");
    TestSurface mono(PixelFormat::Mono1, 4, 2);
    Surface absent;
    EXPECT_TRUE(TransparentRuns(mask.surface, narrower.surface).IsEmpty());
    EXPECT_TRUE(TransparentRuns(mask.surface, mono.surface).IsEmpty());
    EXPECT_TRUE(TransparentRuns(absent, mask.surface).IsEmpty());
    EXPECT_TRUE(TransparentRuns(mask.surface, absent).IsEmpty());
    EXPECT_TRUE(TransparentRuns().Row(0).empty());
    EXPECT_TRUE(TransparentRuns(mask.surface, mask.surface).Row(2).empty());
}

TEST(TransparentRunsPlan, ChangedWithinIsTheBoxOfTheRunsInsideTheArea) {
    // Runs on rows 1 and 2 only: columns 2-11 and 4-13.
    TestSurface mask = ColourGrid("1111111111111111/1100000000001111/1111000000000011/1111111111111111");
    TestSurface strip = ColourGrid("0000000000000000/00RRRRRRRRRR0000/0000RRRRRRRRRR00/0000000000000000");
    const TransparentRuns runs(mask.surface, strip.surface);
    using Rect = TransparentRuns::Rect;
    const auto same = [](Rect a, Rect b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    EXPECT_TRUE(same(runs.ChangedWithin({0, 0, 16, 4}), Rect{2, 1, 12, 2}));
    EXPECT_TRUE(same(runs.ChangedWithin({0, 2, 16, 2}), Rect{4, 2, 10, 1}));
    EXPECT_TRUE(same(runs.ChangedWithin({5, 0, 3, 4}), Rect{5, 1, 3, 2}));
    EXPECT_TRUE(same(runs.ChangedWithin({-5, -5, 100, 100}), Rect{2, 1, 12, 2}));
    EXPECT_TRUE(same(runs.ChangedWithin({0, 3, 16, 1}), Rect{}));
    EXPECT_TRUE(same(runs.ChangedWithin({14, 0, 2, 4}), Rect{}));
    // Without a plan nothing is known: the area comes back as it was.
    EXPECT_TRUE(same(TransparentRuns().ChangedWithin({-3, 4, 5, 6}), Rect{-3, 4, 5, 6}));
}

// Low 24 bits only: the top byte of a colour pixel is never read.
std::vector<Xrgb> ColourOf(const Surface& surface) {
    const PixelBuffer& pixels = surface.Pixels();
    std::vector<Xrgb> values;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            values.push_back(pixels.ColourRow(y)[x] & XrgbMask);
        }
    }
    return values;
}

// Pairs made the way a picture's mask and strip are (white mask over a black
// strip pixel, black mask under a coloured one), with stray pixels that fit
// neither, copied from random places onto random backgrounds; now and then
// with a plan of another pair.
TEST(TransparentRunsCopy, GivesTheTwoCopiesPixelsAndChangesNothingOutsideTheBox) {
    std::mt19937 engine(20261217);
    const auto dice = [&] { return static_cast<Xrgb>(engine()); };
    const auto below = [&](int n) { return static_cast<int>(dice() % static_cast<std::uint32_t>(n)); };
    for (int round = 0; round < 3000; ++round) {
        const int width = 1 + below(70);
        const int height = 1 + below(12);
        TestSurface mask(PixelFormat::Xrgb32, width, height);
        TestSurface strip(PixelFormat::Xrgb32, width, height);
        // Wide opaque and transparent stretches, as a picture has.
        bool opaque = below(2) == 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (below(12) == 0) {
                    opaque = !opaque;
                }
                Xrgb maskPixel = opaque ? XrgbBlack : XrgbWhite;
                Xrgb stripPixel = opaque ? (dice() | 1u) : XrgbBlack;
                if (below(40) == 0) {
                    maskPixel = dice();
                }
                if (below(40) == 0) {
                    stripPixel = dice();
                }
                mask.surface.Pixels().ColourRow(y)[x] = maskPixel;
                strip.surface.Pixels().ColourRow(y)[x] = stripPixel;
            }
        }
        // Now and then the mask is monochrome: its bits as white and black,
        // and the two copies made with the colour mask of the same pixels.
        const bool monochrome = below(3) == 0;
        TestSurface monoMask(PixelFormat::Mono1, width, height);
        if (monochrome) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    Xrgb& maskPixel = mask.surface.Pixels().ColourRow(y)[x];
                    maskPixel = (maskPixel & XrgbMask) == XrgbWhite || below(40) == 0 ? XrgbWhite : XrgbBlack;
                    monoMask.surface.Pixels().SetMonoBit(x, y, maskPixel == XrgbWhite);
                }
            }
        }
        const Surface& copyMask = monochrome ? monoMask.surface : mask.surface;
        const int destWidth = 1 + below(90);
        const int destHeight = 1 + below(16);
        TestSurface planned(PixelFormat::Xrgb32, destWidth, destHeight);
        TestSurface twoCopies(PixelFormat::Xrgb32, destWidth, destHeight);
        for (int y = 0; y < destHeight; ++y) {
            for (int x = 0; x < destWidth; ++x) {
                planned.surface.Pixels().ColourRow(y)[x] = twoCopies.surface.Pixels().ColourRow(y)[x] =
                    dice();
            }
        }
        const std::vector<Xrgb> before = ColourOf(planned.surface);
        const bool otherPlan = below(10) == 0;
        TestSurface otherMask = ColourGrid("00000000/00000000");
        const TransparentRuns runs = otherPlan ? TransparentRuns(otherMask.surface, otherMask.surface)
                                               : TransparentRuns(copyMask, strip.surface);
        const int x = below(destWidth + 20) - 10;
        const int y = below(destHeight + 8) - 4;
        const int copyWidth = below(width + 12) - 2;
        const int copyHeight = below(height + 6) - 2;
        const int sourceX = below(width + 10) - 5;
        const int sourceY = below(height + 6) - 3;
        std::ostringstream what;
        what << "round " << round << ": " << width << "x" << height << " to " << destWidth << "x"
             << destHeight << ", copy " << copyWidth << "x" << copyHeight << " from " << sourceX << ","
             << sourceY << " to " << x << "," << y << (otherPlan ? ", other plan" : "")
             << (monochrome ? ", monochrome mask" : "");

        const bool fastResult = TransparentBitBlt(planned.surface, x, y, copyWidth, copyHeight, copyMask,
                                                  strip.surface, sourceX, sourceY, runs);
        const bool slowResult = reference::TransparentBitBlt(twoCopies.surface, x, y, copyWidth, copyHeight,
                                                             mask.surface, strip.surface, sourceX, sourceY);
        ASSERT_EQ(fastResult, slowResult) << what.str();
        const std::vector<Xrgb> after = ColourOf(planned.surface);
        ASSERT_EQ(after, ColourOf(twoCopies.surface)) << what.str();

        if (otherPlan) {
            continue;
        }
        // Every changed pixel lies in the box the plan gives, moved to the
        // destination.
        const TransparentRuns::Rect box = runs.ChangedWithin({sourceX, sourceY, copyWidth, copyHeight});
        for (int row = 0; row < destHeight; ++row) {
            for (int column = 0; column < destWidth; ++column) {
                const std::size_t at = static_cast<std::size_t>(row) * destWidth + column;
                if (before[at] == after[at]) {
                    continue;
                }
                const int sx = column - x + sourceX;
                const int sy = row - y + sourceY;
                ASSERT_TRUE(sx >= box.x && sx < box.x + box.width && sy >= box.y && sy < box.y + box.height)
                    << what.str() << ": pixel " << column << "," << row << " changed outside the box";
            }
        }
    }
}

} // namespace
} // namespace nimbolo

namespace nimbolo {
namespace {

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
