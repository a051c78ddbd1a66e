// The fast paths against the plain reference: many seeded random copies and
// stretches between colour and monochrome surfaces (including a surface onto
// itself), run on two identical sets of surfaces, compared after every step
// and summed into one checksum; wide rows for the vector loops and byte
// paths; and a table of the faults the copies have had to get right.
#include "RasterFixtures.h"

#include "support/ReferenceRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace nimbolo {
namespace {

using test::TestSurface;

constexpr std::uint32_t Seed = 20240615;
constexpr int Steps = 120000;

// Random numbers from the standard engine alone (its output is fixed by the
// standard), so the run is the same everywhere.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    std::uint32_t Bits() { return static_cast<std::uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

struct World {
    std::vector<TestSurface> surfaces;
};

// The same surfaces twice. Colour pixels come from a small set of colours so
// that background colour matches happen often.
void MakeWorlds(Dice& dice, World& fast, World& slow) {
    const PixelFormat formats[] = {PixelFormat::Xrgb32, PixelFormat::Xrgb32, PixelFormat::Xrgb32,
                                   PixelFormat::Xrgb32, PixelFormat::Mono1,  PixelFormat::Mono1,
                                   PixelFormat::Mono1};
    for (PixelFormat format : formats) {
        int width = dice.Between(1, 40);
        int height = dice.Between(1, 24);
        fast.surfaces.emplace_back(format, width, height);
        slow.surfaces.emplace_back(format, width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ColorRef colour =
                    dice.Below(3) == 0 ? (dice.Bits() & 0xFFFFFFu) : RGB(255 * dice.Below(2), 0, 255);
                SetPixelV(fast.surfaces.back().surface, x, y, colour);
                SetPixelV(slow.surfaces.back().surface, x, y, colour);
            }
        }
    }
}

std::uint32_t Checksum(const Surface& surface) {
    const PixelBuffer& pixels = surface.Pixels();
    std::uint32_t sum = 2166136261u;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            std::uint32_t value = pixels.format == PixelFormat::Mono1 ? (pixels.MonoBit(x, y) ? 1u : 0u)
                                                                      : pixels.ColourRow(y)[x];
            sum = (sum ^ value) * 16777619u;
        }
    }
    return sum;
}

const RasterOp Ops[] = {RasterOp::SRCCOPY, RasterOp::SRCAND, RasterOp::SRCPAINT, RasterOp::NOTSRCCOPY,
                        RasterOp::BLACKNESS};
const StretchMode Modes[] = {StretchMode::BLACKONWHITE, StretchMode::WHITEONBLACK, StretchMode::COLORONCOLOR};

