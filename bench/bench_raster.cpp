// Raster layer speed on a 1920 x 1080 frame, as ratios against memset and
// memcpy of one frame measured in the same run: the black fill, a full-frame
// copy, and a frame's worth of 75 sprites of 300 x 60 (opaque, the transparent
// SRCAND + SRCPAINT pair, and the same pair in one pass); for scale, the
// monochrome copies that make a transparency mask from a frame-sized strip.
#include "platform/raster/Gdi.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nimbolo;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int SpriteCount = 75;
constexpr int SpriteWidth = 300;
constexpr int SpriteHeight = 60;
constexpr int StripLevels = 48;
constexpr std::size_t FrameBytes = std::size_t{FrameWidth} * FrameHeight * sizeof(Xrgb);

struct MemorySurface {
    Surface surface;
    Bitmap bitmap;
    Bitmap previous;

    MemorySurface(int width, int height) {
        surface = CreateCompatibleDC(Surface{});
        bitmap = CreateCompatibleBitmap(surface, width, height);
        previous = SelectObject(surface, bitmap);
    }
};

void FillNoise(const PixelBuffer& pixels, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            pixels.ColourRow(y)[x] = random() & XrgbMask;
        }
    }
}

struct SpriteScene {
    MemorySurface back{FrameWidth, FrameHeight};
    MemorySurface strip{SpriteWidth, SpriteHeight* StripLevels};
    MemorySurface mask{SpriteWidth, SpriteHeight* StripLevels};
    struct Placement {
        int x, y, sourceY;
    };
    std::vector<Placement> sprites;

    // Every sprite from the same 300 x 60 level (pictures at one depth), or
    // spread over all 48 levels of the strip, so that the sources no longer
    // stay in the cache and the copy is bound by memory.
    explicit SpriteScene(bool spread) {
        FillNoise(back.surface.Pixels(), 1);
        FillNoise(strip.surface.Pixels(), 2);
        FillNoise(mask.surface.Pixels(), 3);
        std::mt19937 random(4);
        for (int i = 0; i < SpriteCount; ++i) {
            int x = static_cast<int>(random() % (FrameWidth - SpriteWidth));
            int y = static_cast<int>(random() % (FrameHeight - SpriteHeight));
            int level = spread ? i % StripLevels : StripLevels / 2;
            sprites.push_back({x, y, level * SpriteHeight});
        }
    }
};

void Memset(benchmark::State& state) {
    std::vector<Xrgb> frame(FrameBytes / sizeof(Xrgb), 1);
    for (auto _ : state) {
        std::memset(frame.data(), 0, FrameBytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void Memcpy(benchmark::State& state) {
    std::vector<Xrgb> from(FrameBytes / sizeof(Xrgb), 1);
    std::vector<Xrgb> to(FrameBytes / sizeof(Xrgb), 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BlacknessFill(benchmark::State& state) {
    MemorySurface back(FrameWidth, FrameHeight);
    for (auto _ : state) {
        BitBlt(back.surface, 0, 0, FrameWidth, FrameHeight, back.surface, 0, 0, RasterOp::BLACKNESS);
        benchmark::ClobberMemory();
    }
}

void FullFrameCopy(benchmark::State& state) {
    MemorySurface back(FrameWidth, FrameHeight);
    MemorySurface window(FrameWidth, FrameHeight);
    FillNoise(back.surface.Pixels(), 5);
    for (auto _ : state) {
        BitBlt(window.surface, 0, 0, FrameWidth, FrameHeight, back.surface, 0, 0, RasterOp::SRCCOPY);
        benchmark::ClobberMemory();
    }
}

void SpritesOpaque(benchmark::State& state) {
    SpriteScene scene(false);
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            BitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.strip.surface, 0, s.sourceY,
                   RasterOp::SRCCOPY);
        }
        benchmark::ClobberMemory();
    }
}

void TransparentFrame(benchmark::State& state, bool spread) {
    SpriteScene scene(spread);
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            BitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.mask.surface, 0, s.sourceY,
                   RasterOp::SRCAND);
            BitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.strip.surface, 0, s.sourceY,
                   RasterOp::SRCPAINT);
        }
        benchmark::ClobberMemory();
    }
}

void SpritesTransparent(benchmark::State& state) {
    TransparentFrame(state, false);
}

// The pair as the renderer draws it: one pass over the back buffer.
void SpritesTransparentOnePass(benchmark::State& state) {
    SpriteScene scene(false);
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            TransparentBitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.mask.surface,
                              scene.strip.surface, 0, s.sourceY);
        }
        benchmark::ClobberMemory();
    }
}

void SpritesTransparentSpread(benchmark::State& state) {
    TransparentFrame(state, true);
}

