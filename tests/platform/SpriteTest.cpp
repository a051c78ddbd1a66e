// Sprites: every kind's composite against the copies it stands for (the
// reference's copies, or the alpha copy without a plan), seeded at random
// places, regions and sizes; what a sprite says a composite covers and may
// change; and what a sprite made from unusable parts becomes.
#include "RasterFixtures.h"

#include "common/RowName.h"
#include "platform/raster/Sprite.h"
#include "support/ReferenceRaster.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

using test::ColourOf;
using test::TestSurface;

// The sprite's parts, and the same pixels as surfaces for the reference.
struct Parts {
    // The colour pixels; the same pixels are given to the sprite as a bitmap and to the reference
    // as a surface.
    TestSurface colour;
    // One bit per pixel, set where the pixel is see-through.
    TestSurface keyBits;
    AlphaPlane alpha;
};

// A picture as preparation leaves one: wide stretches of opaque and
// see-through pixels, black where the key bits are 1, premultiplied colours
// under partial opacity.
Parts MakeParts(std::mt19937& engine, int width, int height) {
    // A number from 0 to n-1 taken from the shared engine, so every draw moves the seeded sequence
    // along.
    const auto below = [&](int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); };
    Parts parts{TestSurface(PixelFormat::Xrgb32, width, height),
                TestSurface(PixelFormat::Mono1, width, height), AlphaPlane(width, height)};
    bool opaque = below(2) == 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One pixel in ten flips between opaque and see-through, giving runs of about ten
            // pixels that carry on across row ends.
            if (below(10) == 0) {
                opaque = !opaque;
            }
            std::uint8_t a = opaque ? 255 : 0;
            // One pixel in eight gets a random opacity, which may also land on 0 or 255.
            if (below(8) == 0) {
                a = static_cast<std::uint8_t>(engine());
            }
            Xrgb colour = engine() & XrgbMask;
            // Premultiplied: no channel above the opacity.
            const auto scale = [&](Xrgb channel) { return channel * a / 255; };
            // Each channel is scaled by the opacity; for example, channel 200 at opacity 128
            // becomes 200*128/255 = 100.
            colour = scale(colour >> 16) << 16 | scale((colour >> 8) & 0xFF) << 8 | scale(colour & 0xFF);
            // The key follows the run, not the opacity, so a see-through run stays keyed and black
            // even where a pixel drew a partial opacity.
            const bool key = !opaque;
            parts.colour.surface.Pixels().ColourRow(y)[x] = key ? XrgbBlack : colour;
            parts.keyBits.surface.Pixels().SetMonoBit(x, y, key);
            parts.alpha.Row(y)[x] = a;
        }
    }
    return parts;
}

// What the kind stands for, drawn onto `dest` the plain way.
void DrawThePlainWay(SpriteKind kind, TestSurface& dest, int x, int y, const Rect& region, Parts& parts) {
    // Each kind is checked against an independent drawing: the reference blits for the three copy
    // kinds and the alpha copy for blended.
    switch (kind) {
    case SpriteKind::Opaque:
        reference::BitBlt(dest.surface, x, y, region.width, region.height, parts.colour.surface, region.x,
                          region.y, RasterOp::SRCCOPY);
        return;
    case SpriteKind::Ored:
        reference::BitBlt(dest.surface, x, y, region.width, region.height, parts.colour.surface, region.x,
                          region.y, RasterOp::SRCPAINT);
        return;
    case SpriteKind::Keyed:
        reference::TransparentBitBlt(dest.surface, x, y, region.width, region.height, parts.keyBits.surface,
                                     parts.colour.surface, region.x, region.y);
        return;
    case SpriteKind::Blended:
        AlphaBlendCopy(dest.surface.Pixels(), x, y, region.width, region.height,
                       parts.colour.surface.Pixels(), parts.alpha, region.x, region.y,
                       AlphaKind::Premultiplied);
        return;
    }
}

class SpriteKindTest : public testing::TestWithParam<SpriteKind> {};