TEST(RasterRandom, FastPathsAgreeWithTheReference) {
    Dice dice(Seed);
    World fast;
    World slow;
    MakeWorlds(dice, fast, slow);
    const int count = static_cast<int>(fast.surfaces.size());
    std::uint32_t fastSum = 0;
    std::uint32_t slowSum = 0;
    for (int step = 0; step < Steps; ++step) {
        int destIndex = dice.Below(count);
        int sourceIndex = dice.Below(4) == 0 ? destIndex : dice.Below(count);
        Surface& fastDest = fast.surfaces[destIndex].surface;
        Surface& slowDest = slow.surfaces[destIndex].surface;
        Surface& fastSource = fast.surfaces[sourceIndex].surface;
        Surface& slowSource = slow.surfaces[sourceIndex].surface;
        const PixelBuffer& dest = fastDest.Pixels();
        const PixelBuffer& source = fastSource.Pixels();

        // The background colour: often one the source really has.
        ColorRef background = dice.Below(2) == 0
                                  ? GetPixel(fastSource, dice.Below(source.width), dice.Below(source.height))
                                  : (dice.Bits() & 0xFFFFFFu);
        SetBkColor(fastSource, background);
        SetBkColor(slowSource, background);
        StretchMode mode = Modes[dice.Below(3)];
        SetStretchBltMode(fastDest, mode);
        SetStretchBltMode(slowDest, mode);

        RasterOp op = Ops[dice.Below(5)];
        bool whole = dice.Below(10) == 0;
        int x = whole ? 0 : dice.Between(-10, dest.width + 2);
        int y = whole ? 0 : dice.Between(-10, dest.height + 2);
        int width = whole ? dest.width : dice.Between(-2, 44);
        int height = whole ? dest.height : dice.Between(-2, 28);
        int sourceX = whole ? 0 : dice.Between(-10, source.width + 2);
        int sourceY = whole ? 0 : dice.Between(-10, source.height + 2);
        bool stretch = dice.Below(5) == 0;
        int sourceWidth = dice.Between(-1, 44);
        int sourceHeight = dice.Between(-1, 28);

        std::ostringstream what;
        bool fastResult;
        bool slowResult;
        if (stretch) {
            what << "StretchBlt(" << destIndex << ", " << x << ", " << y << ", " << width << ", " << height
                 << ", " << sourceIndex << ", " << sourceX << ", " << sourceY << ", " << sourceWidth << ", "
                 << sourceHeight << ", op " << static_cast<std::uint32_t>(op) << ", mode "
                 << static_cast<int>(mode) << ")";
            fastResult = StretchBlt(fastDest, x, y, width, height, fastSource, sourceX, sourceY, sourceWidth,
                                    sourceHeight, op);
            slowResult = reference::StretchBlt(slowDest, x, y, width, height, slowSource, sourceX, sourceY,
                                               sourceWidth, sourceHeight, op);
        } else {
            what << "BitBlt(" << destIndex << ", " << x << ", " << y << ", " << width << ", " << height
                 << ", " << sourceIndex << ", " << sourceX << ", " << sourceY << ", op "
                 << static_cast<std::uint32_t>(op) << ")";
            fastResult = BitBlt(fastDest, x, y, width, height, fastSource, sourceX, sourceY, op);
            slowResult = reference::BitBlt(slowDest, x, y, width, height, slowSource, sourceX, sourceY, op);
        }
        ASSERT_EQ(fastResult, slowResult) << "step " << step << ": " << what.str();
        std::uint32_t fastCheck = Checksum(fastDest);
        std::uint32_t slowCheck = Checksum(slowDest);
        ASSERT_EQ(fastCheck, slowCheck) << "step " << step << ": " << what.str();
        fastSum = fastSum * 31u + fastCheck;
        slowSum = slowSum * 31u + slowCheck;
    }
    EXPECT_EQ(fastSum, slowSum);
}

// Rows wide enough for whole bytes of monochrome pixels and the vector loops'
// blocks, between every pair of formats, at every bit offset on both sides.
TEST(RasterRandom, WideRowsBetweenFormatsAgreeWithTheReference) {
    Dice dice(Seed + 3);
    const PixelFormat formats[] = {PixelFormat::Xrgb32, PixelFormat::Mono1};
    for (int round = 0; round < 400; ++round) {
        PixelFormat sourceFormat = formats[dice.Below(2)];
        PixelFormat destFormat = formats[dice.Below(2)];
        int width = dice.Between(1, 300);
        int height = dice.Between(1, 6);
        TestSurface source(sourceFormat, width, height);
        TestSurface fastDest(destFormat, width, height);
        TestSurface slowDest(destFormat, width, height);
        const ColorRef palette[] = {RGB(255, 0, 255), RGB(0, 0, 0), RGB(255, 255, 255)};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ColorRef colour = dice.Below(4) == 0 ? (dice.Bits() & 0xFFFFFFu) : palette[dice.Below(3)];
                SetPixelV(source.surface, x, y, colour);
                ColorRef under = dice.Bits() & 0xFFFFFFu;
                SetPixelV(fastDest.surface, x, y, under);
                SetPixelV(slowDest.surface, x, y, under);
            }
        }
        SetBkColor(source.surface, palette[dice.Below(3)]);
        RasterOp op = Ops[dice.Below(5)];
        int x = dice.Between(-9, 9);
        int y = dice.Between(-1, 1);
        int w = width - dice.Below(9);
        int sourceX = dice.Between(-9, 9);
        BitBlt(fastDest.surface, x, y, w, height, source.surface, sourceX, 0, op);
        reference::BitBlt(slowDest.surface, x, y, w, height, source.surface, sourceX, 0, op);
        ASSERT_EQ(Checksum(fastDest.surface), Checksum(slowDest.surface))
            << "round " << round << ": " << width << " wide, op " << static_cast<std::uint32_t>(op) << " at "
            << x << " from " << sourceX << (sourceFormat == PixelFormat::Mono1 ? ", mono" : ", colour")
            << (destFormat == PixelFormat::Mono1 ? " to mono" : " to colour");
    }
}

