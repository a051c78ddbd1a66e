// The X11 pieces under the saver windows, on a real display: frames arrive
// pixel for pixel through Present, shared memory and plain puts alike, whole
// or in parts, Present takes a frame only once the last was shown, and the
// event pump hands events to their window's handler only while pending
// events are processed.
#include "common/RowName.h"
#include "platform/PointerDisplay.h"
#include "platform/raster/Gdi.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "platform/x11/X11FrameOutput.h"
#include "support/PrintRow.h"
#include "support/WaitFor.h"
#include "windows/X11HostedWindow.h"
#include "windows/X11PreviewWindow.h"
#include "windows/X11ShowWindow.h"
#include "windows/X11WindowVisibility.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Xlib's macros come after GoogleTest's and Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr int Width = 64;
constexpr int Height = 48;

Xrgb Pattern(int x, int y) {
    return static_cast<Xrgb>((x * 4) << 16 | (y * 5) << 8 | ((x ^ y) & 0xFF));
}

void Fill(const PixelBuffer& pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            pixels.ColourRow(y)[x] = Pattern(x, y);
        }
    }
}

class X11Platform : public testing::Test {
protected:
    void SetUp() override {
        display_ = X11Display::Open();
        ASSERT_TRUE(display_) << "these tests need an X display";
        pump_ = std::make_unique<X11EventPump>(*display_);
        NewWindow();
    }

    // A new 24-bit TrueColor window_ at (0, 0), mapped.
    void NewWindow() {
        Display* x = display_->Handle();
        XVisualInfo visual{};
        ASSERT_NE(XMatchVisualInfo(x, DefaultScreen(x), 24, TrueColor, &visual), 0);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(x, DefaultRootWindow(x), visual.visual, AllocNone);
        attributes.override_redirect = True;
        window_ = XCreateWindow(x, DefaultRootWindow(x), 0, 0, Width, Height, 0, visual.depth, InputOutput,
                                visual.visual, CWColormap | CWBorderPixel | CWOverrideRedirect, &attributes);
        XMapRaised(x, window_);
        XSync(x, False);
    }

    // Paints the window black.
    void Blacken() {
        Display* x = display_->Handle();
        GC gc = XCreateGC(x, window_, 0, nullptr);
        XSetForeground(x, gc, 0);
        XFillRectangle(x, window_, gc, 0, 0, Width, Height);
        XFreeGC(x, gc);
        XSync(x, False);
    }

    void TearDown() override {
        if (display_) {
            display_->Trapped([&] { XDestroyWindow(display_->Handle(), window_); });
        }
    }

    // Counts the pixels of the window's (0, 0, width, height) that differ
    // from Pattern; with `screen`, of the screen's at (0, 0).
    int Mismatches(int width = Width, int height = Height, bool screen = false) {
        Display* display = display_->Handle();
        XImage* image =
            XGetImage(display, screen ? DefaultRootWindow(display) : window_, 0, 0,
                      static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return -1;
        }
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != Pattern(x, y) ? 1 : 0;
            }
        }
        XDestroyImage(image);
        return wrong;
    }

    std::shared_ptr<X11Display> display_;
    std::unique_ptr<X11EventPump> pump_;
    unsigned long window_ = 0;
};

// The ways a frame output may take, each asked for as the best one.
struct PathCase {
    const char* name;
    FramePath path;
};

using test::PrintTo;

class X11FramePaths : public X11Platform, public testing::WithParamInterface<PathCase> {
protected:
    std::unique_ptr<X11FrameOutput> Output() {
        return std::make_unique<X11FrameOutput>(display_, window_, pump_.get(), GetParam().path);
    }