// The same frame as a plain row loop written in place, without clipping or
// dispatch: what the raster layer's own path should cost.
void PlainLoopTransparent(benchmark::State& state) {
    SpriteScene scene(false);
    const PixelBuffer& back = scene.back.surface.Pixels();
    const PixelBuffer& mask = scene.mask.surface.Pixels();
    const PixelBuffer& strip = scene.strip.surface.Pixels();
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            for (int row = 0; row < SpriteHeight; ++row) {
                Xrgb* d = back.ColourRow(s.y + row) + s.x;
                const Xrgb* m = mask.ColourRow(s.sourceY + row);
                for (int i = 0; i < SpriteWidth; ++i) {
                    d[i] &= m[i];
                }
            }
            for (int row = 0; row < SpriteHeight; ++row) {
                Xrgb* d = back.ColourRow(s.y + row) + s.x;
                const Xrgb* p = strip.ColourRow(s.sourceY + row);
                for (int i = 0; i < SpriteWidth; ++i) {
                    d[i] |= p[i];
                }
            }
        }
        benchmark::ClobberMemory();
    }
}

// Sprite preparation's image levels: a 1920 x 1080 picture shrunk with OR
// merging into 47 levels below it (not a per-frame cost; shown for scale).
void StretchLevels(benchmark::State& state) {
    constexpr int Levels = 48;
    const float step = static_cast<float>(FrameHeight) / Levels;
    const float widthStep = step * (static_cast<float>(FrameWidth) / FrameHeight);
    MemorySurface strip(FrameWidth, FrameHeight * 25);
    FillNoise(strip.surface.Pixels(), 6);
    SetStretchBltMode(strip.surface, StretchMode::WHITEONBLACK);
    for (auto _ : state) {
        int y = FrameHeight;
        float width = FrameWidth - widthStep;
        float height = FrameHeight - step;
        for (int level = Levels - 1; level >= 1; --level) {
            StretchBlt(strip.surface, 0, y, static_cast<int>(width + 0.5F), static_cast<int>(height + 0.5F),
                       strip.surface, 0, 0, FrameWidth, FrameHeight, RasterOp::SRCCOPY);
            y += static_cast<int>(height + 0.5F);
            width -= widthStep;
            height -= step;
        }
        benchmark::ClobberMemory();
    }
}

// The copies of sprite preparation's mask on a frame-sized strip: colour to
// monochrome by the key colour, monochrome to colour, NOT between monochrome
// bitmaps, and the monochrome AND into the strip (not a per-frame cost).
void MaskCopies(benchmark::State& state) {
    MemorySurface strip(FrameWidth, FrameHeight);
    MemorySurface mask(FrameWidth, FrameHeight);
    FillNoise(strip.surface.Pixels(), 7);
    Surface mono1 = CreateCompatibleDC(Surface{});
    Surface mono2 = CreateCompatibleDC(Surface{});
    Bitmap bitmap1 = CreateBitmap(FrameWidth, FrameHeight, 1, 1);
    Bitmap bitmap2 = CreateBitmap(FrameWidth, FrameHeight, 1, 1);
    SelectObject(mono1, bitmap1);
    SelectObject(mono2, bitmap2);
    SetBkColor(strip.surface, GetPixel(strip.surface, 1, 1));
    for (auto _ : state) {
        BitBlt(mono1, 0, 0, FrameWidth, FrameHeight, strip.surface, 0, 0, RasterOp::SRCCOPY);
        BitBlt(mask.surface, 0, 0, FrameWidth, FrameHeight, mono1, 0, 0, RasterOp::SRCCOPY);
        BitBlt(mono2, 0, 0, FrameWidth, FrameHeight, mono1, 0, 0, RasterOp::NOTSRCCOPY);
        BitBlt(strip.surface, 0, 0, FrameWidth, FrameHeight, mono2, 0, 0, RasterOp::SRCAND);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Memset);
BENCHMARK(Memcpy);
BENCHMARK(BlacknessFill);
BENCHMARK(FullFrameCopy);
BENCHMARK(SpritesOpaque);
BENCHMARK(SpritesTransparent);
BENCHMARK(SpritesTransparentOnePass);
BENCHMARK(SpritesTransparentSpread);
BENCHMARK(PlainLoopTransparent);
BENCHMARK(StretchLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskCopies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (same run):\n");
    nimbolo::bench::PrintRatio(reporter, "BlacknessFill", "Memset", 1.3, false);
    nimbolo::bench::PrintRatio(reporter, "FullFrameCopy", "Memcpy", 1.3, false);
    nimbolo::bench::PrintRatio(reporter, "SpritesOpaque", "Memcpy", 0.8, true);
    nimbolo::bench::PrintRatio(reporter, "SpritesTransparent", "Memcpy", 0.8, true);
    nimbolo::bench::PrintRatio(reporter, "SpritesTransparentOnePass", "Memcpy", 0.8, true);
    nimbolo::bench::PrintRatio(reporter, "SpritesTransparentSpread", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "PlainLoopTransparent", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "SpritesTransparent", "PlainLoopTransparent", 0, false);
    nimbolo::bench::PrintRatio(reporter, "StretchLevels", "Memcpy", 0, false);
    nimbolo::bench::PrintRatio(reporter, "MaskCopies", "Memcpy", 0, false);
    benchmark::Shutdown();
    return 0;
}