TEST_P(SpriteKindTest, CompositesAsThePlainCopiesDo) {
    const SpriteKind kind = GetParam();
    // The seed differs per kind, so each kind gets its own repeatable sequence of sizes, regions
    // and pixels.
    std::mt19937 engine(4099 + static_cast<unsigned>(kind));
    const auto below = [&](int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); };
    for (int round = 0; round < 400; ++round) {
        // Source pictures range from 1x1 to 80x20.
        const int width = 1 + below(80);
        const int height = 1 + below(20);
        Parts parts = MakeParts(engine, width, height);
        // Regions inside, across the edges and outside the pixels.
        std::vector<Rect> regions;
        for (int i = 0; i < 4; ++i) {
            // x runs from -5 to width+4 and width from -2 to width+9, so regions can be empty,
            // negative, or partly or wholly outside the pixels.
            regions.push_back(Rect{below(width + 10) - 5, below(height + 6) - 3, below(width + 12) - 2,
                                   below(height + 6) - 2});
        }
        const Sprite sprite = Sprite::Make(kind, parts.colour.bitmap.TopRows(height), regions,
                                           parts.keyBits.bitmap.TopRows(height), parts.alpha);
        ASSERT_EQ(sprite.Kind(), kind);
        // Only keyed and blended sprites carry a plan.
        ASSERT_EQ(sprite.Planned(), kind == SpriteKind::Keyed || kind == SpriteKind::Blended);
        const int destWidth = 1 + below(100);
        const int destHeight = 1 + below(24);
        TestSurface composited(PixelFormat::Xrgb32, destWidth, destHeight);
        TestSurface plain(PixelFormat::Xrgb32, destWidth, destHeight);
        for (int y = 0; y < destHeight; ++y) {
            for (int x = 0; x < destWidth; ++x) {
                // Both destinations start from the same random background, so any difference comes
                // from the two ways of drawing.
                composited.surface.Pixels().ColourRow(y)[x] = plain.surface.Pixels().ColourRow(y)[x] =
                    engine() & XrgbMask;
            }
        }
        // The regions are drawn one after another onto the same two surfaces, and after each one
        // the surfaces must still match.
        for (std::size_t index = 0; index < regions.size(); ++index) {
            const Rect& region = regions[index];
            // Placement runs from -10 to destWidth+9, so a draw can fall partly or fully off the
            // destination.
            const int x = below(destWidth + 20) - 10;
            const int y = below(destHeight + 8) - 4;
            std::ostringstream what;
            what << "round " << round << ": " << width << "x" << height << ", region " << region.x << ","
                 << region.y << " " << region.width << "x" << region.height << " at " << x << "," << y;
            const std::vector<Xrgb> before = ColourOf(composited.surface);
            // Composite must succeed for every existing index onto a colour destination, even when
            // nothing lands on it.
            ASSERT_TRUE(sprite.CompositeAt(composited.surface.Pixels(), x, y, index)) << what.str();
            DrawThePlainWay(kind, plain, x, y, region, parts);
            const std::vector<Xrgb> after = ColourOf(composited.surface);
            ASSERT_EQ(after, ColourOf(plain.surface)) << what.str();
            // Changed pixels lie in the box the sprite names; covered ones
            // hold the sprite's own colour.
            const Rect box = sprite.Changed(index, Rect{0, 0, region.width, region.height});
            for (int row = 0; row < destHeight; ++row) {
                // Covered takes a row counted from the region's top and gives the columns,
                // relative to x, that the sprite fully replaces on that row.
                const ColumnSpan covered = sprite.Covered(index, row - y);
                for (int column = 0; column < destWidth; ++column) {
                    const std::size_t at = static_cast<std::size_t>(row) * destWidth + column;
                    const int rx = column - x;
                    const int ry = row - y;
                    // A covered pixel must equal the source pixel at the same offset into the
                    // region, masked to the colour bits.
                    if (rx >= covered.start && rx < covered.start + covered.length) {
                        ASSERT_EQ(after[at],
                                  parts.colour.surface.Pixels().ColourRow(region.y + ry)[region.x + rx] &
                                      XrgbMask)
                            << what.str() << ": covered " << column << "," << row;
                    }
                    // The box may be larger than the change, but no changed pixel may fall outside
                    // it.
                    if (before[at] != after[at]) {
                        ASSERT_TRUE(rx >= box.x && rx < box.Right() && ry >= box.y && ry < box.Bottom())
                            << what.str() << ": " << column << "," << row << " changed outside the box";
                    }
                }
            }
        }
    }
}

// Names are indexed by the enum's value, so their order must follow SpriteKind's values.
std::string KindName(const testing::TestParamInfo<SpriteKind>& row) {
    static constexpr std::array<const char*, 4> Names{"Opaque", "Ored", "Keyed", "Blended"};
    return Names[static_cast<std::size_t>(row.param)];
}

INSTANTIATE_TEST_SUITE_P(Raster, SpriteKindTest, testing::ValuesIn(SpriteKinds), KindName);

