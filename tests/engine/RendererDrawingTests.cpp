// Frames composed from real sprites, checked pixel for pixel where the
// result is exact: a picture's pixels, a masked picture over stars, opaque
// random-coloured and ORed transparent messages, stock and enhanced stars,
// the level clamp, and a black frame when nothing is enabled.
#include "EngineFixture.h"

#include "engine/CheckedMath.h"
#include "engine/RenderFrame.h"
#include "engine/SizeTable.h"
#include "engine/Sprites.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace nimbolo::test {
namespace {

int Round(float value) {
    return static_cast<int>(std::nearbyint(value));
}

// The extent of the non-black pixels of a surface.
struct Extent {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Extent NonBlackExtent(const Surface& surface, int x0, int y0, int x1, int y1) {
    Extent extent;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (GetPixel(surface, x, y) != 0) {
                extent.left = std::min(extent.left, x);
                extent.top = std::min(extent.top, y);
                extent.right = std::max(extent.right, x);
                extent.bottom = std::max(extent.bottom, y);
            }
        }
    }
    return extent;
}

class DrawingTest : public testing::Test {
protected:
    DrawingTest() {
        show.SetScene(320, 240);
        show.state.WarpSpeed = 74;
        show.state.ZoomDivisor = 20;
        show.state.WarpRamp = 0.0002F;
        picName.SetBackColor(0);
        show.settings.StarEnabl = 0;
        show.settings.UserFntNm = "Liberation Sans";
    }

    void UseImage(const QImage& image) {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(image.save(folder.filePath("picture.bmp"), "BMP"));
        show.settings.IsImage = 1;
        show.settings.ImagePath = folder.path().toStdString() + "/";
        show.settings.ImageName = "picture.bmp";
    }

    void Prepare() {
        show.state.SizeLevels = show.settings.IsImage != 0 ? 48 : show.settings.UserFntSz;
        PrepareSprites(show.context, picName, window);
    }

    void Pictures(std::vector<PicRecord> pics) {
        show.state.PicsEnabled = -1;
        show.state.Pics = std::move(pics);
        show.state.DrawOrder.clear();
        for (std::size_t i = 0; i < show.state.Pics.size(); ++i) {
            show.state.DrawOrder.push_back(static_cast<std::int16_t>(i + 1));
        }
    }

    // The level, top-left corner and size table entry of an enhanced picture
    // as the frame just drew it.
    struct Placement {
        int level;
        int px;
        int py;
        SizeEntry entry;
    };
    Placement Drawn(const PicRecord& pic) const {
        int level = SizeLevelForDepth(pic.Depth, show.state.SizeLevels).value_or(0);
        level = std::clamp(level, 1, static_cast<int>(TopSizeLevel(show.context)));
        const SizeEntry& entry = show.state.SizeTable.Level(level);
        return {level, Round(pic.X - static_cast<float>(entry.Width / 2)),
                Round(pic.Y - static_cast<float>(entry.Height / 2)), entry};
    }

    const Surface& Back() const { return show.context.buffers.BackBuffer.Surface; }

    // The rectangle of the back buffer at (px, py) equals the strip's level
    // rectangle; everything else is black.
    void ExpectOnlyTheStripRectangle(const Placement& at, const Surface& strip) {
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool inside =
                    x >= at.px && x < at.px + at.entry.Width && y >= at.py && y < at.py + at.entry.Height;
                const ColorRef expected =
                    inside ? GetPixel(strip, at.entry.Left + x - at.px, at.entry.Top + y - at.py) : 0U;
                ASSERT_EQ(GetPixel(Back(), x, y), expected) << x << "," << y;
            }
        }
    }

    TestShow show{3};
    QTemporaryDir folder;
    MemoryFrameSink window{320, 240};
    PictureBox picName{1, 1};
};

QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(10 + 5 * x, 20 + 7 * y, 200));
        }
    }
    return image;
}

