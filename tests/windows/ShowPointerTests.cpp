// The pointer over the full-screen show window on a real display, as the
// server shows it (XFixes): hidden when the display count says so, the arrow
// or the hourglass otherwise, whether the count or the shape changes before
// the window shows or while it is up.
#include "common/RowName.h"
#include "platform/PointerDisplay.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "support/PrintRow.h"
#include "windows/X11ShowWindow.h"

#include <gtest/gtest.h>

// Xlib's macros come after GoogleTest's and Qt's headers.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr int Width = 64;
constexpr int Height = 48;

// What the server shows at the pointer: the cursor's name (a themed cursor
// has one; an animated one shows no pixels here), and its pixels (ARGB), left
// empty when they are all transparent.
struct PointerLook {
    std::string name;
    std::vector<unsigned long> pixels;

    bool operator==(const PointerLook&) const = default;
};

void PrintTo(const PointerLook& look, std::ostream* out) {
    *out << "\"" << look.name << "\" with " << look.pixels.size() << " pixels";
}

PointerLook ShownPointer(Display* x) {
    XSync(x, False);
    XFixesCursorImage* image = XFixesGetCursorImage(x);
    PointerLook look;
    if (image == nullptr) {
        return look;
    }
    look.name = image->name != nullptr ? image->name : "";
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    bool anyOpaque = false;
    for (std::size_t i = 0; i < count; ++i) {
        anyOpaque = anyOpaque || (image->pixels[i] & 0xFF000000UL) != 0;
    }
    if (anyOpaque) {
        look.pixels.assign(image->pixels, image->pixels + count);
    }
    XFree(image);
    return look;
}

enum class Shown { Nothing, Arrow, Hourglass };

using test::PrintTo;

struct PointerRow {
    const char* name;
    bool hiddenBeforeShow; // the count is lowered before the window shows
    bool hourglassBeforeShow;
    bool hiddenWhileUp;   // ... or after it shows
    bool revealedWhileUp; // the count raised again after the window shows
    bool hourglassWhileUp;
    Shown expected;
};

class ShowPointerTest : public testing::TestWithParam<PointerRow> {
protected:
    void SetUp() override {
        display_ = X11Display::Open();
        ASSERT_TRUE(display_) << "these tests need an X display";
        int event = 0;
        int error = 0;
        ASSERT_TRUE(XFixesQueryExtension(display_->Handle(), &event, &error)) << "the server lacks XFixes";
        pump_ = std::make_unique<X11EventPump>(*display_);
    }

    std::shared_ptr<X11Display> display_;
    std::unique_ptr<X11EventPump> pump_;
};

// The arrow or the hourglass, as a window of the test shows it.
PointerLook ThemedPointer(Display* x, unsigned shape) {
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, Width, Height, 0, 0, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(x, window, CWOverrideRedirect, &attributes);
    const Cursor cursor = XCreateFontCursor(x, shape);
    XDefineCursor(x, window, cursor);
    XMapRaised(x, window);
    XWarpPointer(x, None, window, 0, 0, 0, 0, Width / 2, Height / 2);
    PointerLook look = ShownPointer(x);
    XDestroyWindow(x, window);
    XFreeCursor(x, cursor);
    XSync(x, False);
    return look;
}

TEST_P(ShowPointerTest, ThePointerOverTheWindowFollowsTheCountAndTheShape) {
    const PointerRow& row = GetParam();
    Display* x = display_->Handle();
    const PointerLook arrow = ThemedPointer(x, XC_left_ptr);
    const PointerLook hourglass = ThemedPointer(x, XC_watch);
    const PointerLook hidden;
    ASSERT_NE(arrow, hidden);
    ASSERT_NE(hourglass, hidden);
    ASSERT_NE(arrow, hourglass);

    PointerDisplayCount pointer;
    X11ShowWindow window(display_, *pump_, pointer);
    window.Move(0, 0, Width, Height);
    if (row.hiddenBeforeShow) {
        pointer.ShowCursor(false);
    }
    if (row.hourglassBeforeShow) {
        window.SetMousePointer(MousePointer::Hourglass);
    }
    window.Show();
    XWarpPointer(x, None, static_cast<Window>(window.Handle()), 0, 0, 0, 0, Width / 2, Height / 2);
    if (row.hiddenWhileUp) {
        pointer.ShowCursor(false);
    }
    if (row.revealedWhileUp) {
        pointer.ShowCursor(true);
    }
    if (row.hourglassWhileUp) {
        window.SetMousePointer(MousePointer::Hourglass);
    }
    const PointerLook shown = ShownPointer(x);
    switch (row.expected) {
    case Shown::Nothing:
        EXPECT_EQ(shown, hidden);
        break;
    case Shown::Arrow:
        EXPECT_EQ(shown, arrow);
        break;
    case Shown::Hourglass:
        EXPECT_EQ(shown, hourglass);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, ShowPointerTest,
    testing::Values(
        PointerRow{"VisibleShowsTheArrow", false, false, false, false, false, Shown::Arrow},
        PointerRow{"HiddenBeforeShowing", true, false, false, false, false, Shown::Nothing},
        PointerRow{"HiddenWhileLoadingWithTheHourglass", true, true, false, false, false, Shown::Nothing},
        PointerRow{"HourglassBeforeShowing", false, true, false, false, false, Shown::Hourglass},
        PointerRow{"HiddenWhileUp", false, false, true, false, false, Shown::Nothing},
        PointerRow{"RevealedWhileUp", true, false, false, true, false, Shown::Arrow},
        PointerRow{"RevealedWhileUpWithTheHourglass", true, true, false, true, false, Shown::Hourglass},
        PointerRow{"HourglassWhileUp", false, false, false, false, true, Shown::Hourglass}),
    RowName{});

} // namespace
} // namespace nimbolo::test
