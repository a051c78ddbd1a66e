// Pictures as large as the user may pick fly: a photo whose strip would pass
// the copies' 32,767-pixel limit and a full-HD transparent picture are
// prepared and drawn into a frame, each pixel of the drawn level as the
// picture shows it.
#include "EngineFixture.h"

#include "engine/RenderFrame.h"
#include "engine/Sprites.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace nimbolo::test {
namespace {

constexpr int SceneWidth = 1920;
constexpr int SceneHeight = 1440;

// A picture with content in every part: a white key field, a coloured
// ellipse whose colour changes across it, and a grid of dark lines.
QImage Photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const double a = width * 0.45;
    const double b = height * 0.45;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / a;
            const double dy = (y - height / 2.0) / b;
            if (dx * dx + dy * dy > 1.0) {
                row[x] = qRgb(255, 255, 255);
            } else if (x % 97 == 0 || y % 89 == 0) {
                row[x] = qRgb(20, 20, 60);
            } else {
                row[x] = qRgb(200, (x * 255) / width, (y * 255) / height);
            }
        }
    }
    return image;
}

struct LargeCase {
    const char* name;
    int width;
    int height;
    std::int16_t transparent;
};

class LargePictureTest : public testing::TestWithParam<LargeCase> {
protected:
    LargePictureTest() {
        show.SetScene(SceneWidth, SceneHeight);
        show.state.WarpSpeed = 74;
        show.state.SizeLevels = 48;
        picName.SetBackColor(0);
    }

    TestShow show;
    QTemporaryDir folder;
    MemoryFrameSink window{16, 16};
    PictureBox picName{1, 1};
};

// One picture at depth 15 (level 48) in the middle of the scene, nothing
// moving: the frame shows the top level of the strip at its place, the
// picture where it is opaque and the black scene where it is transparent.
TEST_P(LargePictureTest, IsPreparedAndDrawn) {
    const LargeCase& row = GetParam();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Photo(row.width, row.height).save(folder.filePath("large.bmp"), "BMP"));
    show.settings.IsImage = 1;
    show.settings.ImagePath = folder.path().toStdString() + "/";
    show.settings.ImageName = "large.bmp";
    show.settings.TransPrnt = row.transparent;
    show.settings.StarEnabl = 0;
    PrepareSprites(show.context, picName, window);

    ASSERT_EQ(show.context.buffers.Sprites->strips.size(), 1U);
    const MemorySurface stripSurface = StripSurface(show.context, 0);
    const Surface& strip = stripSurface.Surface;
    ASSERT_FALSE(strip.IsAbsent());
    const SizeEntry top = show.state.SizeTable.Level(48);
    ASSERT_GT(top.Width, 0);
    ASSERT_GT(top.Height, 0);
    EXPECT_GE(strip.Pixels().width, top.Width);
    EXPECT_LE(strip.Pixels().width, 32767);
    EXPECT_LE(strip.Pixels().height, 32767);
    // The proportions stay.
    EXPECT_NEAR(static_cast<double>(top.Width) / top.Height, static_cast<double>(row.width) / row.height,
                1.0 / top.Height);

    show.state.PicsEnabled = -1;
    show.state.Pics = {PicRecord{SceneWidth / 2.0F, 1, SceneHeight / 2.0F, 1, 15.0F, 0}};
    show.state.DrawOrder = {1};
    show.state.ZoomDivisor = 0; // nothing moves; depth 15 stays at level 48
    ComposeFrame(show.context);

    const Surface& back = show.context.buffers.BackBuffer.Surface;
    const int px = static_cast<int>(std::nearbyint(SceneWidth / 2.0F - static_cast<float>(top.Width / 2)));
    const int py = static_cast<int>(std::nearbyint(SceneHeight / 2.0F - static_cast<float>(top.Height / 2)));
    const ColorRef key = 0xFFFFFF;
    int opaque = 0;
    for (int y = std::max(py, 0); y < std::min(py + top.Height, SceneHeight); ++y) {
        for (int x = std::max(px, 0); x < std::min(px + top.Width, SceneWidth); ++x) {
            // The strip holds the picture (with its key colour blackened when
            // transparent); over a black scene the frame shows it as it is.
            const ColorRef drawn = GetPixel(back, x, y);
            ASSERT_EQ(drawn, GetPixel(strip, top.Left + x - px, top.Top + y - py)) << x << "," << y;
            if (row.transparent != 0) {
                ASSERT_NE(drawn, key) << x << "," << y;
            }
            opaque += drawn != 0 ? 1 : 0;
        }
    }
    // The ellipse covers about 64 % of the picture's box.
    const std::int64_t visible =
        std::int64_t{std::min(top.Width, SceneWidth)} * std::min(top.Height, SceneHeight);
    EXPECT_GT(opaque, visible / 2);
    // Outside the picture the scene stays black.
    ASSERT_TRUE(px > 0 || py > 0);
    EXPECT_EQ(GetPixel(back, 0, 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(Table, LargePictureTest,
                         testing::Values(LargeCase{"Photo4000x3000", 4000, 3000, 0},
                                         LargeCase{"TransparentFullHd", 1920, 1080, -1}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