TEST_F(DrawingTest, AnOpaquePictureIsItsLevelCopiedOntoTheScene) {
    UseImage(Gradient(40, 30));
    Prepare();
    Pictures({PicRecord{150.0F, 2, 110.0F, 2, 15.0F, 0}});
    ComposeFrame(show.context);
    const Placement at = Drawn(show.state.Pics[0]);
    EXPECT_EQ(at.level, 48);
    ExpectOnlyTheStripRectangle(at, StripSurface(show.context, 0).Surface);
    // The full-size level is the picture itself.
    EXPECT_EQ(GetPixel(Back(), at.px + 3, at.py + 2), RGB(25, 34, 200));
}

// Stars are drawn first. Under the picture's transparent part a star shows;
// under its opaque part the picture covers it.
TEST_F(DrawingTest, AMaskedPictureLetsStarsShowThroughItsKeyColour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 10; y < 20; ++y) {
        for (int x = 12; x < 28; ++x) {
            image.setPixel(x, y, qRgb(220, 30, 40));
        }
    }
    UseImage(image);
    show.settings.TransPrnt = -1;
    show.settings.StarEnabl = -1;
    Prepare();
    // The picture's level-48 box is 40 x 30 around its centre.
    Pictures({PicRecord{150.0F, 1, 110.0F, 1, 15.0F, 0}});
    show.state.ZoomDivisor = 0;                                   // nothing moves; depth 15 stays at level 48
    show.state.Stars = {StarRecord{132.0F, 1, 97.0F, 1, 0.0F, 0}, // transparent corner of the picture
                        StarRecord{150.0F, 1, 110.0F, 1, 0.0F, 0}, // its opaque middle
                        StarRecord{60.0F, 1, 60.0F, 1, 0.0F, 0}};  // open space
    ComposeFrame(show.context);
    EXPECT_EQ(GetPixel(Back(), 132, 97), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(Back(), 150, 110), RGB(220, 30, 40));
    EXPECT_EQ(GetPixel(Back(), 60, 60), 0xFFFFFFu);
    // The rest of the transparent part is the black scene.
    EXPECT_EQ(GetPixel(Back(), 133, 97), 0U);
    const Extent red = NonBlackExtent(Back(), 100, 80, 200, 140);
    EXPECT_EQ(red.Width(), 26); // from the star at 132 to the last red column, 157
}

TEST_F(DrawingTest, RandomColouredMessagesAreOpaqueEvenWhenTransparent) {
    show.settings.IsImage = 0;
    show.settings.RandColor = -1;
    show.settings.TransPrnt = -1;
    show.settings.UserFntSz = 24;
    show.settings.StarEnabl = -1;
    Prepare();
    Pictures({PicRecord{160.0F, 1, 120.0F, 1, 7.5F, 1}});
    show.state.ZoomDivisor = 0;
    const SizeEntry& entry = show.state.SizeTable.Level(12); // round(7.5 * 24 / 15)
    // A star at the box's top-left corner, where the strip is black.
    const int left = 160 - entry.Width / 2;
    const int top = 120 - entry.Height / 2;
    show.state.Stars = {StarRecord{static_cast<float>(left), 1, static_cast<float>(top), 1, 0.0F, 0}};
    ComposeFrame(show.context);
    const Placement at = Drawn(show.state.Pics[0]);
    ASSERT_EQ(at.level, 12);
    ASSERT_EQ(GetPixel(StripSurface(show.context, 1).Surface, 0, at.entry.Top), 0U);
    ExpectOnlyTheStripRectangle(at, StripSurface(show.context, 1).Surface);
}