    // Events run until `sink` takes a frame again: the last one has been
    // shown (Present's completion), or its refresh interval has passed.
    static bool Shown(FrameSink& sink) {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return sink.Pace(Monotonic()).ready;
        });
    }

    // Events run until the window shows `wanted` mismatches.
    bool Settles(int wanted) {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return Mismatches() == wanted;
        });
    }

    static double Monotonic() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    static int PatternOutside(const std::vector<FramePart>& parts, bool inside) {
        int count = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const bool in = std::any_of(parts.begin(), parts.end(), [&](const FramePart& part) {
                    return x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
                });
                count += in == inside && Pattern(x, y) != 0 ? 1 : 0;
            }
        }
        return count;
    }
};

// Xvfb offers MIT-SHM and Present: every path is there to take.
TEST_P(X11FramePaths, AFrameArrivesPixelForPixel) {
    const std::unique_ptr<X11FrameOutput> output = Output();
    EXPECT_EQ(output->Path(), GetParam().path);
    Bitmap frame = output->CreateBackBuffer(Width, Height);
    ASSERT_TRUE(frame);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            ASSERT_EQ(frame.Pixels().ColourRow(y)[x], 0u) << "a new back buffer is black";
        }
    }
    Fill(frame.Pixels());
    output->PutFrame(frame, Width, Height);
    EXPECT_TRUE(Settles(0));
}

// Parts land where they belong, clipped to the frame; the rest of the window
// keeps what it showed.
TEST_P(X11FramePaths, PartsOfAFrameChangeOnlyTheirRectangles) {
    const std::unique_ptr<X11FrameOutput> output = Output();
    Bitmap frame = output->CreateBackBuffer(Width, Height);
    Fill(frame.Pixels());
    output->PutFrame(frame, Width, Height);
    ASSERT_TRUE(Settles(0));
    ASSERT_TRUE(Shown(*output));
    // The frame may change only once the last one has been shown.
    for (int y = 0; y < Height; ++y) {
        std::fill_n(frame.Pixels().ColourRow(y), Width, Xrgb{0});
    }
    const std::vector<FramePart> parts{{2, 3, 5, 4}, {Width - 3, Height - 2, 10, 10}, {-4, 40, 6, 2}};
    output->PutFrameParts(frame, Width, Height, parts);
    EXPECT_TRUE(Settles(PatternOutside(parts, true))) << Mismatches();
}

// Each part shows the frame's own pixels, also when the parts of a frame add
// up to more than the room kept for packing them (the rest go another way).
TEST_P(X11FramePaths, PartsShowTheFramesPixelsHoweverManyThereAre) {
    const std::vector<std::vector<FramePart>> cases{
        {{1, 1, 3, 2}, {20, 5, 17, 9}, {0, 30, 12, 1}, {50, 40, 14, 8}},
        // Together over half the frame.
        {{0, 0, 40, 20}, {40, 0, 24, 48}, {0, 20, 40, 28}},
        // A part as wide as the frame.
        {{0, 10, Width, 5}, {3, 20, 5, 5}}};
    for (const auto& parts : cases) {
        const std::unique_ptr<X11FrameOutput> output = Output();
        Bitmap frame = output->CreateBackBuffer(Width, Height);
        output->PutFrame(frame, Width, Height);
        ASSERT_TRUE(Shown(*output));
        Fill(frame.Pixels());
        output->PutFrameParts(frame, Width, Height, parts);
        EXPECT_TRUE(Settles(PatternOutside(parts, false))) << parts.size() << " parts";
    }
}

// The output keeps the last frame's pixels itself: a show that frees its back
// buffer leaves nothing dangling behind for a repaint.
TEST_P(X11FramePaths, TheLastFrameOutlivesTheBackBufferItCameFrom) {
    const std::unique_ptr<X11FrameOutput> output = Output();
    Bitmap backBuffer = output->CreateBackBuffer(Width, Height);
    Fill(backBuffer.Pixels());
    output->PutFrame(backBuffer, Width, Height);
    ASSERT_TRUE(Settles(0));
    DeleteObject(backBuffer);
    Blacken();
    ASSERT_GT(Mismatches(), 0) << "the window was blackened";
    ASSERT_TRUE(output->PutLastFrame());
    EXPECT_TRUE(Settles(0));
}

