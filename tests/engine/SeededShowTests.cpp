// Whole shows run headless from a fixed seed: frames compared with stored
// images where every value is exact (picture shows, no text), and two shows
// side by side in one process.
//
// To store new reference frames after an intended change of the output, run
// the tests with NIMBOLO_UPDATE_REFERENCE_FRAMES=1 and review the images.
#include "EngineFixture.h"
#include "HeadlessShow.h"

#include "engine/DirtyRegion.h"
#include "engine/ShowState.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

QString ReferenceFolder() {
    const char* source = std::getenv("NIMBOLO_SOURCE_DIR");
    return QDir(QString::fromLocal8Bit(source != nullptr ? source : "."))
        .filePath(QStringLiteral("tests/engine/data"));
}

// A 48 x 32 picture: a white (key-colour) field with a coloured diamond and a
// bar, so that masking, levels and placement all show in a frame.
QImage TestPicture() {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            if (std::abs(x - 24) + std::abs(y - 16) < 14) {
                image.setPixel(x, y, qRgb(40 + 4 * x, 200 - 5 * y, 90));
            } else if (y >= 28) {
                image.setPixel(x, y, qRgb(250, 200, 0));
            }
        }
    }
    return image;
}

// A 96 x 64 opaque field whose every fourth row, from row 1, shows the key
// colour (white, as at pixel (1, 1)) in its left half: within one row of the
// clearing grid's tiles the opaque part changes from row to row.
QImage StripedPicture() {
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            const bool key = y % 4 == 1 && x < 48;
            image.setPixel(x, y, key ? qRgb(255, 255, 255) : qRgb(30 + x, 60 + y, 150));
        }
    }
    return image;
}

class SeededShowTest : public testing::Test {
protected:
    SeededShowTest() {
        EXPECT_TRUE(TestPicture().save(folder.filePath(QStringLiteral("picture.bmp")), "BMP"));
    }

    void UsePicture(Settings& settings) const {
        settings.IsImage = 1;
        settings.ImagePath = folder.path().toStdString() + "/";
        settings.ImageName = "picture.bmp";
        settings.NumPics = 20;
        settings.NumStars = 150;
    }

    // Runs `frames` frames at 200 x 150 and returns the last one.
    static QImage Run(TestShow& show, int frames) {
        QImage last;
        HeadlessShow headless(200, 150, [&](int frame, const QImage& image) {
            if (frame == frames) {
                last = image.copy();
            }
            return frame < frames;
        });
        headless.Run(show.context);
        EXPECT_EQ(headless.FramesShown(), frames);
        return last;
    }

