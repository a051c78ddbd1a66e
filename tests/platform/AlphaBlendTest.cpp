// The alpha copy: a table of single pixels against hand-worked values, every
// alpha and channel pair against a floating-point reference, rows of mixed
// runs against the per-pixel reference, and clipping at every edge.
#include "platform/raster/AlphaBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

// The blend worked out channel by channel, each rounded to the nearest
// integer (halves up); a fully transparent pixel leaves the destination.
std::uint8_t BlendChannel(std::uint8_t source, std::uint8_t destination, std::uint8_t alpha, AlphaKind kind) {
    // Alpha 0 returns the destination even for a premultiplied source that is not zero, as the
    // TransparentWhateverItsColour row expects.
    if (alpha == 0) {
        return destination;
    }
    const unsigned inverse = 255u - alpha;
    const unsigned scaled = kind == AlphaKind::Premultiplied
                                ? source * 255u + destination * inverse
                                : source * unsigned{alpha} + destination * inverse;
    // (2 × scaled + 255) / 510 is scaled / 255 rounded to nearest, with halves going up. For
    // example, 200 × 1 + 100 × 254 = 25600 gives 51455 / 510 = 100. The min holds a premultiplied
    // overflow at 255: 255 × 255 + 255 × 191 = 113730 would otherwise give 446.
    return static_cast<std::uint8_t>(std::min(255u, (2u * scaled + 255u) / 510u));
}

// Blends only the low three bytes and leaves the top byte 0; each channel is blended on its own,
// so no channel carries into another.
Xrgb BlendPixel(Xrgb source, Xrgb destination, std::uint8_t alpha, AlphaKind kind) {
    Xrgb result = 0;
    for (const int shift : {0, 8, 16}) {
        const auto s = static_cast<std::uint8_t>(source >> shift);
        const auto d = static_cast<std::uint8_t>(destination >> shift);
        result |= Xrgb{BlendChannel(s, d, alpha, kind)} << shift;
    }
    return result;
}

struct PixelCase {
    const char* name;
    Xrgb source;
    Xrgb destination;
    std::uint8_t alpha;
    AlphaKind kind;
    Xrgb expected;
};

// Lets GoogleTest print a failing case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const PixelCase& c) {
    return out << c.name;
}

const PixelCase PixelCases[] = {
    {"TransparentKeepsTheDestination", 0x00FF00FF, 0x00123456, 0, AlphaKind::Straight, 0x00123456},
    {"TransparentPremultipliedToo", 0x00000000, 0x00123456, 0, AlphaKind::Premultiplied, 0x00123456},
    {"TransparentWhateverItsColour", 0x00FFFFFF, 0x00123456, 0, AlphaKind::Premultiplied, 0x00123456},
    {"OpaqueReplaces", 0x00ABCDEF, 0x00123456, 255, AlphaKind::Straight, 0x00ABCDEF},
    {"OpaquePremultipliedReplaces", 0x00ABCDEF, 0x00FFFFFF, 255, AlphaKind::Premultiplied, 0x00ABCDEF},
    // (255 * 128 + 0 * 127) / 255 = 128 exactly.
    {"HalfBlueOverBlack", 0x000000FF, 0x00000000, 128, AlphaKind::Straight, 0x00000080},
    // White under a half: 255 * 127 / 255 = 127 added to the premultiplied 128.
    {"HalfBlueOverWhitePremultiplied", 0x00000080, 0x00FFFFFF, 128, AlphaKind::Premultiplied, 0x007F7FFF},
    {"HalfBlueOverWhiteStraight", 0x000000FF, 0x00FFFFFF, 128, AlphaKind::Straight, 0x007F7FFF},
    // (200 + 100 * 254) / 255 = 100.4 -> 100; (200 * 254 + 100) / 255 = 199.6 -> 200.
    {"NearlyTransparentRoundsToNearest", 0x00C8C8C8, 0x00646464, 1, AlphaKind::Straight, 0x00646464},
    {"NearlyOpaqueRoundsToNearest", 0x00C8C8C8, 0x00646464, 254, AlphaKind::Straight, 0x00C8C8C8},
    // (10 * 3 + 250 * 252) / 255 = 247.18 -> 247; (250 * 3 + 10 * 252) / 255 = 12.8 -> 13.
    {"ChannelsStayApart", 0x000AFA0A, 0x00FA0AFA, 3, AlphaKind::Straight, 0x00F70DF7},
    // A premultiplied colour above its alpha is held at 255 per channel and
    // never carries into its neighbour.
    {"PremultipliedAboveAlphaIsHeld", 0x00FF80FF, 0x00FFFFFF, 64, AlphaKind::Premultiplied, 0x00FFFFFF},
    {"PremultipliedAboveAlphaStaysApart", 0x0000F000, 0x00000000 | 0x00004000, 16, AlphaKind::Premultiplied,
     0x0000FF00},
    {"TheTopByteIsIgnored", 0xFF000000, 0xEE00FF00, 128, AlphaKind::Straight, 0x00007F00},
};

