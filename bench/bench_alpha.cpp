// The alpha copy on a 1920 x 1080 frame, as ratios against one frame-sized
// memcpy measured in the same run: 75 copies of a 320 x 240 picture with its
// own transparency (a logo: an opaque disc with a soft edge on a transparent
// ground), the worst case of 75 copies that are half transparent everywhere,
// and 75 fully opaque copies for scale. The copies lie spread over the frame,
// as flying pictures do. Beside them, the same logo colour-keyed (the mask
// and its planned runs, as the show draws a transparent picture today). For scale beside them, the 75 copies
// at the sizes flying pictures take, one per level from the largest (320 x 240) down to the smallest of 48
// levels.
#include "platform/raster/AlphaBlend.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Sprite.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace nimbolo;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int PictureCount = 75;
constexpr int PictureWidth = 320;
constexpr int PictureHeight = 240;
constexpr std::size_t FrameBytes = std::size_t{FrameWidth} * FrameHeight * sizeof(Xrgb);

struct Frame {
    std::vector<Xrgb> pixels = std::vector<Xrgb>(std::size_t{FrameWidth} * FrameHeight, 0x00203040);
    PixelBuffer Buffer() {
        return {PixelFormat::Xrgb32, FrameWidth, FrameHeight, FrameWidth * 4,
                reinterpret_cast<std::byte*>(pixels.data())};
    }
};

// A premultiplied picture and its alpha; `opacity` gives each pixel's alpha
// from its distance to the centre (in pixels).
struct Picture {
    int width;
    int height;
    std::vector<Xrgb> pixels;
    AlphaPlane alpha;

    template <typename Opacity>
    explicit Picture(Opacity opacity, int pictureWidth = PictureWidth, int pictureHeight = PictureHeight)
        : width(pictureWidth), height(pictureHeight),
          pixels(static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight)),
          alpha(pictureWidth, pictureHeight) {
        std::mt19937 random(7);
        const double scale = static_cast<double>(pictureWidth) / PictureWidth;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double distance = std::hypot(x - width / 2.0, y - height / 2.0) / scale;
                const auto a = static_cast<std::uint8_t>(opacity(distance));
                Xrgb colour = 0;
                for (const int shift : {0, 8, 16}) {
                    colour |= Xrgb{(static_cast<std::uint32_t>(random()) & 0xFFu) * a / 255u} << shift;
                }
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = colour;
                alpha.Row(y)[x] = a;
            }
        }
    }

    PixelBuffer Buffer() {
        return {PixelFormat::Xrgb32, width, height, width * 4, reinterpret_cast<std::byte*>(pixels.data())};
    }
};

// An opaque disc of radius 110 with a 3-pixel soft edge.
int LogoOpacity(double distance) {
    return distance <= 110 ? 255 : distance >= 113 ? 0 : static_cast<int>(255 * (113 - distance) / 3);
}

struct Placement {
    int x, y;
};

std::vector<Placement> Spread() {
    std::mt19937 random(1);
    std::vector<Placement> places;
    for (int i = 0; i < PictureCount; ++i) {
        places.push_back(
            {static_cast<int>(static_cast<std::uint32_t>(random()) % (FrameWidth - PictureWidth)),
             static_cast<int>(static_cast<std::uint32_t>(random()) % (FrameHeight - PictureHeight))});
    }
    return places;
}

