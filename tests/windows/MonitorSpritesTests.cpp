// The shows of one window on monitors of different sizes fly the sprites the
// window prepared once: the picture file is read when the window loads and
// never again, also when a monitor changes size or one is added.
#include "FakeFormWindows.h"
#include "FakeScreenSaverSystem.h"
#include "common/Random.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "settings/Settings.h"
#include "support/FakeSystemServices.h"
#include "windows/ShowForm.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace nimbolo::test {
namespace {

// The picture's colour as a frame pixel.
constexpr Xrgb PictureBlue = 0x0000FF;

// A drawing area that notes whether its last frame showed the picture.
class PictureArea final : public FrameSink {
public:
    Bitmap MakeBackBuffer(int width, int height) override {
        return Bitmap::Create(PixelFormat::Xrgb32, width, height);
    }
    // The whole composed frame is looked at, not only the parts that changed.
    bool Show(const PixelBuffer& frame, const std::vector<FramePart>&, Copy) override {
        ++frames;
        showedPicture = false;
        for (int y = 0; y < frame.height && !showedPicture; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                showedPicture = showedPicture || (frame.ColourRow(y)[x] & XrgbMask) == PictureBlue;
            }
        }
        if (afterFrame) {
            afterFrame(frames);
        }
        return true;
    }

    int frames = 0;
    bool showedPicture = false;
    std::function<void(int)> afterFrame;
};

// A show window whose monitors the test sets and changes.
class MonitorsWindow final : public FakeShowWindow {
public:
    std::vector<ScreenRect> MonitorRects() override { return monitors; }
    void PlaceMonitors(const std::vector<ScreenRect>& places) override {
        while (areas.size() < places.size()) {
            areas.emplace_back();
        }
    }
    FrameSink& MonitorTarget(std::size_t index) override { return areas.at(index); }
    bool TakeMonitorChange() override { return std::exchange(changed, false); }

    std::vector<ScreenRect> monitors;
    bool changed = false;
    std::deque<PictureArea> areas = std::deque<PictureArea>(1);
};

class SaverWindowsRunningTheForm final : public SaverWindows {
public:
    explicit SaverWindowsRunningTheForm(ShowForm& form) : form_(form) {}
    void RunShowWindow(ShowContext&) override {
        form_.Load();
        form_.Activate();
    }
    void RunPreviewWindow(ShowContext&) override {}

private:
    ShowForm& form_;
};

TEST(MonitorSprites, EveryMonitorFliesThePictureTheWindowReadOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    const QString path = folder.filePath("blue.bmp");
    ASSERT_TRUE(picture.save(path, "BMP"));

    Settings settings = DefaultSettings("");
    settings.IsImage = 1;
    settings.ImagePath = folder.path().toStdString() + "/";
    settings.ImageName = "blue.bmp";
    settings.StarEnabl = 0;
    settings.NumPics = 5;
    ShowState state;
    Random random{1};
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
    MonitorsWindow window;
    window.screenWidth = 260;
    window.screenHeight = 120;
    window.monitors = {ScreenRect{0, 0, 160, 120}, ScreenRect{160, 0, 100, 80}};
    FakeScreenSaverSystem system;
    PointerDisplayCount pointer;
    ShowWindowMemory memory;
    ShowForm form{context, window, system, pointer, memory};
    SaverWindowsRunningTheForm windows(form);

    // The show ends in the event round after the twelfth frame, as a key
    // would end it.
    bool stop = false;
    services.SetProcessPendingEventsHook([&] {
        if (stop) {
            form.RequestUnload();
        }
    });
    window.areas.front().afterFrame = [&](int frame) {
        if (frame == 3) {
            // The picture goes; the second monitor grows and a third comes.
            ASSERT_TRUE(QFile::remove(path));
            window.screenWidth = 280;
            window.screenHeight = 168;
            window.monitors = {ScreenRect{0, 0, 160, 120}, ScreenRect{160, 0, 120, 90},
                               ScreenRect{0, 120, 64, 48}};
            window.changed = true;
        }
        stop = stop || frame >= 12;
    };
    StartShow(context, windows);

    // Reading the file again would have found it gone and flown the message.
    EXPECT_EQ(settings.IsImage, 1);
    ASSERT_EQ(window.areas.size(), 3U);
    for (std::size_t index = 0; index < window.areas.size(); ++index) {
        EXPECT_GT(window.areas[index].frames, 0) << "monitor " << index;
        EXPECT_TRUE(window.areas[index].showedPicture) << "monitor " << index;
    }
}

} // namespace
} // namespace nimbolo::test