TEST(RasterRandom, LargeRowsTakeTheWholeFramePathsAlike) {
    // Frame-sized copies go through memcpy and memset; check them against the
    // reference on a surface wide enough for the vector loops' tails too.
    Dice dice(Seed + 1);
    for (int round = 0; round < 20; ++round) {
        int width = dice.Between(1, 300);
        int height = dice.Between(1, 40);
        TestSurface fastSource(PixelFormat::Xrgb32, width, height);
        TestSurface fastDest(PixelFormat::Xrgb32, width, height);
        TestSurface slowDest(PixelFormat::Xrgb32, width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                fastSource.surface.Pixels().ColourRow(y)[x] = dice.Bits();
                fastDest.surface.Pixels().ColourRow(y)[x] = slowDest.surface.Pixels().ColourRow(y)[x] =
                    dice.Bits();
            }
        }
        for (RasterOp op : Ops) {
            int x = dice.Between(-3, 3);
            int w = width - dice.Below(3);
            BitBlt(fastDest.surface, x, 0, w, height, fastSource.surface, 0, 0, op);
            reference::BitBlt(slowDest.surface, x, 0, w, height, fastSource.surface, 0, 0, op);
            ASSERT_EQ(Checksum(fastDest.surface), Checksum(slowDest.surface))
                << "width " << width << " op " << static_cast<std::uint32_t>(op);
        }
    }
}

// Fills large enough to be streamed past the cache, away from the left edge
// and so at every alignment of the row's start: the unaligned head and tail
// are written like the rest.
TEST(RasterRandom, LargeFillsAwayFromTheEdgeAgreeWithTheReference) {
    Dice dice(Seed + 5);
    TestSurface fast(PixelFormat::Xrgb32, 700, 420);
    TestSurface slow(PixelFormat::Xrgb32, 700, 420);
    for (int y = 0; y < 420; ++y) {
        for (int x = 0; x < 700; ++x) {
            fast.surface.Pixels().ColourRow(y)[x] = slow.surface.Pixels().ColourRow(y)[x] = dice.Bits();
        }
    }
    for (int x = 1; x <= 4; ++x) {
        const int width = 700 - x - dice.Below(3);
        BitBlt(fast.surface, x, x, width, 420 - 2 * x, fast.surface, 0, 0, RasterOp::BLACKNESS);
        reference::BitBlt(slow.surface, x, x, width, 420 - 2 * x, slow.surface, 0, 0, RasterOp::BLACKNESS);
        ASSERT_EQ(Checksum(fast.surface), Checksum(slow.surface)) << "from column " << x;
        // Something to blacken again at the next alignment.
        for (int y = 0; y < 420; ++y) {
            for (int column = 0; column < 700; column += 7) {
                fast.surface.Pixels().ColourRow(y)[column] = slow.surface.Pixels().ColourRow(y)[column] =
                    dice.Bits();
            }
        }
    }
}

// --- Faults the copies have had to get right ---------------------------------
// One row per fault, each the smallest call that shows it: it runs on two
// identical sets of surfaces, the layer's copies on one and the reference's
// on the other, and every surface must come out the same. The surfaces:
// 0 and 1 colour 40 x 24, 2 and 3 monochrome 40 x 24, 4 colour 12 x 8.
struct Copies {
    decltype(&BitBlt) bitBlt;
    decltype(&StretchBlt) stretchBlt;
};

const Copies LayerCopies{&BitBlt, &StretchBlt};
const Copies ReferenceCopies{&reference::BitBlt, &reference::StretchBlt};

struct FaultCase {
    const char* name;
    bool (*call)(const Copies& copies, std::vector<TestSurface>& s);
};

std::vector<TestSurface> FaultSurfaces() {
    Dice dice(Seed + 4);
    std::vector<TestSurface> surfaces;
    const std::tuple<PixelFormat, int, int> shapes[] = {{PixelFormat::Xrgb32, 40, 24},
                                                        {PixelFormat::Xrgb32, 40, 24},
                                                        {PixelFormat::Mono1, 40, 24},
                                                        {PixelFormat::Mono1, 40, 24},
                                                        {PixelFormat::Xrgb32, 12, 8}};
    const ColorRef palette[] = {RGB(255, 0, 255), RGB(0, 0, 0), RGB(255, 255, 255)};
    for (const auto& [format, width, height] : shapes) {
        surfaces.emplace_back(format, width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                SetPixelV(surfaces.back().surface, x, y,
                          dice.Below(3) == 0 ? (dice.Bits() & 0xFFFFFFu) : palette[dice.Below(3)]);
            }
        }
        SetBkColor(surfaces.back().surface, RGB(255, 0, 255));
    }
    return surfaces;
}