class PixelTable : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelTable, BlendsOnePixelExactly) {
    const PixelCase& c = GetParam();
    Xrgb destination = c.destination;
    const Xrgb source = c.source;
    // A row of count 1 blends one pixel in place in the destination.
    AlphaBlendRow(&destination, &source, &c.alpha, 1, c.kind);
    // Only the XrgbMask bits are compared, because the top byte is not part of the result. The
    // reference must match the same hand-worked value.
    EXPECT_EQ(destination & XrgbMask, c.expected) << std::hex << destination;
    EXPECT_EQ(BlendPixel(c.source, c.destination, c.alpha, c.kind) & XrgbMask, c.expected);
}

INSTANTIATE_TEST_SUITE_P(AlphaBlend, PixelTable, testing::ValuesIn(PixelCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The reference in floating point: every alpha, every pair of channel values
// (premultiplied ones only up to their alpha).
TEST(AlphaBlend, EveryAlphaAndChannelPairRoundsToTheNearest) {
    // Straight blends run in the green channel (shift 8) and premultiplied ones in the red channel
    // (shift 16). Destination values go up in steps of 3, so every alpha and source value meets
    // about a third of the destinations.
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int source = 0; source < 256; ++source) {
            for (int destination = 0; destination < 256; destination += 3) {
                const double straight = (source * alpha + destination * (255.0 - alpha)) / 255.0;
                const Xrgb s = static_cast<Xrgb>(source) << 8;
                Xrgb d = static_cast<Xrgb>(destination) << 8;
                const auto a = static_cast<std::uint8_t>(alpha);
                AlphaBlendRow(&d, &s, &a, 1, AlphaKind::Straight);
                // std::lround rounds halves away from zero, which for these non-negative values
                // means halves up, as in BlendChannel.
                ASSERT_EQ(static_cast<int>((d >> 8) & 0xFF), static_cast<int>(std::lround(straight)))
                    << "straight " << source << " over " << destination << " at " << alpha;
                // Premultiplied inputs are only valid up to their alpha, so larger sources are
                // checked in the pixel table instead.
                if (source <= alpha) {
                    const double premultiplied = source + destination * (255.0 - alpha) / 255.0;
                    d = static_cast<Xrgb>(destination) << 16;
                    const Xrgb p = static_cast<Xrgb>(source) << 16;
                    AlphaBlendRow(&d, &p, &a, 1, AlphaKind::Premultiplied);
                    ASSERT_EQ(static_cast<int>((d >> 16) & 0xFF),
                              static_cast<int>(std::lround(premultiplied)))
                        << "premultiplied " << source << " over " << destination << " at " << alpha;
                }
            }
        }
    }
}

// Rows of transparent, opaque and partial runs of every length around the
// eight-byte steps, against the per-pixel reference.
TEST(AlphaBlend, RowsOfMixedRunsMatchThePixelReference) {
    // The fixed seed makes every run draw the same 400 trials.
    std::mt19937 random(20261217);
    for (int trial = 0; trial < 400; ++trial) {
        // Rows are 1 to 70 pixels long and are filled with runs of 1 to 20 pixels. A run is all
        // transparent, all opaque, or partial with a new alpha from 1 to 254 for each pixel.
        const int count = 1 + static_cast<int>(static_cast<std::uint32_t>(random()) % 70);
        std::vector<std::uint8_t> alpha;
        while (static_cast<int>(alpha.size()) < count) {
            const int run = 1 + static_cast<int>(static_cast<std::uint32_t>(random()) % 20);
            const unsigned pick = static_cast<std::uint32_t>(random()) % 3;
            const auto value =
                static_cast<std::uint8_t>(pick == 0   ? 0
                                          : pick == 1 ? 255
                                                      : 1 + static_cast<std::uint32_t>(random()) % 254);
            for (int i = 0; i < run && static_cast<int>(alpha.size()) < count; ++i) {
                alpha.push_back(
                    pick == 2 ? static_cast<std::uint8_t>(1 + static_cast<std::uint32_t>(random()) % 254)
                              : value);
            }
        }
        // Both kinds use the same alpha row, so only the colour handling differs.
        for (const AlphaKind kind : {AlphaKind::Straight, AlphaKind::Premultiplied}) {
            std::vector<Xrgb> source(count);
            std::vector<Xrgb> destination(count);
            for (int x = 0; x < count; ++x) {
                Xrgb colour = static_cast<std::uint32_t>(random()) & XrgbMask;
                // Every other trial leaves premultiplied colours above their
                // alpha, as shrinking by OR can.
                if (kind == AlphaKind::Premultiplied && trial % 2 == 0) {
                    Xrgb limited = 0;
                    for (const int shift : {0, 8, 16}) {
                        // Taking the value modulo alpha + 1 keeps each channel between 0 and its
                        // alpha; at alpha 0 every channel becomes 0.
                        limited |= Xrgb{((colour >> shift) & 0xFFu) % (alpha[x] + 1u)} << shift;
                    }
                    colour = limited;
                }
                source[x] = colour;
                destination[x] = static_cast<std::uint32_t>(random()) & XrgbMask;
            }
            std::vector<Xrgb> expected(count);
            for (int x = 0; x < count; ++x) {
                expected[x] = BlendPixel(source[x], destination[x], alpha[x], kind);
            }
            // The whole row is blended in one call, then each pixel is compared with the per-pixel
            // reference.
            AlphaBlendRow(destination.data(), source.data(), alpha.data(), count, kind);
            for (int x = 0; x < count; ++x) {
                ASSERT_EQ(destination[x] & XrgbMask, expected[x]) << "trial " << trial << " pixel " << x;
            }
        }
    }
}

