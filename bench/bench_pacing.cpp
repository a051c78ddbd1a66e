// The show's pace on a real display (run it on Xvfb: scripts/with-display.sh):
// for Playspeed 1, 50, 70, 90, 95, 99 and 100, with even motion, the steps
// the scene takes a second and the frames presented a second, in a
// 1920 x 1080 window of our own, the default message and a starfield of 200.
// A probe on a connection of its own counts Present's completions of the
// window: frames shown, and refreshes (MSC) that showed two. The goals: steps
// a second rising with the speed, at most 250, the default within 10 % of 38;
// frames at the default at the display's rate (60 a second on Xvfb, +-1) and
// never two in one refresh at any speed. Each trial is one run of every speed; three trials, run the program
// again minutes apart for more.
#include "common/Random.h"
#include "engine/Scene.h"
#include "engine/SceneClock.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/picture/PictureBox.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "platform/x11/X11FrameOutput.h"
#include "settings/Settings.h"
#include "support/PresentProbe.h"

#include <QGuiApplication>
#include <QTimer>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace nimbolo;
using nimbolo::test::PresentProbe;

constexpr int Trials = 3;
constexpr int WarmUpMs = 1000;
constexpr int MeasureMs = 3000;
constexpr std::int16_t Speeds[] = {1, 50, 70, 90, 95, 99, 100};
constexpr int Width = 1920;
constexpr int Height = 1080;

class NoWindows final : public SaverWindows {
public:
    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}
};

struct Pace {
    std::int16_t warpSpeed = 0;
    double stepsPerSecond = 0;
    double framesPerSecond = 0;
    double presentedPerSecond = 0;
    int doubleRefreshes = 0;
    FramePath path = FramePath::Plain;
};

Pace Measure(std::int16_t playspeed, QtSystemServices& services, std::shared_ptr<X11Display> display,
             X11EventPump& pump, unsigned long window) {
    Settings settings = DefaultSettings("/nonexistent/");
    settings.Playspeed = playspeed;
    settings.NumStars = 200;
    ShowState state;
    Random random;
    ShowContext show{settings, state, random, services};
    NoWindows none;
    StartShow(show, none);
    X11FrameOutput output(display, window, &pump);
    PictureBox picName;
    picName.SetBackColor(0);
    SetSceneSize(state, Width, Height);
    InitScene(show);
    PrepareSprites(show, picName, output);
    PresentProbe probe(static_cast<std::uint32_t>(window));

    Pace pace;
    pace.warpSpeed = state.WarpSpeed;
    int frames = 0;
    output.SetFrameObserver([&](FrameCopy copy) { frames += copy == FrameCopy::Done ? 1 : 0; });
    std::int64_t stepsAtStart = 0;
    int framesAtStart = 0;
    std::vector<std::uint64_t> shown;
    // The spell is timed by the clock: a timer may fire late.
    double startedAt = 0;
    double spell = MeasureMs / 1000.0;
    QTimer::singleShot(WarmUpMs, [&] {
        startedAt = services.MonotonicSeconds();
        stepsAtStart = show.steps.Taken;
        framesAtStart = frames;
        probe.Take();
    });
    QTimer::singleShot(WarmUpMs + MeasureMs, [&] {
        // The completions since the reader's last round belong to the spell.
        const std::vector<std::uint64_t> last = probe.Take();
        shown.insert(shown.end(), last.begin(), last.end());
        spell = services.MonotonicSeconds() - startedAt;
        pace.stepsPerSecond = static_cast<double>(show.steps.Taken - stepsAtStart) / spell;
        pace.framesPerSecond = (frames - framesAtStart) / spell;
        pace.path = output.Path();
        state.StopRequested = true;
    });
    // The completions are read as they come, so that those of the measured
    // spell are told apart from the warm-up's.
    QTimer reader;
    reader.setInterval(100);
    bool measuring = false;
    QTimer::singleShot(WarmUpMs, [&] { measuring = true; });
    QTimer::connect(&reader, &QTimer::timeout, [&] {
        const std::vector<std::uint64_t> more = probe.Take();
        if (measuring && !state.StopRequested) {
            shown.insert(shown.end(), more.begin(), more.end());
        }
    });
    reader.start();
    RunShowLoop(show, output);
    ReleaseSprites(show);
    pace.presentedPerSecond = static_cast<double>(shown.size()) / spell;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        pace.doubleRefreshes += shown[i] <= shown[i - 1] ? 1 : 0;
    }
    return pace;
}

const char* PathName(FramePath path) {
    switch (path) {
    case FramePath::Present:
        return "Present";
    case FramePath::SharedMemory:
        return "MIT-SHM";
    case FramePath::Plain:
        return "plain";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    std::shared_ptr<X11Display> display = X11Display::Open();
    if (!display) {
        std::fprintf(stderr, "bench_pacing needs an X display (run it with scripts/with-display.sh)\n");
        return 1;
    }
    Display* x = display->Handle();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, Width, Height, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    X11EventPump pump(*display);
    QtSystemServices services;

    std::printf("%5s %9s %9s %12s %11s %9s %8s %9s %8s\n", "trial", "Playspeed", "WarpSpeed", "steps/s goal",
                "steps/s", "frames/s", "shown/s", "two/MSC", "path");
    bool rising = true;
    bool topCapped = true;
    bool defaultNear38 = true;
    bool framesAtRefresh = true;
    bool neverTwo = true;
    for (int trial = 1; trial <= Trials; ++trial) {
        double previous = 0;
        for (const std::int16_t speed : Speeds) {
            const Pace pace = Measure(speed, services, display, pump, window);
            const double goal = 1.0 / StepPeriod(pace.warpSpeed);
            std::printf("%5d %9d %9d %12.1f %11.1f %9.1f %8.1f %9d %8s\n", trial, speed, pace.warpSpeed, goal,
                        pace.stepsPerSecond, pace.framesPerSecond, pace.presentedPerSecond,
                        pace.doubleRefreshes, PathName(pace.path));
            rising = rising && pace.stepsPerSecond > previous;
            previous = pace.stepsPerSecond;
            topCapped = topCapped && pace.stepsPerSecond <= 250.0 * 1.01;
            if (speed == 70) {
                defaultNear38 = defaultNear38 && std::fabs(pace.stepsPerSecond / 38.0 - 1) <= 0.10;
            }
            if (pace.path == FramePath::Present) {
                if (speed == 70) {
                    framesAtRefresh = framesAtRefresh && std::fabs(pace.presentedPerSecond - 60.0) <= 1.0;
                }
                neverTwo = neverTwo && pace.doubleRefreshes == 0;
            }
        }
    }
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\nsteps a second rising with the speed in every trial: %s\n", verdict(rising));
    std::printf("at most 250 steps a second (1 %% measuring margin): %s\n", verdict(topCapped));
    std::printf("the default within 10 %% of 38 steps a second: %s\n", verdict(defaultNear38));
    std::printf("frames shown at 60 a second (+-1) at the default, even motion on: %s\n", verdict(framesAtRefresh));
    std::printf("never two frames in one refresh: %s\n", verdict(neverTwo));
    XDestroyWindow(x, window);
    XSync(x, False);
    return 0;
}