// A sprite whose parts do not fit its kind takes the kind that draws what
// the parts can: keyed without usable key bits is the OR alone (the mask's
// copy draws nothing), blended without a usable plane is opaque.
struct MakeCase {
    const char* name;
    // The kind the caller asks for.
    SpriteKind asked;
    // Whether the key bits are monochrome; when false, a colour bitmap is passed in their place.
    bool keyBits;
    int keyWidth;
    // Zero gives an empty plane.
    int alphaWidth;
    // The kind the sprite must report after Make.
    SpriteKind made;
};

class SpriteMakeTest : public testing::TestWithParam<MakeCase> {};

TEST_P(SpriteMakeTest, TakesTheKindItsPartsAllow) {
    const MakeCase& row = GetParam();
    // The colour is always 8x3, so key bits narrower than 8 or not monochrome cannot mask it.
    const Bitmap bits = row.keyBits ? Bitmap::Create(PixelFormat::Mono1, row.keyWidth, 3)
                                    : Bitmap::Create(PixelFormat::Xrgb32, 8, 3);
    const Sprite sprite =
        Sprite::Make(row.asked, Bitmap::Create(PixelFormat::Xrgb32, 8, 3), {Rect{0, 0, 8, 3}},
                     bits.TopRows(3), AlphaPlane(row.alphaWidth, row.alphaWidth > 0 ? 3 : 0));
    EXPECT_EQ(sprite.Kind(), row.made);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpriteMakeTest,
    testing::Values(MakeCase{"KeyedWithBits", SpriteKind::Keyed, true, 8, 0, SpriteKind::Keyed},
                    MakeCase{"KeyedWithColourBits", SpriteKind::Keyed, false, 8, 0, SpriteKind::Ored},
                    MakeCase{"KeyedWithNarrowerBits", SpriteKind::Keyed, true, 7, 0, SpriteKind::Ored},
                    MakeCase{"BlendedWithAPlane", SpriteKind::Blended, true, 8, 8, SpriteKind::Blended},
                    MakeCase{"BlendedWithoutAPlane", SpriteKind::Blended, true, 8, 0, SpriteKind::Opaque},
                    MakeCase{"BlendedWithANarrowerPlane", SpriteKind::Blended, true, 8, 5,
                             SpriteKind::Opaque}),
    RowName{});

// A default sprite refuses to draw and reports nothing covered or changed; a built sprite refuses
// an unknown index or a monochrome destination.
TEST(Sprite, AbsentOrUnknownDrawsCoversAndChangesNothing) {
    TestSurface dest(PixelFormat::Xrgb32, 4, 4);
    TestSurface mono(PixelFormat::Mono1, 4, 4);
    const Sprite absent;
    EXPECT_FALSE(absent.CompositeAt(dest.surface.Pixels(), 0, 0, 0));
    EXPECT_EQ(absent.Covered(0, 0), ColumnSpan{});
    EXPECT_EQ(absent.Changed(0, Rect{0, 0, 4, 4}), Rect{});
    // A monochrome colour bitmap leaves even an opaque sprite absent.
    const Sprite monoColour = Sprite::Make(SpriteKind::Opaque, Bitmap::Create(PixelFormat::Mono1, 4, 4), {});
    EXPECT_TRUE(monoColour.IsAbsent());
    Bitmap white = Bitmap::Create(PixelFormat::Xrgb32, 4, 4);
    // Every byte of every row, padding included, becomes 0xFF, so the source is all white.
    std::memset(white.Pixels().data, 0xFF, static_cast<std::size_t>(white.Pixels().pitch) * 4);
    const Sprite sprite = Sprite::Make(SpriteKind::Opaque, std::move(white), {Rect{1, 1, 2, 2}});
    // Only index 0 exists, since one region was given.
    EXPECT_FALSE(sprite.CompositeAt(dest.surface.Pixels(), 0, 0, 1)) << "no region 1";
    EXPECT_FALSE(sprite.CompositeAt(mono.surface.Pixels(), 0, 0, 0)) << "monochrome destination";
    // Row 1 is the region's second and last row, and both of its columns are covered.
    EXPECT_EQ(sprite.Covered(0, 1), (ColumnSpan{0, 2}));
    EXPECT_EQ(sprite.Covered(0, 2), ColumnSpan{}) << "below the region";
    // The asked rectangle is cut down to the region's own 2x2 box.
    EXPECT_EQ(sprite.Changed(0, Rect{-3, -3, 10, 10}), (Rect{0, 0, 2, 2}));
    // Both refused draws left the zeroed destination untouched.
    EXPECT_EQ(ColourOf(dest.surface), std::vector<Xrgb>(16, 0));
}

} // namespace
} // namespace nimbolo
