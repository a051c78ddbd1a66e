// The show's pacing on a real Qt event loop (offscreen platform). Start-up's
// calibration counts idle passes in a tenth of a second (each pass reads the
// clock and processes pending events once, as one idle round of the show
// does); StartShow scales the count by the speed; the idle phase after each
// frame should then last (100 - WarpSpeed) per cent of a tenth of a second:
// 84, 26 and 0 ms at Playspeed 1, 70 and 100. Each trial calibrates afresh
// and times the idle rounds of five frames per speed; the table shows every
// trial and the median ratio of measured to intended length.
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/qt/QtSystemServices.h"
#include "settings/Settings.h"
#include "common/CommonRoutines.h"
#include "common/Random.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace nimbolo;

constexpr int Trials = 5;
constexpr int FramesPerSpeed = 5;
constexpr std::int16_t Speeds[] = {1, 70, 100};

class NoWindows final : public SaverWindows {
public:
    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}
};

struct Phase {
    std::int16_t warpSpeed = 0;
    std::int32_t frameDelayLoops = 0;
    double measuredMs = 0;
};

// The mean idle phase of a few frames at one speed, as the show loop runs it.
Phase IdlePhase(std::int16_t playspeed, std::int32_t loopsPerTenth, QtSystemServices& services) {
    Settings settings;
    settings.Playspeed = playspeed;
    ShowState state;
    state.LoopsPerTenth = loopsPerTenth;
    Random random;
    ShowContext show{settings, state, random, services};
    NoWindows windows;
    StartShow(show, windows);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < FramesPerSpeed; ++frame) {
        RunIdleRounds(show);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {state.WarpSpeed, state.FrameDelayLoops, ms / FramesPerSpeed};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QtSystemServices services;

    std::printf("%5s %13s %9s %9s %15s %11s %11s\n", "trial", "LoopsPerTenth", "Playspeed", "WarpSpeed",
                "FrameDelayLoops", "intended ms", "measured ms");
    std::vector<std::vector<double>> ratios(std::size(Speeds));
    for (int trial = 1; trial <= Trials; ++trial) {
        std::int32_t loopsPerTenth = 0;
        CalibrateLoop(loopsPerTenth, services);
        for (std::size_t i = 0; i < std::size(Speeds); ++i) {
            const Phase phase = IdlePhase(Speeds[i], loopsPerTenth, services);
            const double intended = 100 - phase.warpSpeed;
            std::printf("%5d %13d %9d %9d %15d %11.1f %11.2f\n", trial, loopsPerTenth, Speeds[i],
                        phase.warpSpeed, phase.frameDelayLoops, intended, phase.measuredMs);
            if (intended > 0) {
                ratios[i].push_back(phase.measuredMs / intended);
            }
        }
    }
    std::printf("\nMedian measured / intended idle phase:\n");
    for (std::size_t i = 0; i < std::size(Speeds); ++i) {
        std::vector<double>& values = ratios[i];
        if (values.empty()) {
            std::printf("  Playspeed %3d: intended 0 ms (one event round per frame)\n", Speeds[i]);
            continue;
        }
        std::sort(values.begin(), values.end());
        std::printf("  Playspeed %3d: %.2f\n", Speeds[i], values[values.size() / 2]);
    }
    return 0;
}
