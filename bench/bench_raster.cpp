// Raster layer speed on a 1920 x 1080 frame, as ratios against memset and
// memcpy of one frame measured in the same run, each benchmark repeated five
// times. The goals are judged on the copies the renderer makes, with the
// sprites spread over the 48 levels of a strip as pictures at every depth
// are: the black fill of a whole frame, the blackening of what the last
// frame drew, and a frame's worth of 75 pictures of 300 x 60, opaque and
// transparent (the copy planned into runs); a goal is met only when every
// repetition meets it. For scale: a full-frame copy, the same sprites from
// one level (cache-hot), the SRCAND + SRCPAINT pair, a plain row loop, the strip's stretched levels and the
// mask's copies.
#include "platform/raster/Gdi.h"
#include "platform/raster/Sprite.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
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

// A transparent picture's strip and mask as the sprite preparation leaves
// them: on each row an opaque middle (the mask black, the strip the picture)
// between transparent ends (the mask white, the strip black), and the plan
// of the pair that the renderer copies with.
struct PlannedScene : SpriteScene {
    nimbolo::Sprite keyed;

    PlannedScene() : SpriteScene(true) {
        const PixelBuffer& maskPixels = mask.surface.Pixels();
        const PixelBuffer& stripPixels = strip.surface.Pixels();
        std::mt19937 random(8);
        for (int y = 0; y < maskPixels.height; ++y) {
            const int left = static_cast<int>(random() % (SpriteWidth / 4));
            const int right = SpriteWidth - static_cast<int>(random() % (SpriteWidth / 4));
            for (int x = 0; x < SpriteWidth; ++x) {
                const bool opaque = x >= left && x < right;
                maskPixels.ColourRow(y)[x] = opaque ? XrgbBlack : XrgbWhite;
                if (!opaque) {
                    stripPixels.ColourRow(y)[x] = XrgbBlack;
                }
            }
        }
        // The mask as the key bits preparation makes, and one region per
        // sprite at its level.
        Bitmap keyBits = Bitmap::Create(PixelFormat::Mono1, maskPixels.width, maskPixels.height);
        for (int y = 0; y < maskPixels.height; ++y) {
            for (int x = 0; x < maskPixels.width; ++x) {
                keyBits.Pixels().SetMonoBit(x, y, maskPixels.ColourRow(y)[x] == XrgbWhite);
            }
        }
        std::vector<Rect> regions;
        for (const Placement& s : sprites) {
            regions.push_back(Rect{0, s.sourceY, SpriteWidth, SpriteHeight});
        }
        keyed = nimbolo::Sprite::Make(SpriteKind::Keyed, strip.bitmap.TopRows(stripPixels.height), regions,
                                      std::move(keyBits));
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

void OpaqueFrame(benchmark::State& state, bool spread) {
    SpriteScene scene(spread);
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            BitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.strip.surface, 0, s.sourceY,
                   RasterOp::SRCCOPY);
        }
        benchmark::ClobberMemory();
    }
}

// The renderer's opaque pictures, from every level of the strip.
void SpritesOpaqueSpread(benchmark::State& state) {
    OpaqueFrame(state, true);
}

void SpritesOpaque(benchmark::State& state) {
    OpaqueFrame(state, false);
}

// The renderer's transparent pictures: the copy planned into runs, from
// every level of the strip.
void SpritesPlannedSpread(benchmark::State& state) {
    PlannedScene scene;
    const PixelBuffer& back = scene.back.surface.Pixels();
    for (auto _ : state) {
        for (std::size_t i = 0; i < scene.sprites.size(); ++i) {
            scene.keyed.CompositeAt(back, scene.sprites[i].x, scene.sprites[i].y, i);
        }
        benchmark::ClobberMemory();
    }
}