struct ClipCase {
    const char* name;
    int destX, destY, width, height, sourceX, sourceY;
};

std::ostream& operator<<(std::ostream& out, const ClipCase& c) {
    return out << c.name;
}

// Coordinates near the int limits leave no overlap with the 6 × 5 destination. The test computes
// coverage in long long, so its own check does not wrap.
const ClipCase ClipCases[] = {
    {"Inside", 2, 1, 3, 2, 1, 1},
    {"LeftOfTheDestination", -2, 0, 4, 3, 0, 0},
    {"BelowTheDestination", 1, 4, 4, 4, 0, 0},
    {"PastTheSource", 0, 0, 9, 9, 2, 1},
    {"SourceBeforeItsStart", 3, 3, 4, 4, -2, -1},
    {"NothingLeft", 20, 20, 4, 4, 0, 0},
    {"HugeCoordinates", 2147483000, -2147483000, 2147483647, 2147483647, 0, 0},
};

class ClipTable : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipTable, DrawsExactlyTheOverlapAndNothingElse) {
    const ClipCase& c = GetParam();
    // Source 4 x 3 at half opacity, destination 6 x 5.
    std::vector<Xrgb> sourcePixels(12, 0x00FF8040);
    std::vector<Xrgb> destinationPixels(30, 0x00102030);
    const PixelBuffer source{PixelFormat::Xrgb32, 4, 3, 16,
                             reinterpret_cast<std::byte*>(sourcePixels.data())};
    const PixelBuffer destination{PixelFormat::Xrgb32, 6, 5, 24,
                                  reinterpret_cast<std::byte*>(destinationPixels.data())};
    AlphaPlane alpha(4, 3);
    std::fill(alpha.values.begin(), alpha.values.end(), std::uint8_t{128});
    // The copy must return true even when nothing overlaps, as in the NothingLeft row.
    ASSERT_TRUE(AlphaBlendCopy(destination, c.destX, c.destY, c.width, c.height, source, alpha, c.sourceX,
                               c.sourceY, AlphaKind::Straight));
    // Every source pixel and alpha is the same, so every covered pixel must hold this one value.
    const Xrgb blended = BlendPixel(0x00FF8040, 0x00102030, 128, AlphaKind::Straight);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const long long dx = x - static_cast<long long>(c.destX);
            const long long dy = y - static_cast<long long>(c.destY);
            const long long sx = c.sourceX + dx;
            const long long sy = c.sourceY + dy;
            // A pixel is covered when it lies inside the requested width and height and maps
            // inside the 4 × 3 source. For LeftOfTheDestination (destX -2, width 4), x = 0 and 1
            // map to source x = 2 and 3, and x = 2 falls outside.
            const bool covered =
                dx >= 0 && dy >= 0 && dx < c.width && dy < c.height && sx >= 0 && sy >= 0 && sx < 4 && sy < 3;
            EXPECT_EQ(destinationPixels[y * 6 + x] & XrgbMask, covered ? blended : 0x00102030u)
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AlphaBlend, ClipTable, testing::ValuesIn(ClipCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AlphaBlend, RefusesAnAlphaPlaneOfAnotherSize) {
    std::vector<Xrgb> pixels(4, 0x00FFFFFF);
    const PixelBuffer buffer{PixelFormat::Xrgb32, 2, 2, 8, reinterpret_cast<std::byte*>(pixels.data())};
    std::vector<Xrgb> target(4, 0);
    const PixelBuffer destination{PixelFormat::Xrgb32, 2, 2, 8, reinterpret_cast<std::byte*>(target.data())};
    // A 3 × 2 plane for a 2 × 2 source is refused, and so is an empty default plane; the
    // destination must stay all zero.
    AlphaPlane wrong(3, 2);
    std::fill(wrong.values.begin(), wrong.values.end(), std::uint8_t{255});
    EXPECT_FALSE(AlphaBlendCopy(destination, 0, 0, 2, 2, buffer, wrong, 0, 0, AlphaKind::Straight));
    EXPECT_FALSE(AlphaBlendCopy(destination, 0, 0, 2, 2, buffer, AlphaPlane{}, 0, 0, AlphaKind::Straight));
    EXPECT_EQ(target, std::vector<Xrgb>(4, 0)) << "nothing drawn";
}

} // namespace
} // namespace nimbolo