    static void ExpectReferenceFrame(const QImage& frame, const QString& name) {
        const QString path = QDir(ReferenceFolder()).filePath(name);
        if (std::getenv("NIMBOLO_UPDATE_REFERENCE_FRAMES") != nullptr) {
            ASSERT_TRUE(frame.save(path));
            GTEST_SKIP() << "stored " << path.toStdString();
        }
        QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "missing " << path.toStdString();
        reference = reference.convertToFormat(QImage::Format_RGB32);
        const QImage actual = frame.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(actual.size(), reference.size());
        int differing = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                differing += (actual.pixel(x, y) & 0xFFFFFFu) != (reference.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << name.toStdString();
    }

    QTemporaryDir folder;
};

TEST_F(SeededShowTest, TransparentPictureEnhancedModel) {
    TestShow show{2024};
    UsePicture(show.settings);
    show.settings.TransPrnt = -1;
    ExpectReferenceFrame(Run(show, 45), QStringLiteral("enhanced-transparent-picture.png"));
}

TEST_F(SeededShowTest, OpaquePictureStockModel) {
    TestShow show{99};
    UsePicture(show.settings);
    show.settings.StockField = 1;
    ExpectReferenceFrame(Run(show, 30), QStringLiteral("stock-opaque-picture.png"));
}

TEST_F(SeededShowTest, PicturePreview) {
    TestShow show{5};
    UsePicture(show.settings);
    show.settings.TransPrnt = -1;
    show.state.PreviewMode = -1;
    ExpectReferenceFrame(Run(show, 40), QStringLiteral("preview-transparent-picture.png"));
}

// Nothing of a show lives outside its own context: two shows from the same
// seed, one run while the other is paused, give the same frames.
TEST_F(SeededShowTest, TwoShowsSideBySideDoNotMix) {
    TestShow first{7};
    TestShow second{7};
    TestShow other{8};
    for (TestShow* show : {&first, &second, &other}) {
        show->settings.RandColor = -1;
        show->settings.NumStars = 100;
    }
    const QImage a = Run(first, 25);
    const QImage b = Run(other, 25);
    const QImage c = Run(second, 25);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
}

// Each frame blackens only what the last one drew. Against a twin show that
// blackens the whole buffer every frame, every frame must come out the same.
// Crowded scenes (many pictures four times as large, or 48-point messages)
// draw more than half of the scene, so that what was drawn is kept on the tile
// grid rather than as rectangles. Tiles that a picture overwrites whole are
// not blackened first; the striped picture's opaque part changes within a
// row of tiles, so that only exact cover keeps the frames equal.
struct PartialClearCase {
    const char* name;
    std::int16_t stock;
    bool picture;
    std::int16_t numPics = 30;
    int width = 240;
    int height = 180;
    bool crowded = false;
    bool striped = false;
};

class PartialClearTest : public SeededShowTest, public testing::WithParamInterface<PartialClearCase> {};

// Whether what the last frame drew is kept on the tile grid: everything to
// blacken comes as runs of whole tiles (cut at the scene's edge) along single
// rows of tiles.
bool KeptAsTiles(const DirtyRegion& dirty, int width, int height) {
    const std::vector<Rect> rects = dirty.Rects();
    return !dirty.Whole() && !rects.empty() && std::all_of(rects.begin(), rects.end(), [&](const Rect& r) {
        const bool columns = r.x % DirtyRegion::TileWidth == 0 &&
                             (r.width % DirtyRegion::TileWidth == 0 || r.Right() == width);
        const bool row = r.y % DirtyRegion::TileHeight == 0 &&
                         (r.height == DirtyRegion::TileHeight || r.Bottom() == height);
        return columns && row;
    });
}

TEST_P(PartialClearTest, GivesTheSameFramesAsAFullClear) {
    const PartialClearCase& row = GetParam();
    TestShow partial{31};
    TestShow full{31};
    for (TestShow* show : {&partial, &full}) {
        if (row.picture) {
            UsePicture(show->settings);
            show->settings.TransPrnt = -1;
            if (row.crowded || row.striped) {
                const QImage large = row.striped ? StripedPicture() : TestPicture().scaled(192, 128);
                ASSERT_TRUE(large.save(folder.filePath(QStringLiteral("large.bmp")), "BMP"));
                show->settings.ImageName = "large.bmp";
            }
        } else {
            show->settings.RandColor = -1;
            if (row.crowded) {
                show->settings.UserFntSz = 48;
            }
        }
        show->settings.StockField = row.stock;
        show->settings.NumStars = 200;
        show->settings.NumPics = row.numPics;
    }
    std::vector<QImage> partialFrames;
    int tiledFrames = 0;
    HeadlessShow first(row.width, row.height, [&](int frame, const QImage& image) {
        partialFrames.push_back(image.copy());
        tiledFrames += KeptAsTiles(partial.context.buffers.BackBufferDirty, row.width, row.height) ? 1 : 0;
        return frame < 150;
    });
    first.Run(partial.context);
    if (row.crowded) {
        EXPECT_GE(tiledFrames, 20) << "the crowded scene is cleared tile by tile";
    }
    int compared = 0;
    HeadlessShow second(row.width, row.height, [&](int frame, const QImage& image) {
        EXPECT_EQ(image, partialFrames.at(static_cast<std::size_t>(frame - 1))) << "frame " << frame;
        ++compared;
        // The twin forgets what it drew, so its next frame clears everything.
        full.context.buffers.BackBufferDirty.MarkWhole();
        return frame < 150;
    });
    second.Run(full.context);
    EXPECT_EQ(compared, 150);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartialClearTest,
    testing::Values(PartialClearCase{"EnhancedMessages", 0, false},
                    PartialClearCase{"EnhancedPicture", 0, true}, PartialClearCase{"StockMessages", 1, false},
                    PartialClearCase{"StockPicture", 1, true},
                    PartialClearCase{"CrowdedEnhancedPicture", 0, true, 150, 240, 180, true},
                    PartialClearCase{"CrowdedStockPicture", 1, true, 150, 240, 180, true},
                    PartialClearCase{"CrowdedEnhancedMessages", 0, false, 75, 120, 90, true},
                    PartialClearCase{"StripedEnhancedPicture", 0, true, 40, 240, 180, false, true}),
    RowName{});

} // namespace
} // namespace nimbolo::test
