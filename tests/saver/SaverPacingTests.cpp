// nimbolo-saver's frames and the display's refreshes. Where the server has
// Present (and MIT-SHM, whose pixmaps it shows), a probe on a connection of
// its own watches the completion events of the host's window: never two
// frames in one refresh, and with even motion a frame at every refresh.
// Where it has not (this Xvfb cannot turn Present off; without MIT-SHM the
// saver cannot use it), the saver still draws, no more often than the
// refresh rate it assumes (60 a second).
#include "SaverHostFixture.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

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

// The refresh counts (MSC) at which Present showed a frame in `window`, as
// any client that selects its completion events is told.
class PresentProbe {
public:
    explicit PresentProbe(std::uint32_t window) : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection_, &xcb_present_id);
        available_ =
            xcb_connection_has_error(connection_) == 0 && present != nullptr && present->present != 0;
        if (!available_) {
            return;
        }
        free(xcb_present_query_version_reply(
            connection_, xcb_present_query_version(connection_, XCB_PRESENT_MAJOR_VERSION, 0), nullptr));
        const std::uint32_t eventId = xcb_generate_id(connection_);
        xcb_present_select_input(connection_, eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        events_ = xcb_register_for_special_xge(connection_, &xcb_present_id, eventId, nullptr);
        xcb_flush(connection_);
    }
    ~PresentProbe() {
        if (events_ != nullptr) {
            xcb_unregister_for_special_event(connection_, events_);
        }
        xcb_disconnect(connection_);
    }
    PresentProbe(const PresentProbe&) = delete;
    PresentProbe& operator=(const PresentProbe&) = delete;

    bool Available() const { return available_ && events_ != nullptr; }

    // Waits until `count` frames have been shown; their refresh counts in
    // the order the server told them.
    std::vector<std::uint64_t> Frames(std::size_t count) {
        std::vector<std::uint64_t> shown;
        WaitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_, events_)) {
                    const auto* complete =
                        reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
                    if (complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                        complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
                        shown.push_back(complete->msc);
                    }
                    free(event);
                }
                return shown.size() >= count;
            },
            HangLimit);
        return shown;
    }

private:
    xcb_connection_t* connection_;
    xcb_special_event_t* events_ = nullptr;
    bool available_ = false;
};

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
    const std::vector<std::uint64_t> shown = probe.Frames(90);
    ASSERT_GE(shown.size(), 90u) << saver.StandardError();
    int gaps = 0;
    for (std::size_t i = 31; i < shown.size(); ++i) {
        EXPECT_GT(shown[i], shown[i - 1]) << "two frames in one refresh, at " << i;
        gaps += shown[i] > shown[i - 1] + 1 ? 1 : 0;
    }
    // Every refresh gets its frame; a busy machine may let one go now and
    // then, never the show's pace.
    EXPECT_LE(gaps, 6) << "refreshes without a frame";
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
    // 11.4 steps a second: a frame every fifth or sixth refresh of 60.
    const std::vector<std::uint64_t> shown = probe.Frames(20);
    ASSERT_GE(shown.size(), 20u) << saver.StandardError();
    for (std::size_t i = 2; i < shown.size(); ++i) {
        EXPECT_GE(shown[i] - shown[i - 1], 4u) << i;
    }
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