// What the next frame blackens after such a frame: the pictures' rectangles.
void BlackenSprites(benchmark::State& state) {
    SpriteScene scene(true);
    for (auto _ : state) {
        for (const auto& s : scene.sprites) {
            BitBlt(scene.back.surface, s.x, s.y, SpriteWidth, SpriteHeight, scene.back.surface, 0, 0,
                   RasterOp::BLACKNESS);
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

// Each benchmark five times: the verdicts compare repetition k of a
// benchmark with repetition k of its baseline.
constexpr int Repetitions = 5;
BENCHMARK(Memset)->Repetitions(Repetitions);
BENCHMARK(Memcpy)->Repetitions(Repetitions);
BENCHMARK(BlacknessFill)->Repetitions(Repetitions);
BENCHMARK(BlackenSprites)->Repetitions(Repetitions);
BENCHMARK(SpritesOpaqueSpread)->Repetitions(Repetitions);
BENCHMARK(SpritesPlannedSpread)->Repetitions(Repetitions);
BENCHMARK(FullFrameCopy)->Repetitions(Repetitions);
BENCHMARK(SpritesOpaque)->Repetitions(Repetitions);
BENCHMARK(SpritesTransparent)->Repetitions(Repetitions);
BENCHMARK(SpritesTransparentSpread)->Repetitions(Repetitions);
BENCHMARK(PlainLoopTransparent)->Repetitions(Repetitions);
BENCHMARK(StretchLevels)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(MaskCopies)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);

// The CPU time per iteration of every repetition, in order.
class RepetitionReporter : public nimbolo::bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() /
                                                          benchmark::GetTimeUnitMultiplier(run.time_unit));
            }
        }
    }

    std::map<std::string, std::vector<double>> cpu;
};

// The ratio of each repetition to the same repetition of the baseline, as a
// range; a goal (a ceiling, strict or not) is met only when every one meets
// it and there were at least three.
void PrintVerdict(const RepetitionReporter& reporter, const char* name, const char* baseline, double goal,
                  bool strict) {
    const auto measured = reporter.cpu.find(name);
    const auto base = reporter.cpu.find(baseline);
    if (measured == reporter.cpu.end() || base == reporter.cpu.end()) {
        return;
    }
    std::vector<double> ratios;
    for (std::size_t k = 0; k < std::min(measured->second.size(), base->second.size()); ++k) {
        if (base->second[k] > 0) {
            ratios.push_back(measured->second[k] / base->second[k]);
        }
    }
    if (ratios.empty()) {
        return;
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-26s / %-8s  cpu %5.2f .. %5.2f over %zu", name, baseline, *low, *high, ratios.size());
    if (goal > 0) {
        const bool met = ratios.size() >= 3 && (strict ? *high < goal : *high <= goal);
        std::printf("   goal %s %.1f  %s", strict ? "<" : "<=", goal, met ? "met" : "MISSED");
    } else {
        std::printf("   for scale");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios per repetition (same run):\n");
    PrintVerdict(reporter, "BlacknessFill", "Memset", 1.3, false);
    PrintVerdict(reporter, "BlackenSprites", "Memset", 0, false);
    PrintVerdict(reporter, "SpritesOpaqueSpread", "Memcpy", 0.8, true);
    PrintVerdict(reporter, "SpritesPlannedSpread", "Memcpy", 0.8, true);
    PrintVerdict(reporter, "FullFrameCopy", "Memcpy", 0, false);
    PrintVerdict(reporter, "SpritesOpaque", "Memcpy", 0, false);
    PrintVerdict(reporter, "SpritesTransparent", "Memcpy", 0, false);
    PrintVerdict(reporter, "SpritesTransparentSpread", "Memcpy", 0, false);
    PrintVerdict(reporter, "PlainLoopTransparent", "Memcpy", 0, false);
    PrintVerdict(reporter, "StretchLevels", "Memcpy", 0, false);
    PrintVerdict(reporter, "MaskCopies", "Memcpy", 0, false);
    benchmark::Shutdown();
    return 0;
}