TEST_P(X11FramePaths, PuttingToAVanishedWindowDoesNotEndTheProcess) {
    {
        const std::unique_ptr<X11FrameOutput> output = Output();
        Bitmap frame = output->CreateBackBuffer(Width, Height);
        XDestroyWindow(display_->Handle(), window_);
        XSync(display_->Handle(), False);
        output->PutFrame(frame, Width, Height);
        output->PutFrameParts(frame, Width, Height, {{1, 1, 4, 4}});
        output->Pace(Monotonic());
        XSync(display_->Handle(), False);
    }
    // The connection still serves: a new window gets its frames.
    NewWindow();
    const std::unique_ptr<X11FrameOutput> again = Output();
    Bitmap frame = again->CreateBackBuffer(Width, Height);
    Fill(frame.Pixels());
    again->PutFrame(frame, Width, Height);
    EXPECT_TRUE(Settles(0));
}

INSTANTIATE_TEST_SUITE_P(Paths, X11FramePaths,
                         testing::Values(PathCase{"Present", FramePath::Present},
                                         PathCase{"SharedMemory", FramePath::SharedMemory},
                                         PathCase{"Plain", FramePath::Plain}),
                         RowName{});

// Through Present a frame is on its way until the server has shown it at a
// refresh: the output takes no other meanwhile, and the next one is seen at
// a later refresh.
TEST_F(X11Platform, PresentTakesTheNextFrameOnlyOnceTheLastWasShown) {
    X11FrameOutput output(display_, window_, pump_.get());
    ASSERT_EQ(output.Path(), FramePath::Present);
    Bitmap frame = output.CreateBackBuffer(Width, Height);
    const auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    double lastSeen = 0;
    for (int put = 0; put < 5; ++put) {
        FramePace pace;
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents();
            pace = output.Pace(now());
            return pace.ready;
        }));
        EXPECT_GT(pace.shownAt, lastSeen) << put;
        lastSeen = pace.shownAt;
        output.PutFrame(frame, Width, Height);
        EXPECT_FALSE(output.Pace(now()).ready) << "the frame is on its way";
    }
}

TEST_F(X11Platform, ASharedBackBufferMayOutliveItsOutput) {
    Bitmap frame;
    {
        X11FrameOutput output(display_, window_);
        frame = output.CreateBackBuffer(Width, Height);
    }
    ASSERT_TRUE(frame);
    Fill(frame.Pixels());
    DeleteObject(frame);
    EXPECT_FALSE(frame);
}

// Our three kinds of window that show frames, each placed over the test's
// window at (0, 0) of the screen.
enum class FrameWindow { Show, Preview, Hosted };

struct FrameWindowCase {
    const char* name;
    FrameWindow kind;
};

class X11FrameWindows : public X11Platform, public testing::WithParamInterface<FrameWindowCase> {
protected:
    // The window's frame sink, which keeps the window alive.
    std::shared_ptr<FrameSink> MakeWindow(FrameWindow kind) {
        switch (kind) {
        case FrameWindow::Show: {
            auto show = std::make_shared<X11ShowWindow>(display_, *pump_, pointer_);
            show->Move(0, 0, Width, Height);
            show->Show();
            return {show, &show->DrawingTarget()};
        }
        case FrameWindow::Preview: {
            // The preview draws in a child it puts into the host's window.
            auto preview = std::make_shared<X11PreviewWindow>(display_, *pump_);
            EXPECT_TRUE(preview->SetParentOfPicture1(static_cast<WindowId>(window_)));
            preview->MovePicture1(0, 0, Width, Height);
            return {preview, &preview->DrawingTarget()};
        }
        case FrameWindow::Hosted: {
            std::shared_ptr<X11HostedWindow> hosted = X11HostedWindow::Open(display_, *pump_, window_);
            return hosted ? std::shared_ptr<FrameSink>(hosted, &hosted->DrawingTarget()) : nullptr;
        }
        }
        return nullptr;
    }

