// The message at the desktop's resolution, on a real display: with Xft.dpi
// set in the X resources, each of the show's windows (full screen, preview,
// a host's window) prepares the message's strips at that many dots per inch,
// so a 24-point message is drawn 24 * dpi / 72 pixels tall; the preview
// keeps its half size.
#include "common/Conversions.h"
#include "common/Random.h"
#include "engine/Scene.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "platform/PointerDisplay.h"
#include "platform/picture/PictureBox.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "settings/Settings.h"
#include "windows/X11HostedWindow.h"
#include "windows/X11PreviewWindow.h"
#include "windows/X11ShowWindow.h"

#include <gtest/gtest.h>

// Xlib's macros come after GoogleTest's and Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <memory>
#include <string>

namespace nimbolo::test {
namespace {

constexpr const char* Message = "Hg ZEB";

enum class Kind { Show, Preview, Hosted };

struct DpiRow {
    const char* name;
    int dpi;
    Kind kind;
    // The pixel size of the 24-point message's largest strip.
    int pixels;
};

void PrintTo(const DpiRow& row, std::ostream* out) {
    *out << row.name;
}

Settings MessageSettings() {
    Settings settings = DefaultSettings("");
    settings.UserText = Message;
    settings.UserFntSz = 24;
    settings.IsImage = 0;
    return settings;
}

// The height of the message in the settings' font at exactly `pixels`
// pixels: a box at 96 dpi, where 3 points are 4 pixels.
std::int32_t HeightAtPixels(const Settings& settings, int pixels) {
    PictureBox box;
    box.SetFontName(settings.UserFntNm);
    box.SetFontBold(settings.UserFntBd.Get());
    box.SetFontItalic(settings.UserFntIt.Get());
    box.SetFontSize(pixels * 0.75);
    return static_cast<std::int32_t>(std::lround(box.TextHeight(Message)));
}

class DesktopDpi : public testing::TestWithParam<DpiRow> {
protected:
    void SetUp() override {
        own_ = XOpenDisplay(nullptr);
        ASSERT_NE(own_, nullptr) << "these tests need an X display";
        const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(GetParam().dpi) + "\n";
        XChangeProperty(own_, DefaultRootWindow(own_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(own_, False);
        display_ = X11Display::Open();
        ASSERT_TRUE(display_);
        pump_ = std::make_unique<X11EventPump>(*display_);
    }
    void TearDown() override {
        if (own_ != nullptr) {
            XDeleteProperty(own_, DefaultRootWindow(own_), XA_RESOURCE_MANAGER);
            XCloseDisplay(own_);
        }
    }

    Display* own_ = nullptr;
    std::shared_ptr<X11Display> display_;
    std::unique_ptr<X11EventPump> pump_;
    PointerDisplayCount pointer_;
};

TEST_P(DesktopDpi, TheMessagesStripsAreAtTheDesktopsResolution) {
    const DpiRow& row = GetParam();
    Settings settings = MessageSettings();
    ShowState state;
    state.SceneWidth = 320;
    state.SceneHeight = 240;
    state.PreviewMode = row.kind == Kind::Preview ? -1 : 0;
    QtSystemServices services;
    ShowContext show{settings, state, ProcessRandom(), services};
    InitScene(show);

    std::unique_ptr<X11ShowWindow> full;
    std::unique_ptr<X11PreviewWindow> preview;
    std::unique_ptr<X11HostedWindow> hosted;
    Window host = 0;
    switch (row.kind) {
    case Kind::Show:
        full = std::make_unique<X11ShowWindow>(display_, *pump_, pointer_);
        PrepareSprites(show, full->picName(), full->DrawingTarget());
        break;
    case Kind::Preview:
        preview = std::make_unique<X11PreviewWindow>(display_, *pump_);
        PrepareSprites(show, preview->picName(), preview->DrawingTarget());
        break;
    case Kind::Hosted:
        host = XCreateSimpleWindow(own_, DefaultRootWindow(own_), 0, 0, 320, 240, 0, 0, 0);
        XSync(own_, False);
        hosted = X11HostedWindow::Open(display_, *pump_, host);
        ASSERT_TRUE(hosted);
        PrepareSprites(show, hosted->picName(), hosted->DrawingTarget());
        break;
    }
    // The preview's strips start at half the size.
    const int level = row.kind == Kind::Preview ? 12 : 24;
    const std::int32_t expected = HeightAtPixels(settings, row.pixels);
    EXPECT_EQ(state.SizeTable.Level(level).Height, expected);
    // The rows below shrink with it: half the points, half the pixels.
    EXPECT_EQ(state.SizeTable.Level(level / 2).Height, HeightAtPixels(settings, row.pixels / 2));
    ReleaseSprites(show);
    hosted.reset();
    if (host != 0) {
        XDestroyWindow(own_, host);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DesktopDpi,
    testing::Values(DpiRow{"Show96", 96, Kind::Show, 32}, DpiRow{"Show120", 120, Kind::Show, 40},
                    DpiRow{"Show144", 144, Kind::Show, 48}, DpiRow{"Show192", 192, Kind::Show, 64},
                    DpiRow{"Hosted96", 96, Kind::Hosted, 32}, DpiRow{"Hosted192", 192, Kind::Hosted, 64},
                    DpiRow{"Hosted144", 144, Kind::Hosted, 48}, DpiRow{"Preview96", 96, Kind::Preview, 16},
                    DpiRow{"Preview120", 120, Kind::Preview, 20},
                    DpiRow{"Preview192", 192, Kind::Preview, 32}),
    [](const testing::TestParamInfo<DpiRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo::test