TEST_F(DrawingTest, ATransparentMessageIsOredOverTheScene) {
    show.settings.IsImage = 0;
    show.settings.TransPrnt = -1;
    show.settings.UserFntSz = 24;
    show.settings.UserColor = "255";
    show.settings.StarEnabl = -1;
    Prepare();
    Pictures({PicRecord{160.0F, 1, 120.0F, 1, 15.0F, 0}});
    show.state.ZoomDivisor = 0;
    const SizeEntry& entry = show.state.SizeTable.Level(24);
    const int left = 160 - entry.Width / 2;
    const int top = 120 - entry.Height / 2;
    show.state.Stars = {StarRecord{static_cast<float>(left), 1, static_cast<float>(top), 1, 0.0F, 0}};
    ComposeFrame(show.context);
    EXPECT_EQ(GetPixel(Back(), left, top), 0xFFFFFFu);
    const Placement at = Drawn(show.state.Pics[0]);
    const MemorySurface stripSurface = StripSurface(show.context, 0);
    const Surface& strip = stripSurface.Surface;
    int red = 0;
    for (int y = 0; y < at.entry.Height; ++y) {
        for (int x = 0; x < at.entry.Width; ++x) {
            const ColorRef source = GetPixel(strip, x, at.entry.Top + y);
            const ColorRef under = x == 0 && y == 0 ? 0xFFFFFFu : 0U;
            ASSERT_EQ(GetPixel(Back(), at.px + x, at.py + y), source | under);
            red += source == 0x0000FFu ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50);
}

TEST_F(DrawingTest, NothingEnabledGivesABlackFrame) {
    show.settings.IsImage = 0;
    show.settings.UserText = "";
    show.settings.UserFntSz = 12;
    Prepare();
    show.state.PicsEnabled = 0;
    BitBlt(show.context.buffers.BackBuffer.Surface, 0, 0, 320, 240, Surface{}, 0, 0, RasterOp::NOTSRCCOPY);
    // The drawing area starts white: the frame covers all of it.
    MemoryFrameSink target(320, 240, 0xFFFFFF);
    RenderFrame(show.context, target);
    EXPECT_EQ(NonBlackExtent(Back(), 0, 0, 320, 240).right, -1);
    int lit = 0;
    for (int y = 0; y < 240; ++y) {
        lit +=
            static_cast<int>(std::count_if(target.Screen().ColourRow(y), target.Screen().ColourRow(y) + 320,
                                           [](Xrgb pixel) { return (pixel & 0xFFFFFFu) != 0; }));
    }
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(target.Frames(), 1);
}

TEST_F(DrawingTest, StockStarsAreGreyPixelsAroundTheCentre) {
    show.settings.StockField = 1;
    show.settings.StarEnabl = -1;
    show.settings.IsImage = 0;
    show.settings.UserText = "";
    Prepare();
    show.state.Stars = {StarRecord{-50.0F, 0, 20.0F, 0, 0.0F, 100},
                        StarRecord{30.0F, 0, -40.0F, 0, 0.0F, 300}};
    ComposeFrame(show.context);
    const StarRecord& dim = show.state.Stars[0];
    EXPECT_EQ(GetPixel(Back(), Round(160 + dim.X), Round(120 + dim.Y)), RGB(120, 120, 120));
    const StarRecord& bright = show.state.Stars[1];
    EXPECT_EQ(GetPixel(Back(), Round(160 + bright.X), Round(120 + bright.Y)), RGB(255, 255, 255));
}

TEST_F(DrawingTest, NearEnhancedStarsBecomeDiscsReachingAwayFromTheCentre) {
    show.settings.StarEnabl = -1;
    show.settings.IsImage = 0;
    show.settings.UserText = "";
    Prepare();
    show.state.ZoomDivisor = 0;
    // Depth 40: |SX| = round(2 + 40 / 8) = 7, |SY| = round(2 + 40 / 6) = 9.
    show.state.Stars = {StarRecord{250.0F, 0, 180.0F, 0, 40.0F, 0}, StarRecord{50.0F, 0, 40.0F, 0, 40.0F, 0}};
    ComposeFrame(show.context);
    // Boxes [250, 257) x [180, 189) and [43, 50) x [31, 40): a black outline
    // on the box's edge (invisible on black) around a white fill.
    const Extent lowerRight = NonBlackExtent(Back(), 200, 120, 320, 240);
    EXPECT_EQ(lowerRight.left, 251);
    EXPECT_EQ(lowerRight.top, 181);
    EXPECT_EQ(lowerRight.right, 255);
    EXPECT_EQ(lowerRight.bottom, 187);
    EXPECT_EQ(GetPixel(Back(), 253, 184), 0xFFFFFFu);
    const Extent upperLeft = NonBlackExtent(Back(), 0, 0, 120, 120);
    EXPECT_EQ(upperLeft.left, 44);
    EXPECT_EQ(upperLeft.top, 32);
    EXPECT_EQ(upperLeft.right, 48);
    EXPECT_EQ(upperLeft.bottom, 38);
    EXPECT_EQ(GetPixel(Back(), 46, 35), 0xFFFFFFu);
}

// Passing depth 60, a picture is drawn once more at the top level, at its
// old place, and only then recycled.
TEST_F(DrawingTest, APictureLeavingByDepthIsDrawnOnceMoreFullSize) {
    UseImage(Gradient(40, 30));
    Prepare();
    Pictures({PicRecord{150.0F, 1, 110.0F, 1, 59.9F, 0}});
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.Pics[0].Depth, 0.0F);
    const Extent drawn = NonBlackExtent(Back(), 0, 0, 320, 240);
    EXPECT_EQ(drawn.Width(), 40);
    EXPECT_EQ(drawn.Height(), 30);
    EXPECT_NEAR(drawn.left, 130, 2);
    EXPECT_NEAR(drawn.top, 95, 2);
}

