// The X11 pieces under the saver windows, on a real display: frames put from
// shared-memory and ordinary bitmaps arrive pixel for pixel, a window's
// compatible bitmaps live in shared memory, and the event pump hands events to
// their window's handler only while pending events are processed.
#include "platform/raster/Gdi.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "platform/x11/X11FrameOutput.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Xlib's macros come after GoogleTest's and Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>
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

    void TearDown() override {
        if (display_) {
            display_->Trapped([&] { XDestroyWindow(display_->Handle(), window_); });
        }
    }

    // Counts the pixels of the window's (0, 0, width, height) that differ
    // from Pattern.
    int Mismatches(int width = Width, int height = Height) {
        XImage* image = XGetImage(display_->Handle(), window_, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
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

TEST_F(X11Platform, ASharedBitmapIsPutInPlacePixelForPixel) {
    X11FrameOutput output(display_, window_);
    ASSERT_TRUE(output.SharedMemoryAvailable()) << "the test display offers MIT-SHM";
    Bitmap frame = output.CreateSharedBitmap(Width, Height);
    ASSERT_TRUE(frame);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            ASSERT_EQ(frame.Pixels().ColourRow(y)[x], 0u) << "a new bitmap is black";
        }
    }
    Fill(frame.Pixels());
    ASSERT_TRUE(output.Put(frame.Pixels(), Width, Height));
    EXPECT_TRUE(output.LastPutShared());
    EXPECT_EQ(Mismatches(), 0);
}

TEST_F(X11Platform, OrdinaryPixelsTakeThePlainPathWithTheSameResult) {
    for (const bool shared : {true, false}) {
        X11FrameOutput output(display_, window_, shared);
        Bitmap frame = Bitmap::Create(PixelFormat::Xrgb32, Width, Height);
        Fill(frame.Pixels());
        ASSERT_TRUE(output.Put(frame.Pixels(), Width, Height));
        EXPECT_FALSE(output.LastPutShared());
        EXPECT_EQ(Mismatches(), 0) << (shared ? "shared output" : "plain output");
    }
}

TEST_F(X11Platform, WithoutSharedMemoryNoSharedBitmapIsMade) {
    X11FrameOutput output(display_, window_, false);
    EXPECT_FALSE(output.SharedMemoryAvailable());
    EXPECT_FALSE(output.CreateSharedBitmap(Width, Height));
}

TEST_F(X11Platform, APartialFrameOnlyCoversItsRectangle) {
    X11FrameOutput output(display_, window_);
    Bitmap full = output.CreateSharedBitmap(Width, Height);
    Fill(full.Pixels());
    ASSERT_TRUE(output.Put(full.Pixels(), Width, Height));
    Bitmap black = output.CreateSharedBitmap(Width, Height);
    ASSERT_TRUE(output.Put(black.Pixels(), 10, 8));
    // Only the 10 x 8 corner turned black (where the pattern is not black).
    int blackCorner = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            blackCorner += Pattern(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(Mismatches(), blackCorner);
}

TEST_F(X11Platform, AWindowSurfacesCompatibleBitmapsLiveInSharedMemory) {
    X11FrameOutput output(display_, window_);
    Surface window = CreateWindowSurface(
        [&output](int width, int height) { return output.CreateSharedBitmap(width, height); });
    Surface backBuffer = CreateCompatibleDC(window);
    Bitmap bitmap = CreateCompatibleBitmap(window, Width, Height);
    Bitmap previous = SelectObject(backBuffer, bitmap);
    Fill(backBuffer.Pixels());
    ASSERT_TRUE(output.Put(backBuffer.Pixels(), Width, Height));
    EXPECT_TRUE(output.LastPutShared());
    EXPECT_EQ(Mismatches(), 0);

    // A memory surface's own compatible bitmaps are ordinary ones.
    Bitmap ordinary = CreateCompatibleBitmap(backBuffer, Width, Height);
    Fill(ordinary.Pixels());
    ASSERT_TRUE(output.Put(ordinary.Pixels(), Width, Height));
    EXPECT_FALSE(output.LastPutShared());
    SelectObject(backBuffer, previous);
}

TEST_F(X11Platform, ASharedBitmapMayOutliveItsOutput) {
    Bitmap frame;
    {
        X11FrameOutput output(display_, window_);
        frame = output.CreateSharedBitmap(Width, Height);
    }
    ASSERT_TRUE(frame);
    Fill(frame.Pixels());
    DeleteObject(frame);
    EXPECT_FALSE(frame);
}

TEST_F(X11Platform, PuttingToAVanishedWindowDoesNotEndTheProcess) {
    X11FrameOutput output(display_, window_);
    Bitmap frame = output.CreateSharedBitmap(Width, Height);
    XDestroyWindow(display_->Handle(), window_);
    XSync(display_->Handle(), False);
    output.Put(frame.Pixels(), Width, Height);
    Bitmap plain = Bitmap::Create(PixelFormat::Xrgb32, Width, Height);
    output.Put(plain.Pixels(), Width, Height);
    XSync(display_->Handle(), False);
    SUCCEED();
}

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

} // namespace
} // namespace nimbolo::test

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
