// The show's pacing on a real Qt event loop (offscreen platform): the idle
// phase after each frame should last (100 - WarpSpeed) per cent of a tenth of
// a second, 84, 26 and 0 ms at Playspeed 1, 70 and 100, on a quiet machine and
// while two other processes keep both cores busy. Each trial times the idle
// phases of a run of frames per speed as the show loop runs them (a late
// wake-up shortens the next phase); the table shows the mean and the worst
// phase of every trial against the intended length, and the goal line judges
// every trial's mean (within 5 %).
#include "common/Random.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/qt/QtSystemServices.h"
#include "settings/Settings.h"

#include <QGuiApplication>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace nimbolo;

constexpr int Trials = 3;
constexpr int FramesPerSpeed = 25;
constexpr std::int16_t Speeds[] = {1, 70, 100};
constexpr double Goal = 0.05;

class NoWindows final : public SaverWindows {
public:
    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}
};

struct Phases {
    std::int16_t warpSpeed = 0;
    double intendedMs = 0;
    double meanMs = 0;
    double worstMs = 0; // the phase farthest from the intended length
};

// The idle phases of a run of frames at one speed, as the show loop runs them.
Phases IdlePhases(std::int16_t playspeed, QtSystemServices& services) {
    Settings settings;
    settings.Playspeed = playspeed;
    ShowState state;
    Random random;
    ShowContext show{settings, state, random, services};
    NoWindows windows;
    StartShow(show, windows);
    Phases phases{state.WarpSpeed, IdlePhaseSeconds(state.WarpSpeed) * 1000.0};
    phases.worstMs = phases.intendedMs;
    double total = 0;
    double lateness = 0;
    for (int frame = 0; frame < FramesPerSpeed; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        lateness = RunIdlePhase(show, lateness);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        if (std::fabs(ms - phases.intendedMs) > std::fabs(phases.worstMs - phases.intendedMs)) {
            phases.worstMs = ms;
        }
    }
    phases.meanMs = total / FramesPerSpeed;
    return phases;
}

// Processes that keep a core busy each until stopped.
std::vector<pid_t> StartLoad(int processes) {
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            volatile unsigned long spin = 0;
            for (;;) {
                spin = spin + 1;
            }
        }
        if (child > 0) {
            children.push_back(child);
        }
    }
    return children;
}

void StopLoad(const std::vector<pid_t>& children) {
    for (const pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QtSystemServices services;

    std::printf("%-6s %5s %9s %9s %11s %9s %9s %7s\n", "load", "trial", "Playspeed", "WarpSpeed",
                "intended ms", "mean ms", "worst ms", "mean/i");
    bool met = true;
    for (const int busy : {0, 2}) {
        const std::vector<pid_t> load = StartLoad(busy);
        for (int trial = 1; trial <= Trials; ++trial) {
            for (const std::int16_t speed : Speeds) {
                const Phases phases = IdlePhases(speed, services);
                const double ratio = phases.intendedMs > 0 ? phases.meanMs / phases.intendedMs : 0;
                std::printf("%-6s %5d %9d %9d %11.1f %9.3f %9.3f %7.3f\n", busy > 0 ? "2 busy" : "quiet",
                            trial, speed, phases.warpSpeed, phases.intendedMs, phases.meanMs, phases.worstMs,
                            ratio);
                // An empty phase is one round of events: within 5 % of a
                // millisecond counts as none.
                met = met && (phases.intendedMs > 0 ? std::fabs(ratio - 1) <= Goal : phases.meanMs <= Goal);
            }
        }
        StopLoad(load);
    }
    std::printf("\nEvery trial's mean idle phase within %.0f %% of its intended length: %s\n", Goal * 100,
                met ? "met" : "MISSED");
    return 0;
}
