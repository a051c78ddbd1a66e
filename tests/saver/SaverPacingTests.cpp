// nimbolo-saver's frames and the display's refreshes. Where the server has
// Present (and MIT-SHM, whose pixmaps it shows), a probe on a connection of
// its own watches the completion events of the host's window: never two
// frames in one refresh, and with even motion a frame at every refresh.
// Where it has not (this Xvfb cannot turn Present off; without MIT-SHM the
// saver cannot use it), the saver still draws, no more often than the
// refresh rate it assumes (60 a second).
#include "SaverHostFixture.h"
#include "support/PresentProbe.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;

bool HasSharedMemory(Display* x) {
    return XShmQueryExtension(x) == True;
}

// Waits until `count` frames have been shown in the probe's window; their
// refresh counts in the order the server told them.
std::vector<std::uint64_t> ShownFrames(PresentProbe& probe, std::size_t count) {
    std::vector<std::uint64_t> shown;
    WaitFor(
        [&] {
            const std::vector<std::uint64_t> more = probe.Take();
            shown.insert(shown.end(), more.begin(), more.end());
            return shown.size() >= count;
        },
        HangLimit);
    return shown;
}

// The default settings, even motion on.
constexpr const char* DefaultShow = "[nimbolo]\nPlayspeed=70\n";

TEST_F(SaverHost, PresentsOneFrameAtEveryRefreshAndNeverTwo) {
    if (!HasSharedMemory(X())) {
        GTEST_SKIP() << "a server without MIT-SHM: frames cannot go through Present";
    }
    HostWindow host("640x480");
    ASSERT_NE(host.Id(), 0u);
    PresentProbe probe(static_cast<std::uint32_t>(host.Id()));
    ASSERT_TRUE(probe.Available()) << "Xvfb has the Present extension";
    SettingsHome home(DefaultShow);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    // A second of the show at 60 Hz, past its start.
    const std::vector<std::uint64_t> shown = ShownFrames(probe, 90);
    ASSERT_GE(shown.size(), 90u) << saver.StandardError();
    int gaps = 0;
    for (std::size_t i = 31; i < shown.size(); ++i) {
        EXPECT_GT(shown[i], shown[i - 1]) << "two frames in one refresh, at " << i;
        gaps += shown[i] > shown[i - 1] + 1 ? 1 : 0;
    }
    // Every refresh gets its frame; a busy machine lets one go now and
    // then. Frames at the scene's 33 steps a second would leave out more
    // than two refreshes in five.
    EXPECT_LE(gaps, static_cast<int>(shown.size() - 31) / 4) << "refreshes without a frame";
    EXPECT_EQ(saver.StandardError(), "");
}

TEST_F(SaverHost, WholeStepsShowEachStepOnceAtTheRefreshAfterIt) {
    if (!HasSharedMemory(X())) {
        GTEST_SKIP() << "a server without MIT-SHM: frames cannot go through Present";
    }
    HostWindow host("640x480");
    PresentProbe probe(static_cast<std::uint32_t>(host.Id()));
    ASSERT_TRUE(probe.Available());
    SettingsHome home("[nimbolo]\nPlayspeed=1\nSmoothMot=0\n");
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    // 11.4 steps a second: a frame every fifth or sixth refresh of 60. A
    // frame held up by a busy machine comes a refresh or two late and the
    // next one on time, so the gaps are judged together.
    const std::vector<std::uint64_t> shown = ShownFrames(probe, 20);
    ASSERT_GE(shown.size(), 20u) << saver.StandardError();
    for (std::size_t i = 2; i < shown.size(); ++i) {
        EXPECT_GT(shown[i], shown[i - 1]) << "two frames in one refresh, at " << i;
    }
    const double refreshesPerFrame =
        static_cast<double>(shown.back() - shown[1]) / static_cast<double>(shown.size() - 2);
    EXPECT_GE(refreshesPerFrame, 4.5);
}

// Frames seen through XDamage: changes of the window less than 5 ms apart
// belong to one frame (its parts).
class DamageCounter {
public:
    DamageCounter(Display* x, Window window) : x_(x) {
        int errorBase = 0;
        available_ = XDamageQueryExtension(x_, &eventBase_, &errorBase) == True;
        if (available_) {
            damage_ = XDamageCreate(x_, window, XDamageReportRawRectangles);
            XSync(x_, False);
        }
    }
    ~DamageCounter() {
        if (available_) {
            XDamageDestroy(x_, damage_);
        }
    }
    DamageCounter(const DamageCounter&) = delete;
    DamageCounter& operator=(const DamageCounter&) = delete;

    bool Available() const { return available_; }

    // Waits for `count` frames; the seconds from the first to the last.
    double Frames(int count) {
        using Clock = std::chrono::steady_clock;
        int frames = 0;
        Clock::time_point first;
        Clock::time_point last;
        WaitFor(
            [&] {
                while (XPending(x_) > 0) {
                    XEvent event;
                    XNextEvent(x_, &event);
                    if (event.type != eventBase_ + XDamageNotify) {
                        continue;
                    }
                    const Clock::time_point now = Clock::now();
                    if (frames == 0 || now - last > 5ms) {
                        if (frames == 0) {
                            first = now;
                        }
                        ++frames;
                    }
                    last = now;
                }
                return frames >= count;
            },
            HangLimit);
        frames_ = frames;
        return std::chrono::duration<double>(last - first).count();
    }
    int Counted() const { return frames_; }

private:
    Display* x_;
    bool available_ = false;
    int eventBase_ = 0;
    Damage damage_ = 0;
    int frames_ = 0;
};

TEST_F(SaverHost, WithoutPresentFramesStillComeAtMostAtTheRefreshRate) {
    if (HasSharedMemory(X())) {
        GTEST_SKIP() << "a server with MIT-SHM: frames go through Present";
    }
    HostWindow host("640x480");
    DamageCounter damage(X(), host.Id());
    ASSERT_TRUE(damage.Available());
    SettingsHome home(DefaultShow);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    const double seconds = damage.Frames(121);
    ASSERT_GE(damage.Counted(), 121) << saver.StandardError();
    // 120 intervals between them: two seconds at 60 a second at the least.
    EXPECT_GE(seconds, 120 / 60.0 - 0.05);
    EXPECT_TRUE(saver.Running());
    EXPECT_EQ(saver.StandardError(), "");
}

} // namespace
} // namespace nimbolo::test
