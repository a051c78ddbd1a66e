// The planned alpha copy: for planes of several shapes, a see-through
// sprite's regions composited whole and clipped at every edge give exactly
// the pixels of the copy without a plan, and what a plan says a copy may
// change is the smallest box around the pixels that are not see-through.
#include "platform/raster/AlphaRuns.h"
#include "platform/raster/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

namespace nimbolo {
namespace {

constexpr int Width = 61;
constexpr int Height = 23;

struct ShapeCase {
    const char* name;
    // The alpha of (x, y); `random` is seeded per case.
    std::function<std::uint8_t(int x, int y, std::mt19937& random)> alpha;
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& c) {
    return out << c.name;
}

const ShapeCase Shapes[] = {
    {"AllSeeThrough", [](int, int, std::mt19937&) -> std::uint8_t { return 0; }},
    {"AllOpaque", [](int, int, std::mt19937&) -> std::uint8_t { return 255; }},
    // A disc with a soft rim, see-through around it.
    {"SoftDisc",
     [](int x, int y, std::mt19937&) -> std::uint8_t {
         const int d = (x - 30) * (x - 30) + 4 * (y - 11) * (y - 11);
         return d < 400 ? 255 : d < 520 ? static_cast<std::uint8_t>(255 - (d - 400) * 2) : 0;
     }},
    // Opaque stretches of every length from 1 to 12 between see-through and
    // half pixels, so short stretches are blended and long ones copied.
    {"StretchesOfEveryLength",
     [](int x, int y, std::mt19937&) -> std::uint8_t {
         const int period = 2 + (y % 12);
         const int at = x % (period + 2);
         return at < period ? 255 : at == period ? 128 : 0;
     }},
    {"Random",
     [](int, int, std::mt19937& random) -> std::uint8_t {
         const unsigned pick = random() % 4;
         return pick == 0 ? 0 : pick == 1 ? 255 : static_cast<std::uint8_t>(random());
     }},
};

struct Placement {
    int destX;
    int destY;
    int width;
    int height;
    int sourceX;
    int sourceY;
};

const Placement Placements[] = {
    {5, 4, Width, Height, 0, 0},             // whole, inside
    {-17, -5, Width, Height, 0, 0},          // off the top-left
    {50, 20, Width, Height, 0, 0},           // off the bottom-right
    {3, 2, 20, 9, 33, 11},                   // a block from within
    {0, 0, Width + 10, Height + 10, -4, -3}, // larger than the source
};

class AlphaRunsTable : public testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override {
        std::mt19937 random(7);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                plane.Row(y)[x] = GetParam().alpha(x, y, random);
                sourcePixels[static_cast<std::size_t>(y * Width + x)] = random() & 0x00FFFFFFu;
            }
        }
    }

    static PixelBuffer Buffer(std::vector<Xrgb>& pixels, int width, int height) {
        return PixelBuffer{PixelFormat::Xrgb32, width, height,
                           static_cast<std::ptrdiff_t>(width * sizeof(Xrgb)),
                           reinterpret_cast<std::byte*>(pixels.data())};
    }

    AlphaPlane plane{Width, Height};
    std::vector<Xrgb> sourcePixels = std::vector<Xrgb>(static_cast<std::size_t>(Width * Height));
};

TEST_P(AlphaRunsTable, APlannedCopyGivesThePixelsOfTheCopyWithoutAPlan) {
    const PixelBuffer source = Buffer(sourcePixels, Width, Height);
    // The sprite's regions are the placements' source blocks, one to each.
    std::vector<Rect> regions;
    for (const Placement& at : Placements) {
        regions.push_back(Rect{at.sourceX, at.sourceY, at.width, at.height});
    }
    Bitmap colour = Bitmap::Create(PixelFormat::Xrgb32, Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::copy_n(source.ColourRow(y), Width, colour.Pixels().ColourRow(y));
    }
    const Sprite sprite = Sprite::Make(SpriteKind::Blended, std::move(colour), regions, {}, plane);
    ASSERT_EQ(sprite.Kind(), SpriteKind::Blended);
    for (std::size_t index = 0; index < std::size(Placements); ++index) {
        const Placement& at = Placements[index];
        std::vector<Xrgb> planned(80 * 30);
        for (std::size_t i = 0; i < planned.size(); ++i) {
            planned[i] = static_cast<Xrgb>(i * 2654435761u) & 0x00FFFFFFu;
        }
        std::vector<Xrgb> plain = planned;
        ASSERT_TRUE(sprite.CompositeAt(Buffer(planned, 80, 30), at.destX, at.destY, index));
        ASSERT_TRUE(AlphaBlendCopy(Buffer(plain, 80, 30), at.destX, at.destY, at.width, at.height, source,
                                   plane, at.sourceX, at.sourceY, AlphaKind::Premultiplied));
        EXPECT_EQ(planned, plain) << "placed at " << at.destX << "," << at.destY;
    }
}

TEST_P(AlphaRunsTable, WhatACopyMayChangeIsTheBoxAroundTheDrawnPixels) {
    const AlphaRuns runs(plane, Rect{0, 0, Width, Height});
    for (const Rect area : {Rect{0, 0, Width, Height}, Rect{10, 3, 25, 8}, Rect{-5, -5, 20, 12}}) {
        int left = Width;
        int right = 0;
        int top = Height;
        int bottom = 0;
        for (int y = std::max(area.y, 0); y < std::min<std::int64_t>(area.Bottom(), Height); ++y) {
            for (int x = std::max(area.x, 0); x < std::min<std::int64_t>(area.Right(), Width); ++x) {
                if (plane.Row(y)[x] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        const Rect expected = left < right ? Rect{left, top, right - left, bottom - top} : Rect{};
        EXPECT_EQ(runs.ChangedWithin(area), expected) << area.x << "," << area.y;
    }
}

// Over a widest opaque run, every pixel is opaque.
TEST_P(AlphaRunsTable, TheWidestOpaqueRunIsOpaque) {
    const AlphaRuns runs(plane, Rect{0, 0, Width, Height});
    for (int y = 0; y < Height; ++y) {
        const AlphaRuns::Run run = runs.Widest(y);
        for (int x = run.start; x < run.start + run.length; ++x) {
            ASSERT_EQ(plane.Row(y)[x], 255) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AlphaRuns, AlphaRunsTable, testing::ValuesIn(Shapes),
                         [](const testing::TestParamInfo<ShapeCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(AlphaRuns, AnEmptyPlaneGivesAnEmptyPlan) {
    EXPECT_TRUE(AlphaRuns(AlphaPlane{}, Rect{0, 0, 4, 4}).IsEmpty());
    EXPECT_TRUE(AlphaRuns(AlphaPlane(4, 4), Rect{}).IsEmpty());
    EXPECT_EQ(AlphaRuns().ChangedWithin(Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
}

} // namespace
} // namespace nimbolo