    PointerDisplayCount pointer_;
};

// Frames send only what changed, so what another window hid must come back
// from the last frame when that window goes.
TEST_P(X11FrameWindows, RepaintWhatWasUncoveredFromTheLastFrame) {
    Display* x = display_->Handle();
    const std::shared_ptr<FrameSink> window = MakeWindow(GetParam().kind);
    ASSERT_TRUE(window);
    const Bitmap frame = window->CreateBackBuffer(Width, Height);
    Fill(frame.Pixels());
    // Events run until the screen shows `wanted` mismatches.
    const auto settle = [&](auto wanted) {
        for (int round = 0; round < 100; ++round) {
            pump_->DeliverQueuedLater();
            QCoreApplication::processEvents();
            if (wanted(Mismatches(Width, Height, true))) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    window->PutFrame(frame, Width, Height);
    ASSERT_TRUE(settle([](int wrong) { return wrong == 0; })) << "the first frame";

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x808080;
    const Window cover = XCreateWindow(x, DefaultRootWindow(x), 10, 8, 30, 20, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    EXPECT_GT(Mismatches(Width, Height, true), 0) << "the covering window shows";
    XDestroyWindow(x, cover);
    XSync(x, False);
    EXPECT_TRUE(settle([](int wrong) { return wrong == 0; }))
        << Mismatches(Width, Height, true) << " pixels differ from the last frame";
}

INSTANTIATE_TEST_SUITE_P(Kinds, X11FrameWindows,
                         testing::Values(FrameWindowCase{"ShowWindow", FrameWindow::Show},
                                         FrameWindowCase{"PreviewInAHostWindow", FrameWindow::Preview},
                                         FrameWindowCase{"SaverInAHostWindow", FrameWindow::Hosted}),
                         RowName{});

TEST_F(X11Platform, EventsReachTheirHandlerOnlyWhilePendingEventsAreProcessed) {
    Display* x = display_->Handle();
    std::vector<int> seen;
    pump_->Register(window_, [&seen](const XEvent& event) { seen.push_back(event.type); });
    XSelectInput(x, window_, StructureNotifyMask);
    XUnmapWindow(x, window_);
    XMapWindow(x, window_);
    // The round trip reads the events into Xlib's queue, out of the socket's
    // sight; nothing has been dispatched yet.
    XSync(x, False);
    EXPECT_TRUE(seen.empty());
    pump_->DeliverQueuedLater();
    for (int round = 0; round < 10 && seen.size() < 2; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(seen, (std::vector<int>{UnmapNotify, MapNotify}));
    pump_->Unregister(window_);
}

TEST_F(X11Platform, EventsOfOtherWindowsAreDropped) {
    Display* x = display_->Handle();
    int calls = 0;
    pump_->Register(window_ + 999, [&calls](const XEvent&) { ++calls; });
    XSelectInput(x, window_, StructureNotifyMask);
    XUnmapWindow(x, window_);
    XSync(x, False);
    pump_->DeliverQueuedLater();
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(QLength(x), 0) << "the event was taken off the queue";
}

// The show asks before every frame whether it can be seen: between the
// server's checks the answer comes from the events alone, without a request
// (a round trip every frame costs more than drawing a small frame).
TEST_F(X11Platform, VisibilityIsAskedOfTheServerOnlyWhenACheckIsDue) {
    Display* x = display_->Handle();
    X11WindowVisibility watch(display_, *pump_, window_);
    EXPECT_TRUE(watch.CanBeSeen(10.0));
    const unsigned long afterFirst = NextRequest(x);
    EXPECT_TRUE(watch.CanBeSeen(10.5));
    EXPECT_EQ(NextRequest(x), afterFirst) << "asked between checks";
    EXPECT_TRUE(watch.CanBeSeen(10.0 + X11Visibility::PowerCheckSeconds));
    EXPECT_GT(NextRequest(x), afterFirst) << "the due check was not made";
}

} // namespace
} // namespace nimbolo::test

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