void Copies(benchmark::State& state, Picture& picture, AlphaKind kind) {
    Frame frame;
    const std::vector<Placement> places = Spread();
    const PixelBuffer destination = frame.Buffer();
    const PixelBuffer source = picture.Buffer();
    for (auto _ : state) {
        for (const Placement& place : places) {
            AlphaBlendCopy(destination, place.x, place.y, PictureWidth, PictureHeight, source, picture.alpha,
                           0, 0, kind);
        }
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
}

void Memcpy(benchmark::State& state) {
    std::vector<std::byte> from(FrameBytes, std::byte{1});
    std::vector<std::byte> to(FrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void AlphaLogos(benchmark::State& state) {
    Picture logo(LogoOpacity);
    Copies(state, logo, AlphaKind::Premultiplied);
}

void AlphaLogosStraight(benchmark::State& state) {
    Picture logo(LogoOpacity);
    Copies(state, logo, AlphaKind::Straight);
}

void AlphaHalfEverywhere(benchmark::State& state) {
    Picture half([](double) { return 128; });
    Copies(state, half, AlphaKind::Premultiplied);
}

// One copy per level, the levels spread evenly over the 75 copies.
void AlphaLogosAtLevels(benchmark::State& state) {
    std::vector<Picture> levels;
    for (int level = 1; level <= 48; ++level) {
        levels.emplace_back(LogoOpacity, std::max(1, PictureWidth * level / 48),
                            std::max(1, PictureHeight * level / 48));
    }
    Frame frame;
    const std::vector<Placement> places = Spread();
    const PixelBuffer destination = frame.Buffer();
    for (auto _ : state) {
        for (int i = 0; i < PictureCount; ++i) {
            Picture& picture = levels[static_cast<std::size_t>(i * 48 / PictureCount)];
            AlphaBlendCopy(destination, places[static_cast<std::size_t>(i)].x,
                           places[static_cast<std::size_t>(i)].y, picture.width, picture.height,
                           picture.Buffer(), picture.alpha, 0, 0, AlphaKind::Premultiplied);
        }
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The logo with its ground in the key colour: split into key bits and a
// blackened picture, planned once, then drawn with the one-pass copy.
void ColourKeyedLogos(benchmark::State& state) {
    Picture logo(LogoOpacity);
    Surface back = CreateCompatibleDC(Surface{});
    Bitmap backBitmap = CreateCompatibleBitmap(back, FrameWidth, FrameHeight);
    SelectObject(back, backBitmap);
    Surface strip = CreateCompatibleDC(Surface{});
    Bitmap stripBitmap = CreateCompatibleBitmap(strip, PictureWidth, PictureHeight);
    SelectObject(strip, stripBitmap);
    Surface keyBits = CreateCompatibleDC(Surface{});
    Bitmap keyBitmap = CreateBitmap(PictureWidth, PictureHeight, 1, 1);
    SelectObject(keyBits, keyBitmap);
    const ColorRef key = RGB(255, 0, 255);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            const bool ground = logo.alpha.Row(y)[x] < 128;
            SetPixelV(strip, x, y,
                      ground ? key : FromXrgb(logo.pixels[static_cast<std::size_t>(y) * PictureWidth + x]));
        }
    }
    SplitOffKeyColour(strip, keyBits, key);
    const Sprite sprite =
        Sprite::Make(SpriteKind::Keyed, stripBitmap.TopRows(PictureHeight),
                     {Rect{0, 0, PictureWidth, PictureHeight}}, keyBitmap.TopRows(PictureHeight));
    const std::vector<Placement> places = Spread();
    for (auto _ : state) {
        for (const Placement& place : places) {
            sprite.CompositeAt(back.Pixels(), place.x, place.y, 0);
        }
        benchmark::ClobberMemory();
    }
}

void AlphaOpaque(benchmark::State& state) {
    Picture opaque([](double) { return 255; });
    Copies(state, opaque, AlphaKind::Premultiplied);
}

BENCHMARK(Memcpy);
BENCHMARK(AlphaLogos);
BENCHMARK(AlphaLogosStraight);
BENCHMARK(AlphaHalfEverywhere);
BENCHMARK(AlphaOpaque);
BENCHMARK(AlphaLogosAtLevels);
BENCHMARK(ColourKeyedLogos);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    nimbolo::bench::PrintRatio(reporter, "AlphaLogos", "Memcpy", 1.0, false);
    nimbolo::bench::PrintRatio(reporter, "AlphaLogosStraight", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "AlphaHalfEverywhere", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "AlphaOpaque", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "AlphaLogosAtLevels", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "ColourKeyedLogos", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "AlphaLogos", "ColourKeyedLogos", 0, false);
    benchmark::Shutdown();
    return 0;
}
