// A show in a window that nobody can see, on a real X display: the hosted
// show (as nimbolo-saver runs it) and the preview's Picture1 put no frame
// while their window is unmapped or fully covered by another window, draw
// again once it shows, and still end at once when their window goes.
#include "FakeScreenSaverSystem.h"
#include "common/Random.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "settings/Settings.h"
#include "support/PrintRow.h"
#include "support/WaitFor.h"
#include "windows/HostedForm.h"
#include "windows/X11HostedWindow.h"
#include "windows/X11SaverWindows.h"

#include <gtest/gtest.h>

// Xlib's macros come after GoogleTest's and Qt's headers.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;

// How long a hidden window is watched for frames that should not come.
constexpr auto HiddenSpell = 1500ms;

struct HideRow {
    const char* name;
    // The preview in the host's window (nimbolo /P), else nimbolo-saver's show.
    bool preview;
    // Hides `host` on the test's own connection; returns what shows it again.
    std::function<std::function<void()>(Display*, Window)> hide;
};

void PrintTo(const HideRow& row, std::ostream* out) {
    *out << row.name;
}

std::function<void()> Unmap(Display* x, Window host) {
    XUnmapWindow(x, host);
    XSync(x, False);
    return [x, host] {
        XMapWindow(x, host);
        XSync(x, False);
    };
}

// A window of the test's over the whole host.
std::function<void()> Cover(Display* x, Window host) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, host, &attributes);
    XSetWindowAttributes set{};
    set.override_redirect = True;
    set.background_pixel = 0x808080;
    const Window cover = XCreateWindow(x, DefaultRootWindow(x), attributes.x - 10, attributes.y - 10,
                                       static_cast<unsigned>(attributes.width + 20),
                                       static_cast<unsigned>(attributes.height + 20), 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(x, cover);
    XSync(x, False);
    return [x, cover] {
        XDestroyWindow(x, cover);
        XSync(x, False);
    };
}

class UnseenShow : public testing::TestWithParam<HideRow> {
protected:
    void SetUp() override {
        display_ = X11Display::Open();
        ASSERT_TRUE(display_) << "these tests need an X display";
        pump_ = std::make_unique<X11EventPump>(*display_);
        own_ = XOpenDisplay(nullptr);
        ASSERT_NE(own_, nullptr);
        XSetWindowAttributes set{};
        set.override_redirect = True;
        set.background_pixel = 0xFFFFFF;
        host_ = XCreateWindow(own_, DefaultRootWindow(own_), 20, 20, 240, 180, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
        XMapRaised(own_, host_);
        XSync(own_, False);
    }
    void TearDown() override {
        if (own_ != nullptr) {
            XCloseDisplay(own_);
        }
    }

    std::shared_ptr<X11Display> display_;
    std::unique_ptr<X11EventPump> pump_;
    Display* own_ = nullptr;
    Window host_ = 0;
};

TEST_P(UnseenShow, PutsNoFrameWhileHiddenAndDrawsAgainOnceSeen) {
    std::atomic<int> frames{0};
    const auto countFrames = [&](FrameCopy copy) {
        if (copy == FrameCopy::Done) {
            ++frames;
        }
    };
    std::unique_ptr<X11HostedWindow> window;
    FakeScreenSaverSystem system;
    PointerDisplayCount pointer;
    X11SaverWindows saverWindows(system, pointer, ProcessShowWindowMemory());
    if (GetParam().preview) {
        saverWindows.SetFrameObserver(countFrames);
    } else {
        window = X11HostedWindow::Open(display_, *pump_, host_);
        ASSERT_TRUE(window);
        window->DrawingTarget().SetFrameObserver(countFrames);
    }

    // The test's side runs beside the show on its own connection.
    bool started = false;
    int hiddenFrames = -1;
    bool drewAgain = false;
    std::thread user([&] {
        started = WaitFor([&] { return frames >= 3; }, HangLimit);
        if (started) {
            const std::function<void()> show = GetParam().hide(own_, host_);
            // A frame already under way when the window went may still go out.
            const int atHiding = frames;
            std::this_thread::sleep_for(HiddenSpell);
            hiddenFrames = frames - atHiding;
            show();
            const int atShowing = frames;
            drewAgain = WaitFor([&] { return frames > atShowing + 2; }, HangLimit);
            // The window's end while it is hidden ends the show too.
            GetParam().hide(own_, host_);
        }
        XDestroyWindow(own_, host_);
        XSync(own_, False);
    });

    Settings settings = DefaultSettings("");
    settings.NumStars = 50;
    ShowState state;
    QtSystemServices services;
    ShowContext show{settings, state, ProcessRandom(), services};
    if (GetParam().preview) {
        state.PreviewMode = -1;
        state.PreviewParent = static_cast<WindowId>(host_);
        StartShow(show, saverWindows);
    } else {
        HostedSaverWindows windows(*window);
        StartShow(show, windows);
    }
    user.join();

    ASSERT_TRUE(started) << "the show never drew its first frames";
    EXPECT_LE(hiddenFrames, 1);
    EXPECT_GE(hiddenFrames, 0);
    EXPECT_TRUE(drewAgain);
}

INSTANTIATE_TEST_SUITE_P(Ways, UnseenShow,
                         testing::Values(HideRow{"Unmapped", false, Unmap}, HideRow{"Covered", false, Cover},
                                         HideRow{"PreviewCovered", true, Cover}),
                         [](const testing::TestParamInfo<HideRow>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace nimbolo::test
