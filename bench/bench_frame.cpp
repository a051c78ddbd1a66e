// The depth order of a crowded frame against the frame itself: a 1920 x 1080
// message show with 4,800 pictures and 200 stars, its compose (which sorts
// once) against the sort alone, of the order the next frame starts from and
// of a shuffled one. Goal: the sort under 5 % of the compose.
#include "common/Random.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/SystemServices.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/Gdi.h"
#include "settings/Settings.h"

#include <QGuiApplication>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace nimbolo;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr std::int16_t Pictures = 4800;

// A clock that ticks once per reading, so every run builds the same scene.
class SteadyServices final : public SystemServices {
public:
    double TimeOfDay() override { return 0.0; }
    std::uint64_t ClockTicks() override { return ++ticks_; }
    void ProcessPendingEvents() override {}
    void ShowExclamation(std::string_view, std::string_view) override {}
    void SetMousePointer(MousePointer) override {}

private:
    std::uint64_t ticks_ = 0;
};

// The crowded show after 100 frames, pictures spread over every depth.
struct CrowdedShow final : SaverWindows {
    CrowdedShow() {
        settings.NumPics = Pictures;
        settings.NumStars = 200;
        settings.StarEnabl = -1;
        settings.UserText = "ZEB";
        settings.UserFntNm = "Liberation Sans";
        settings.UserFntSz = 24;
        StartShow(context, *this);
        SetSceneSize(state, FrameWidth, FrameHeight);
        InitScene(context);
        picName.SetBackColor(0);
        PrepareSprites(context, picName, window);
        for (int frame = 0; frame < 100; ++frame) {
            Advance();
        }
    }
    void Advance() {
        AdvanceRamp(context, 100.0F);
        ComposeFrame(context);
    }
    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}

    Settings settings;
    ShowState state;
    Random random{4800};
    SteadyServices services;
    ShowContext context{settings, state, random, services};
    MemoryFrameSink window{FrameWidth, FrameHeight};
    PictureBox picName;
};

CrowdedShow& Show() {
    static CrowdedShow show;
    return show;
}

void Compose4800(benchmark::State& state) {
    CrowdedShow& show = Show();
    for (auto _ : state) {
        show.Advance();
    }
}
BENCHMARK(Compose4800)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Sorts copies of `start` for the show's current depths.
void Sort(benchmark::State& state, const std::vector<std::int16_t>& start) {
    const std::vector<PicRecord>& pics = Show().state.Pics;
    std::vector<std::int16_t> order;
    for (auto _ : state) {
        order = start;
        SortByDepth(order, pics);
        benchmark::DoNotOptimize(order.data());
    }
}

// The order as the next frame finds it: sorted for the depths before this
// frame's moves.
void SortNextFrame4800(benchmark::State& state) {
    Sort(state, Show().state.DrawOrder);
}
BENCHMARK(SortNextFrame4800)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void SortShuffled4800(benchmark::State& state) {
    std::vector<std::int16_t> start = Show().state.DrawOrder;
    std::shuffle(start.begin(), start.end(), std::mt19937(11));
    Sort(state, start);
}
BENCHMARK(SortShuffled4800)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // The goal is finer than PrintRatio shows it: judged here on CPU time.
    for (const char* sort : {"SortNextFrame4800", "SortShuffled4800"}) {
        nimbolo::bench::PrintRatio(reporter, sort, "Compose4800", 0, false);
        const auto measured = reporter.times.find(sort);
        const auto compose = reporter.times.find("Compose4800");
        if (measured != reporter.times.end() && compose != reporter.times.end() && compose->second.cpu > 0) {
            const double ratio = measured->second.cpu / compose->second.cpu;
            std::printf("  %s: %.3f of a frame's compose   goal < 0.05  %s\n", sort, ratio,
                        ratio < 0.05 ? "met" : "MISSED");
        }
    }
    benchmark::Shutdown();
    return 0;
}