const FaultCase FaultCases[] = {
    // Copying down within one surface must go bottom-up, or later rows read
    // rows already overwritten.
    {"CopyDownWithinOneSurface",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[0].surface, 2, 3, 30, 18, s[0].surface, 0, 0, RasterOp::SRCCOPY);
     }},
    // Combining rightwards within one row reads pixels the same row has
    // just written unless the source span is read first.
    {"CombineRightWithinOneRow",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[0].surface, 1, 4, 35, 6, s[0].surface, 0, 4, RasterOp::SRCPAINT);
     }},
    // Monochrome bits shifted by an amount that is not whole bytes straddle
    // two source bytes, also at the row's first and last byte.
    {"MonoShiftAcrossBytes",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[3].surface, 6, 1, 34, 9, s[2].surface, 3, 2, RasterOp::SRCCOPY);
     }},
    {"MonoShiftWithinOneSurface",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[2].surface, 5, 0, 33, 20, s[2].surface, 0, 2, RasterOp::NOTSRCCOPY);
     }},
    // Colour to monochrome at an odd bit keeps the destination's bits
    // outside the span in the first and last byte.
    {"ColourToMonoAtAnOddBit",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[2].surface, 5, 3, 19, 7, s[0].surface, 11, 2, RasterOp::SRCAND);
     }},
    // Positions near the ends of int overflow when the far corner is worked
    // out in 32 bits.
    {"ClipAtExtremePositions",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[0].surface, 2147483643, 5, 10, 4, s[1].surface, 0, 0, RasterOp::SRCCOPY) &&
                c.bitBlt(s[0].surface, 3, 3, 10, 4, s[1].surface, -2147483646, 0, RasterOp::SRCPAINT) &&
                c.bitBlt(s[0].surface, -2147483646, 1, 8, 8, s[1].surface, 2147483640, 0, RasterOp::SRCAND);
     }},
    // A black fill that starts mid-row leaves the pixels before and after
    // it on the row, in either format.
    {"FillMidRow",
     [](const Copies& c, std::vector<TestSurface>& s) {
         return c.bitBlt(s[0].surface, 3, 2, 37, 20, s[0].surface, 0, 0, RasterOp::BLACKNESS) &&
                c.stretchBlt(s[3].surface, 9, 1, 30, 5, s[0].surface, 0, 0, 0, 0, RasterOp::BLACKNESS);
     }},
    // A stretch within one surface reads the picture as it was before the
    // call, even where its output overlaps its input.
    {"StretchWithinOneSurface",
     [](const Copies& c, std::vector<TestSurface>& s) {
         SetStretchBltMode(s[0].surface, StretchMode::WHITEONBLACK);
         return c.stretchBlt(s[0].surface, 0, 5, 40, 19, s[0].surface, 0, 0, 40, 24, RasterOp::SRCCOPY);
     }},
    // Shrinking merges every source pixel that maps onto a destination
    // pixel, also between formats; source pixels outside the source leave
    // the destination as it was.
    {"StretchMonoIntoColourMerging",
     [](const Copies& c, std::vector<TestSurface>& s) {
         SetStretchBltMode(s[0].surface, StretchMode::BLACKONWHITE);
         return c.stretchBlt(s[0].surface, -3, 2, 29, 17, s[2].surface, -5, 4, 50, 31, RasterOp::SRCPAINT);
     }},
    {"StretchColourIntoMonoByKey",
     [](const Copies& c, std::vector<TestSurface>& s) {
         SetStretchBltMode(s[3].surface, StretchMode::WHITEONBLACK);
         return c.stretchBlt(s[3].surface, 4, 1, 31, 20, s[4].surface, 0, 0, 12, 8, RasterOp::NOTSRCCOPY);
     }},
};

class FaultTable : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, AgreesWithTheReference) {
    const FaultCase& c = GetParam();
    std::vector<TestSurface> layer = FaultSurfaces();
    std::vector<TestSurface> plain = FaultSurfaces();
    EXPECT_EQ(c.call(LayerCopies, layer), c.call(ReferenceCopies, plain));
    for (std::size_t k = 0; k < layer.size(); ++k) {
        EXPECT_EQ(Checksum(layer[k].surface), Checksum(plain[k].surface)) << "surface " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Raster, FaultTable, testing::ValuesIn(FaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo
