// Pictures with their own transparency, flown over stars in both motion
// models, in the show and in the preview's halved levels: what is see-through
// never shows its hidden colour, a partly see-through edge is blended, an
// opaque picture with an alpha channel flies exactly as the same picture
// without one, and every frame blackens what the last one blended.
#include "EngineFixture.h"

#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr QRgb Hidden = qRgba(0, 255, 0, 0);   // the colour of the see-through pixels
constexpr QRgb Key = qRgba(0, 0, 255, 255);    // an opaque colour, the key at (1, 1)
constexpr QRgb Body = qRgba(220, 30, 40, 255); // the picture's opaque colour
constexpr QRgb Edge = qRgba(220, 30, 40, 128); // its half see-through rim

// An 80 x 60 picture: an opaque key-coloured frame eight pixels wide (so
// that the key at (1, 1) is still the frame in the preview's halved
// picture), a see-through ring holding a hidden colour, and a body with a
// half see-through rim one pixel wide. Large enough to cover whole tiles of
// the clearing grid.
QImage AlphaPicture() {
    QImage image(80, 60, QImage::Format_ARGB32);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            const bool frame = x < 8 || y < 8 || x >= 72 || y >= 52;
            const bool body = x >= 20 && x < 60 && y >= 16 && y < 44;
            const bool rim = body && (x == 20 || x == 59 || y == 16 || y == 43);
            image.setPixel(x, y, frame ? Key : rim ? Edge : body ? Body : Hidden);
        }
    }
    return image;
}

// A picture after StartShow and the window's load, its sprites prepared for
// a 320 x 200 scene.
class AlphaShow final : public SaverWindows {
public:
    AlphaShow(TestShow& show, bool preview) : show_(show) {
        StartShow(show.context, *this);
        show.state.PreviewMode = preview ? 1 : 0;
        show.SetScene(Width, Height);
        InitScene(show.context);
        picName_.SetBackColor(0);
        MemoryFrameSink area(Width, Height);
        PrepareSprites(show.context, picName_, area);
    }
    ~AlphaShow() override { ReleaseSprites(show_.context); }
    AlphaShow(const AlphaShow&) = delete;
    AlphaShow& operator=(const AlphaShow&) = delete;

    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}

    // The next frame as the show loop renders it.
    QImage Step() {
        AdvanceRamp(show_.context, 100.0F);
        RenderFrame(show_.context, sink_);
        const PixelBuffer& pixels = show_.context.buffers.BackBuffer.Surface.Pixels();
        return QImage(reinterpret_cast<const uchar*>(pixels.data), pixels.width, pixels.height,
                      static_cast<qsizetype>(pixels.pitch), QImage::Format_RGB32)
            .copy();
    }

    static constexpr int Width = 320;
    static constexpr int Height = 200;

private:
    TestShow& show_;
    PictureBox picName_;
    MemoryFrameSink sink_{Width, Height};
};

void UsePicture(TestShow& show, QTemporaryDir& folder, const QImage& image, const char* name) {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(image.save(folder.filePath(name)));
    show.settings.IsImage = 1;
    show.settings.ImagePath = folder.path().toStdString() + "/";
    show.settings.ImageName = name;
}

void SetUpShow(TestShow& show, bool stock, bool transparent) {
    show.settings.StockField = stock ? 1 : 0;
    show.settings.StarEnabl = -1;
    show.settings.NumStars = 200;
    show.settings.NumPics = 12;
    show.settings.TransPrnt = transparent ? -1 : 0;
}

// Grey stars, black, the key colour and the picture's red body, merged or
// blended, never make green the strongest channel.
bool Dominant(QRgb pixel, int channel) {
    const int values[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    return values[channel] > values[(channel + 1) % 3] && values[channel] > values[(channel + 2) % 3];
}

struct FlightCase {
    const char* name;
    bool stock;
    bool preview;
    bool transparent;
};

class AlphaFlightTest : public testing::TestWithParam<FlightCase> {};

// Frames of a moving show: the hidden colour never shows (nor, with the key
// on, the key colour), and each frame equals the same scene painted on a
// buffer blackened whole, so nothing a blended copy left stays behind.
TEST_P(AlphaFlightTest, SeeThroughPixelsNeverShowAndNothingStaysBehind) {
    const FlightCase& row = GetParam();
    constexpr int Frames = 120;
    QTemporaryDir folder;
    TestShow incremental{11};
    TestShow whole{11};
    for (TestShow* show : {&incremental, &whole}) {
        UsePicture(*show, folder, AlphaPicture(), "logo.png");
        SetUpShow(*show, row.stock, row.transparent);
    }
    AlphaShow flown(incremental, row.preview);
    AlphaShow reference(whole, row.preview);
    ASSERT_FALSE(PreparedAlpha(incremental.context).IsEmpty());
    int bodyPixels = 0;
    int keyPixels = 0;
    for (int frame = 1; frame <= Frames; ++frame) {
        whole.context.buffers.BackBufferDirty.MarkWhole();
        const QImage expected = reference.Step();
        const QImage image = flown.Step();
        ASSERT_EQ(image, expected) << "frame " << frame;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ASSERT_FALSE(Dominant(pixel, 1)) << "frame " << frame << " at " << x << "," << y;
                bodyPixels += pixel == qRgb(220, 30, 40) ? 1 : 0;
                keyPixels += pixel == qRgb(0, 0, 255) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(bodyPixels, 0) << "the pictures flew";
    if (row.transparent) {
        EXPECT_EQ(keyPixels, 0);
    } else {
        EXPECT_GT(keyPixels, 0) << "the opaque frame shows without the key";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AlphaFlightTest,
                         testing::Values(FlightCase{"Enhanced", false, false, false},
                                         FlightCase{"Stock", true, false, false},
                                         FlightCase{"EnhancedPreview", false, true, false},
                                         FlightCase{"StockPreview", true, true, false},
                                         FlightCase{"EnhancedKeyed", false, false, true},
                                         FlightCase{"StockKeyedPreview", true, true, true}),
                         RowName{});

// One picture at full size, still, over two stars: the half see-through rim
// lies strictly between the colour and what is beneath, black or a star.
TEST(AlphaPictureTest, AHalfSeeThroughRimIsBlendedOverStarsAndBlack) {
    TestShow show{5};
    QTemporaryDir folder;
    UsePicture(show, folder, AlphaPicture(), "logo.png");
    SetUpShow(show, false, false);
    AlphaShow prepared(show, false);
    // The picture's box is 80 x 60 around (150, 110): its rim's left column
    // is x = 130, its top row y = 96.
    show.state.PicsEnabled = -1;
    show.state.Pics = {PicRecord{150.0F, 1, 110.0F, 1, 15.0F, 0}};
    show.state.DrawOrder = {1};
    show.state.Stars = {StarRecord{130.0F, 1, 110.0F, 1, 0.0F, 0}, StarRecord{150.0F, 1, 96.0F, 1, 0.0F, 0},
                        StarRecord{125.0F, 1, 112.0F, 1, 0.0F, 0}};
    show.state.ZoomDivisor = 0;
    show.state.WarpSpeed = 0;
    ComposeFrame(show.context);
    const Surface& back = show.context.buffers.BackBuffer.Surface;
    const auto channels = [](ColorRef colour) {
        return std::vector<int>{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                static_cast<int>((colour >> 16) & 0xFF)};
    };
    const std::vector<int> body = channels(RGB(220, 30, 40));
    ASSERT_EQ(channels(GetPixel(back, 150, 110)), body) << "the body is opaque";
    struct Beneath {
        int x;
        int y;
        ColorRef below;
    };
    for (const Beneath& at :
         {Beneath{130, 110, 0xFFFFFFu}, Beneath{150, 96, 0xFFFFFFu}, Beneath{130, 115, 0u}}) {
        const std::vector<int> blended = channels(GetPixel(back, at.x, at.y));
        const std::vector<int> below = channels(at.below);
        for (int c = 0; c < 3; ++c) {
            if (below[c] == body[c]) {
                continue;
            }
            EXPECT_GT(blended[c], std::min(below[c], body[c])) << at.x << "," << at.y << " channel " << c;
            EXPECT_LT(blended[c], std::max(below[c], body[c])) << at.x << "," << at.y << " channel " << c;
        }
    }
    // Between the rim and the key frame the see-through ring keeps what lies
    // beneath: a star, and black.
    EXPECT_EQ(GetPixel(back, 125, 112), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(back, 125, 110), 0u);
}

class OpaqueAlphaTest : public testing::TestWithParam<FlightCase> {};

// A picture whose alpha channel is opaque everywhere takes the opaque paths:
// its frames are those of the same picture saved without alpha.
TEST_P(OpaqueAlphaTest, AnOpaquePngFliesAsTheSameBmp) {
    const FlightCase& row = GetParam();
    QImage picture = AlphaPicture().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            picture.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel) / 2 + 7 * x, qBlue(pixel), 255));
        }
    }
    QTemporaryDir folder;
    TestShow png{21};
    TestShow bmp{21};
    UsePicture(png, folder, picture, "opaque.png");
    UsePicture(bmp, folder, picture.convertToFormat(QImage::Format_RGB32), "opaque.bmp");
    for (TestShow* show : {&png, &bmp}) {
        SetUpShow(*show, row.stock, row.transparent);
    }
    AlphaShow fromPng(png, row.preview);
    AlphaShow fromBmp(bmp, row.preview);
    EXPECT_TRUE(PreparedAlpha(png.context).IsEmpty());
    for (int frame = 1; frame <= 60; ++frame) {
        ASSERT_EQ(fromPng.Step(), fromBmp.Step()) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OpaqueAlphaTest,
                         testing::Values(FlightCase{"Enhanced", false, false, false},
                                         FlightCase{"StockPreview", true, true, false},
                                         FlightCase{"EnhancedKeyed", false, false, true}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