TEST_F(DrawingTest, PreviewImageLevelsStopAt24) {
    show.state.PreviewMode = -1;
    UseImage(Gradient(100, 75));
    Prepare();
    Pictures({PicRecord{160.0F, 1, 120.0F, 1, 30.0F, 0}});
    show.state.ZoomDivisor = 0;
    ComposeFrame(show.context);
    const Extent drawn = NonBlackExtent(Back(), 0, 0, 320, 240);
    EXPECT_EQ(drawn.Width(), 50);
    EXPECT_EQ(drawn.Height(), 37);
}

// A missing picture flies the message instead: the level stops at the font
// size although SizeLevels is 48.
TEST_F(DrawingTest, AMissingImageStopsTheLevelAtTheFontSize) {
    show.settings.IsImage = 1;
    show.settings.ImagePath = "/nonexistent/";
    show.settings.ImageName = "gone.bmp";
    show.settings.UserFntSz = 24;
    Prepare();
    EXPECT_EQ(show.state.SizeLevels, 48);
    Pictures({PicRecord{160.0F, 1, 120.0F, 1, 14.0F, 0}});
    show.state.ZoomDivisor = 0;
    ComposeFrame(show.context);
    const Extent drawn = NonBlackExtent(Back(), 0, 0, 320, 240);
    EXPECT_LE(drawn.Width(), show.state.SizeTable.Level(24).Width);
    EXPECT_GT(drawn.Width(), show.state.SizeTable.Level(20).Width);
}

// In the stock model a depth beyond 16 bits of level keeps the level of the
// previous picture in drawing order, 0 (so level 1) before the first.
TEST_F(DrawingTest, StockLevelOverflowKeepsThePreviousLevel) {
    UseImage(Gradient(96, 48));
    show.settings.StockField = 1;
    Prepare();
    show.state.ZoomDivisor = 0;
    // Sorted by depth, the picture at depth 5 (level 16) is drawn first.
    Pictures({PicRecord{100.0F, 0, -80.0F, 0, 1.0e6F, 0}, PicRecord{-120.0F, 0, -80.0F, 0, 5.0F, 0}});
    ComposeFrame(show.context);
    const Extent deep = NonBlackExtent(Back(), 200, 0, 320, 100);
    EXPECT_EQ(deep.Width(), show.state.SizeTable.Level(16).Width);
    EXPECT_EQ(deep.Height(), show.state.SizeTable.Level(16).Height);

    Pictures({PicRecord{-100.0F, 0, -80.0F, 0, 1.0e6F, 0}});
    ComposeFrame(show.context);
    const Extent alone = NonBlackExtent(Back(), 0, 0, 320, 240);
    EXPECT_EQ(alone.Width(), show.state.SizeTable.Level(1).Width);
    EXPECT_EQ(alone.Height(), show.state.SizeTable.Level(1).Height);
}

} // namespace
} // namespace nimbolo::test
