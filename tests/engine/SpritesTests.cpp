// Sprite preparation on real picture boxes and raster surfaces: the size
// tables of the worked examples, the content of image levels and message
// strips, the mask, the fallback to the message, the 16-bit copy limit and
// the release of every surface.
#include "EngineFixture.h"

#include "common/Conversions.h"
#include "engine/Sprites.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

ColorRef PixelAt(const MemorySurface& memory, int x, int y) {
    return GetPixel(memory.Surface, x, y);
}

// A surface that reads the bitmap's pixels; absent for an absent bitmap.
MemorySurface Viewed(const Bitmap& bitmap) {
    return bitmap ? MemorySurface::Holding(bitmap.TopRows(bitmap.Height())) : MemorySurface{};
}

// The sum of the areas of levels 1 to `levels`.
std::int64_t LevelArea(const SizeTable& table, int levels) {
    std::int64_t area = 0;
    for (int level = 1; level <= levels; ++level) {
        area += std::int64_t{table.Level(level).Width} * table.Level(level).Height;
    }
    return area;
}

// No two levels share a pixel, and each lies inside the strip (a level too
// small to hold a pixel needs no room).
void ExpectApartInside(const SizeTable& table, int levels, int stripWidth, int stripHeight) {
    for (int level = 1; level <= levels; ++level) {
        const SizeEntry& a = table.Level(level);
        const Rect rect{a.Left, a.Top, a.Width, a.Height};
        if (rect.IsEmpty()) {
            continue;
        }
        EXPECT_EQ(Intersect(rect, Rect{0, 0, stripWidth, stripHeight}), rect) << "level " << level;
        for (int other = 1; other < level; ++other) {
            const SizeEntry& b = table.Level(other);
            EXPECT_TRUE(Intersect(rect, Rect{b.Left, b.Top, b.Width, b.Height}).IsEmpty())
                << "levels " << level << " and " << other;
        }
    }
}

class SpritesTest : public testing::Test {
protected:
    SpritesTest() {
        show.SetScene(320, 240);
        picName.SetBackColor(0);
        // Sentinels show which entries a preparation writes.
        for (int level = 1; level <= SizeTable::Levels; ++level) {
            show.state.SizeTable.Level(level) = SizeEntry{-1, -1, -1, -1};
        }
    }

    // Writes `image` as a bitmap file and points the settings at it.
    void UseImage(const QImage& image, const std::string& name = "picture.bmp") {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(image.save(folder.filePath(QString::fromStdString(name)), "BMP"));
        show.settings.IsImage = 1;
        show.settings.ImagePath = folder.path().toStdString() + "/";
        show.settings.ImageName = name;
    }

    static QImage Solid(int width, int height, QRgb colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    void Prepare() { PrepareSprites(show.context, picName, window); }

    const SizeEntry& Entry(int level) const { return show.state.SizeTable.Level(level); }
    const PreparedSprites& Prepared() const { return *show.context.buffers.Sprites; }
    // Strip k's pixels and the mask's, on surfaces of their own.
    MemorySurface Strip(std::size_t k) const { return Viewed(Prepared().strips.at(k).Colour()); }
    MemorySurface Mask() const { return Viewed(Prepared().strips.at(0).KeyBits()); }
    int StripWidth(std::size_t k) const { return Prepared().strips.at(k).Colour().Width(); }
    int StripHeight(std::size_t k) const { return Prepared().strips.at(k).Colour().Height(); }

    TestShow show;
    QTemporaryDir folder;
    MemoryFrameSink window{320, 240};
    PictureBox picName{1, 1};
};

struct ImageTableCase {
    const char* name;
    int width;
    int height;
    std::int16_t previewMode;
    // Levels and their sizes as the design works them out; a level whose
    // width is -1 keeps what it held.
    std::vector<std::tuple<int, int, int>> sizes;
    // The design's column of levels, one under the other: the strip the
    // packing replaces.
    int columnWidth;
    int columnHeight;
};

class ImageSizeTableTest : public SpritesTest, public testing::WithParamInterface<ImageTableCase> {};

// The levels keep the design's sizes; they lie apart, side by side, in a
// strip whose area is close to their sum, far less than the column's.
TEST_P(ImageSizeTableTest, PacksTheLevelsOfTheWorkedOutSizes) {
    const ImageTableCase& row = GetParam();
    show.state.PreviewMode = row.previewMode;
    UseImage(Solid(row.width, row.height, qRgb(10, 200, 30)));
    Prepare();
    for (const auto& [level, width, height] : row.sizes) {
        if (width < 0) {
            EXPECT_EQ(Entry(level), (SizeEntry{-1, -1, -1, -1})) << "level " << level;
            continue;
        }
        EXPECT_EQ(Entry(level).Width, width) << "level " << level;
        EXPECT_EQ(Entry(level).Height, height) << "level " << level;
    }
    ASSERT_EQ(Prepared().strips.size(), 1U);
    const int levels = row.previewMode != 0 ? 24 : 48;
    ExpectApartInside(show.state.SizeTable, levels, StripWidth(0), StripHeight(0));
    const std::int64_t area = std::int64_t{StripWidth(0)} * StripHeight(0);
    EXPECT_LE(area * 100, LevelArea(show.state.SizeTable, levels) * 112);
    EXPECT_LT(area * 4, std::int64_t{row.columnWidth} * row.columnHeight * 3);
    EXPECT_EQ(show.settings.IsImage, 1);
    EXPECT_EQ(Prepared().strips[0].Kind(), SpriteKind::Opaque);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageSizeTableTest,
    testing::Values(
        ImageTableCase{"FullScreen100x75",
                       100,
                       75,
                       0,
                       {{48, 100, 75}, {47, 98, 73}, {46, 96, 72}, {45, 94, 70}, {1, 2, 2}},
                       100,
                       1838},
        ImageTableCase{
            "FullScreen96x48", 96, 48, 0, {{48, 96, 48}, {47, 94, 47}, {46, 92, 46}, {1, 2, 1}}, 96, 1176},
        // Entries 25 to 48 keep what they held.
        ImageTableCase{"Preview100x75",
                       100,
                       75,
                       -1,
                       {{24, 50, 37}, {23, 48, 35}, {1, 2, 2}, {25, -1, -1}, {48, -1, -1}},
                       50,
                       463},
        ImageTableCase{
            "Photo4000x3000", 4000, 3000, 0, {{48, 1783, 1337}, {24, 891, 669}, {1, 37, 28}}, 1783, 32767}),
    RowName{});

// In the preview a 100 x 75 picture's levels are drawn in a work box of 462
// rows while the strip is 463 rows high: the smallest level, (0, 461, 2, 2),
// loses its second row, which stays black.
TEST_F(SpritesTest, PreviewStripRowBelowTheWorkBoxStaysBlack) {
    show.state.PreviewMode = -1;
    UseImage(Solid(100, 75, qRgb(255, 255, 255)));
    Prepare();
    const SizeEntry level1 = Entry(1);
    ASSERT_EQ(level1.Width, 2);
    ASSERT_EQ(level1.Height, 2);
    for (int x = level1.Left; x < level1.Left + 2; ++x) {
        EXPECT_EQ(PixelAt(Strip(0), x, level1.Top), 0xFFFFFFU) << x;
        EXPECT_EQ(PixelAt(Strip(0), x, level1.Top + 1), 0U) << x;
    }
}

// Every level is the whole picture scaled: a solid picture fills each level's
// rectangle with its colour, to the last row.
TEST_F(SpritesTest, EveryImageLevelIsTheWholePictureScaled) {
    UseImage(Solid(100, 75, qRgb(10, 200, 30)));
    Prepare();
    const ColorRef green = RGB(10, 200, 30);
    for (int level = 1; level <= 48; ++level) {
        const SizeEntry& entry = Entry(level);
        for (int y = entry.Top; y < entry.Top + entry.Height; ++y) {
            for (int x = entry.Left; x < entry.Left + entry.Width; ++x) {
                ASSERT_EQ(PixelAt(Strip(0), x, y), green) << "level " << level << " at " << x << "," << y;
            }
        }
    }
}

// Shrinking ORs the dropped columns into the kept ones: a one-pixel white line
// on black shows at every level.
TEST_F(SpritesTest, ThinBrightLinesSurviveShrinking) {
    QImage image = Solid(96, 48, qRgb(0, 0, 0));
    for (int y = 0; y < 48; ++y) {
        image.setPixel(37, y, qRgb(255, 255, 255));
    }
    UseImage(image);
    Prepare();
    for (int level = 1; level <= 48; ++level) {
        const SizeEntry& entry = Entry(level);
        for (int y = entry.Top; y < entry.Top + entry.Height; ++y) {
            int white = 0;
            for (int x = entry.Left; x < entry.Left + entry.Width; ++x) {
                white += PixelAt(Strip(0), x, y) == 0xFFFFFFu ? 1 : 0;
            }
            ASSERT_GE(white, 1) << "level " << level << " row " << y;
        }
    }
}

// Pixel (1, 1) is white: every white pixel of every level becomes
// transparent (white in the mask, black in the strip); the rest is opaque.
TEST_F(SpritesTest, TransparentImageMasksTheKeyColourOfEveryLevel) {
    QImage image = Solid(40, 30, qRgb(255, 255, 255));
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 30; ++x) {
            image.setPixel(x, y, qRgb(200, 40, 60));
        }
    }
    UseImage(image);
    show.settings.TransPrnt = -1;
    Prepare();
    const MemorySurface mask = Mask();
    ASSERT_FALSE(mask.Surface.IsAbsent());
    EXPECT_EQ(Prepared().strips[0].Kind(), SpriteKind::Keyed);
    EXPECT_EQ(mask.Surface.Pixels().width, StripWidth(0));
    EXPECT_EQ(mask.Surface.Pixels().height, StripHeight(0));
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < StripHeight(0); ++y) {
        for (int x = 0; x < StripWidth(0); ++x) {
            const ColorRef maskPixel = PixelAt(mask, x, y);
            const ColorRef stripPixel = PixelAt(Strip(0), x, y);
            if (maskPixel == 0xFFFFFFu) {
                ASSERT_EQ(stripPixel, 0U) << x << "," << y;
                ++transparent;
            } else {
                ASSERT_EQ(maskPixel, 0U);
                ASSERT_NE(stripPixel, 0xFFFFFFu) << x << "," << y;
                opaque += stripPixel != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
}

TEST_F(SpritesTest, TheMaskTakesTheKeyFromPixelOneOne) {
    QImage image = Solid(40, 30, qRgb(0, 0, 255));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    UseImage(image);
    show.settings.TransPrnt = -1;
    Prepare();
    // (0, 0) is red and stays; the blue body is the key colour.
    EXPECT_EQ(PixelAt(Strip(0), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(Mask(), 0, 0), 0U);
    EXPECT_EQ(PixelAt(Strip(0), 5, 5), 0U);
    EXPECT_EQ(PixelAt(Mask(), 5, 5), 0xFFFFFFu);
}

// The image preparation done step by step as the design writes it, on a box
// of its own: every level stretched from the top level, the strip a new
// bitmap the finished box is copied into, the mask made from it, the box
// cleared and shrunk. PrepareSprites must give the same pixels, whichever way
// it makes the strip.
struct WrittenSteps {
    MemorySurface strip;
    MemorySurface mask;
    // Where the steps put each level.
    SizeTable table;
};

// MakeMask's copies as the design writes them: the strip into monochrome
// with the key as background colour, the mask from those bits, their
// inverse ANDed into the strip.
void MakeMaskAsWritten(Surface& mask, int width, int height, Surface& strip, ColorRef key) {
    MemorySurface mono1 = MemorySurface::Holding(CreateBitmap(width, height, 1, 1));
    MemorySurface mono2 = MemorySurface::Holding(CreateBitmap(width, height, 1, 1));
    const ColorRef old = SetBkColor(strip, key);
    BitBlt(mono1.Surface, 0, 0, width, height, strip, 0, 0, RasterOp::SRCCOPY);
    SetBkColor(strip, old);
    BitBlt(mask, 0, 0, width, height, mono1.Surface, 0, 0, RasterOp::SRCCOPY);
    BitBlt(mono2.Surface, 0, 0, width, height, mono1.Surface, 0, 0, RasterOp::NOTSRCCOPY);
    BitBlt(strip, 0, 0, width, height, mono2.Surface, 0, 0, RasterOp::SRCAND);
}

WrittenSteps PrepareImageAsWritten(const std::string& path, bool preview, bool transparent, PictureBox& box) {
    WrittenSteps result;
    const int levels = preview ? 24 : 48;
    box.SetBackColor(0);
    Surface& work = box.hDC();
    SetStretchBltMode(work, StretchMode::WHITEONBLACK);
    box.SetAutoSize(true);
    box.LoadPicture(path);
    box.SetAutoSize(false);
    std::int32_t w = box.Width();
    std::int32_t h = box.Height();
    if (preview) {
        w /= 2;
        h /= 2;
        StretchBlt(work, 0, 0, w, h, work, 0, 0, box.Width(), box.Height(), RasterOp::SRCCOPY);
    }
    const auto step = static_cast<float>(static_cast<double>(h) / levels);
    const auto widthStep = static_cast<float>(step * (static_cast<double>(w) / h));
    float total = 0.0F;
    float term = static_cast<float>(h);
    for (int i = 0; i < levels; ++i) {
        total += term;
        term -= step;
    }
    box.SetHeight(NearestInt32(total));
    std::int32_t y = 0;
    float levelWidth = static_cast<float>(w);
    float levelHeight = static_cast<float>(h);
    for (int level = levels; level >= 1; --level) {
        result.table.Level(level) = SizeEntry{0, y, NearestInt32(levelWidth), NearestInt32(levelHeight)};
        if (level != levels || preview) {
            StretchBlt(work, 0, y, NearestInt32(levelWidth), NearestInt32(levelHeight), work, 0, 0, w, h,
                       RasterOp::SRCCOPY);
        }
        y = NearestInt32(y + static_cast<double>(levelHeight));
        levelHeight -= step;
        levelWidth -= widthStep;
    }
    box.SetHeight(y);
    auto memory = [&](MemorySurface& made) {
        made = MemorySurface::Holding(CreateCompatibleBitmap(work, w, y));
    };
    memory(result.strip);
    BitBlt(result.strip.Surface, 0, 0, w, y, work, 0, 0, RasterOp::SRCCOPY);
    if (transparent) {
        memory(result.mask);
        MakeMaskAsWritten(result.mask.Surface, w, y, result.strip.Surface,
                          GetPixel(result.strip.Surface, 1, 1));
    }
    box.ClearPicture();
    box.SetHeight(1);
    box.SetWidth(1);
    return result;
}

// Every pixel, all 32 bits of it.
void ExpectSamePixels(const MemorySurface& actual, const MemorySurface& expected, const char* what) {
    const PixelBuffer& a = actual.Surface.Pixels();
    const PixelBuffer& e = expected.Surface.Pixels();
    ASSERT_EQ(a.width, e.width) << what;
    ASSERT_EQ(a.height, e.height) << what;
    ASSERT_EQ(a.format, e.format) << what;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            ASSERT_EQ(a.ColourRow(y)[x], e.ColourRow(y)[x]) << what << " at " << x << "," << y;
        }
    }
}

// Every pixel the renderer can copy (each level's rectangle, as far as the
// written strip holds it), as colours (GetPixel: a monochrome mask's bits as
// white and black): the packed strip's level at its place against the
// written column's at its own. The preparation is free in what it leaves
// beside the levels, which no copy reads.
void ExpectSameLevels(const MemorySurface& actual, const SizeTable& actualTable,
                      const MemorySurface& expected, const SizeTable& expectedTable, int levels,
                      const char* what) {
    const int expectedHeight = expected.Surface.Pixels().height;
    for (int level = 1; level <= levels; ++level) {
        const SizeEntry& at = actualTable.Level(level);
        const SizeEntry& written = expectedTable.Level(level);
        ASSERT_EQ(at.Width, written.Width) << what << " level " << level;
        ASSERT_EQ(at.Height, written.Height) << what << " level " << level;
        for (int y = 0; y < at.Height && written.Top + y < expectedHeight; ++y) {
            for (int x = 0; x < at.Width; ++x) {
                ASSERT_EQ(GetPixel(actual.Surface, at.Left + x, at.Top + y),
                          GetPixel(expected.Surface, x, written.Top + y))
                    << what << " level " << level << " at " << x << "," << y;
            }
        }
    }
}

struct WrittenStepsCase {
    const char* name;
    std::int16_t previewMode;
    std::int16_t transparent;
};

class WrittenStepsTest : public SpritesTest, public testing::WithParamInterface<WrittenStepsCase> {};

TEST_P(WrittenStepsTest, ImageStripsAndMaskMatchTheStepsAsWritten) {
    const WrittenStepsCase& row = GetParam();
    // A white key field, a coloured body, and scattered pixels that the
    // shrinking must merge.
    QImage image = Solid(90, 67, qRgb(255, 255, 255));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((x - 45) * (x - 45) + (y - 33) * (y - 33) < 600) {
                image.setPixel(x, y, qRgb(200, 60 + x, 40 + y));
            } else if ((x * 7 + y * 13) % 23 == 0) {
                image.setPixel(x, y, qRgb(x * 2, 0, y * 3));
            }
        }
    }
    UseImage(image);
    show.settings.TransPrnt = row.transparent;
    show.state.PreviewMode = row.previewMode;
    Prepare();

    PictureBox box(1, 1);
    const WrittenSteps expected = PrepareImageAsWritten(show.settings.ImagePath + show.settings.ImageName,
                                                        row.previewMode != 0, row.transparent != 0, box);
    ASSERT_EQ(Prepared().strips.size(), 1U);
    const int levels = row.previewMode != 0 ? 24 : 48;
    ExpectSameLevels(Strip(0), show.state.SizeTable, expected.strip, expected.table, levels, "strip");
    if (row.transparent != 0) {
        ExpectSameLevels(Mask(), show.state.SizeTable, expected.mask, expected.table, levels, "mask");
        // The mask needs one bit a pixel.
        EXPECT_EQ(Mask().Surface.Pixels().format, PixelFormat::Mono1);
    } else {
        EXPECT_TRUE(Mask().Surface.IsAbsent());
    }
    // The work surface ends as the steps leave it: 1 x 1, black, no picture.
    EXPECT_EQ(picName.Width(), box.Width());
    EXPECT_EQ(picName.Height(), box.Height());
    EXPECT_EQ(GetPixel(picName.hDC(), 0, 0), GetPixel(box.hDC(), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, WrittenStepsTest,
                         testing::Values(WrittenStepsCase{"FullScreenOpaque", 0, 0},
                                         WrittenStepsCase{"FullScreenTransparent", 0, -1},
                                         WrittenStepsCase{"PreviewOpaque", -1, 0},
                                         WrittenStepsCase{"PreviewTransparent", -1, -1}),
                         RowName{});

// ------------------------------------------------------------------ messages

class MessageSpritesTest : public SpritesTest {
protected:
    MessageSpritesTest() {
        show.settings.UserText = "ZEB";
        show.settings.UserFntNm = "Liberation Sans";
        show.settings.UserFntBd = "False";
        show.settings.UserFntIt = "False";
    }

    // The text measured on a box of its own at `points`.
    static std::pair<int, int> Measured(const Settings& settings, int points) {
        PictureBox box(1, 1);
        box.SetFontName(settings.UserFntNm);
        box.SetFontBold(false);
        box.SetFontItalic(false);
        box.SetFontSize(points);
        return {static_cast<int>(box.TextWidth(settings.UserText)),
                static_cast<int>(box.TextHeight(settings.UserText))};
    }
};

TEST_F(MessageSpritesTest, StacksEverySizeFromTheFontSizeDownToOne) {
    show.settings.UserFntSz = 24;
    Prepare();
    int top = 0;
    for (int size = 24; size >= 1; --size) {
        const auto [width, height] = Measured(show.settings, size);
        EXPECT_EQ(Entry(size), (SizeEntry{0, top, width, height})) << "size " << size;
        top += height;
    }
    EXPECT_EQ(Entry(25), (SizeEntry{-1, -1, -1, -1}));
    ASSERT_EQ(Prepared().strips.size(), 1U);
    EXPECT_EQ(StripWidth(0), Measured(show.settings, 24).first);
    EXPECT_EQ(StripHeight(0), top);
    EXPECT_EQ(picName.Width(), 1);
    EXPECT_EQ(picName.Height(), 1);
    EXPECT_EQ(show.context.buffers.BackBuffer.Surface.Pixels().width, 320);
    EXPECT_EQ(show.context.buffers.BackBuffer.Surface.Pixels().height, 240);
}

// Sizes above 48 are printed into the strip but have no table entry.
// The message strips printed step by step as the design writes them, on a box
// of their own: each strip printed size by size into the box at its working
// height, the box set to the strip's height, copied into a new bitmap and
// cleared. PrepareSprites must give the same strips and leave the same box.
std::vector<MemorySurface> PrepareMessageAsWritten(const Settings& settings, bool preview, PictureBox& box) {
    std::vector<MemorySurface> strips;
    box.SetBackColor(0);
    const std::string& text = settings.UserText;
    const std::int32_t start = preview ? settings.UserFntSz / 2 : settings.UserFntSz;
    box.SetFontName(settings.UserFntNm);
    box.SetFontBold(settings.UserFntBd.Get());
    box.SetFontItalic(settings.UserFntIt.Get());
    box.SetFontUnderline(settings.UserFntUl != 0);
    box.SetFontSize(start);
    const std::int32_t width = NearestInt32(box.TextWidth(text));
    box.SetWidth(width);
    const std::int16_t workingHeight = NearestInt16(start * box.TextHeight(text) * 0.75);
    const int count = settings.RandColor != 0 ? 5 : 1;
    for (int k = 0; k < count; ++k) {
        box.SetHeight(workingHeight);
        std::int32_t y = 0;
        for (std::int32_t size = start; size >= 1; --size) {
            box.SetFontSize(size);
            if (settings.ShadEnabl != 0) {
                box.SetForeColor(0xC0C0C0);
                box.SetCurrentX(1);
                box.SetCurrentY(y + 1.0);
                box.Print(text);
            }
            box.SetForeColor(settings.RandColor != 0 ? StripColours[k]
                                                     : static_cast<ColorRef>(settings.UserColor.Get()));
            box.SetCurrentX(0);
            box.SetCurrentY(y);
            box.Print(text);
            y = NearestInt32(y + box.TextHeight(text));
        }
        box.SetHeight(y);
        MemorySurface strip = MemorySurface::Holding(CreateCompatibleBitmap(box.hDC(), width, y));
        BitBlt(strip.Surface, 0, 0, width, y, box.hDC(), 0, 0, RasterOp::SRCCOPY);
        strips.push_back(std::move(strip));
        box.ClearPicture();
    }
    box.SetHeight(1);
    box.SetWidth(1);
    return strips;
}

struct WrittenMessageCase {
    const char* name;
    std::int16_t previewMode;
    std::int16_t randColor;
    std::int16_t shadow;
    std::int16_t fontSize;
};

class WrittenMessageTest : public MessageSpritesTest,
                           public testing::WithParamInterface<WrittenMessageCase> {};

TEST_P(WrittenMessageTest, MessageStripsMatchTheStepsAsWritten) {
    const WrittenMessageCase& row = GetParam();
    show.settings.RandColor = row.randColor;
    show.settings.ShadEnabl = row.shadow;
    show.settings.UserFntSz = row.fontSize;
    show.settings.UserFntBd = "-1";
    show.state.PreviewMode = row.previewMode;
    Prepare();

    PictureBox box(1, 1);
    const std::vector<MemorySurface> expected =
        PrepareMessageAsWritten(show.settings, row.previewMode != 0, box);
    ASSERT_EQ(Prepared().strips.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ExpectSamePixels(Strip(k), expected[k], ("strip " + std::to_string(k)).c_str());
    }
    EXPECT_EQ(picName.Width(), box.Width());
    EXPECT_EQ(picName.Height(), box.Height());
    EXPECT_EQ(GetPixel(picName.hDC(), 0, 0), GetPixel(box.hDC(), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, WrittenMessageTest,
                         testing::Values(WrittenMessageCase{"RandomColoursWithShadow", 0, -1, -1, 20},
                                         WrittenMessageCase{"UserColourWithoutShadow", 0, 0, 0, 20},
                                         WrittenMessageCase{"PreviewRandomColours", -1, -1, -1, 20},
                                         WrittenMessageCase{"OnePoint", 0, 0, -1, 1}),
                         RowName{});

// Sizes above 48 never fly: a larger font size prepares the same strip as 48.
TEST_F(MessageSpritesTest, SizesAbove48AreNotPrepared) {
    show.settings.ShadEnabl = -1;
    show.settings.UserFntSz = 48;
    Prepare();
    const SizeTable at48 = show.state.SizeTable;
    const MemorySurface strip48 = Strip(0);
    for (const std::int16_t size : std::initializer_list<std::int16_t>{49, 52, 2160, 32767}) {
        show.settings.UserFntSz = size;
        Prepare();
        EXPECT_TRUE(show.state.SizeTable == at48) << size;
        ASSERT_EQ(Prepared().strips.size(), 1U);
        ExpectSamePixels(Strip(0), strip48, "strip");
    }
}

TEST_F(MessageSpritesTest, PreviewPreparesHalfTheSizes) {
    show.settings.UserFntSz = 24;
    show.state.PreviewMode = -1;
    Prepare();
    EXPECT_EQ(Entry(12).Top, 0);
    EXPECT_EQ(Entry(12).Width, Measured(show.settings, 12).first);
    EXPECT_EQ(Entry(1).Height, Measured(show.settings, 1).second);
    EXPECT_EQ(Entry(13), (SizeEntry{-1, -1, -1, -1}));
    EXPECT_EQ(Entry(48), (SizeEntry{-1, -1, -1, -1}));
}

// Text is anti-aliased over black, so each pixel is the strip's colour scaled
// down: no channel above the colour's, none where the colour has none.
void ExpectOnlyShadesOf(const MemorySurface& strip, ColorRef colour) {
    const PixelBuffer& pixels = strip.Surface.Pixels();
    int full = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const ColorRef pixel = GetPixel(strip.Surface, x, y);
            for (int shift : {0, 8, 16}) {
                ASSERT_LE((pixel >> shift) & 0xFFu, (colour >> shift) & 0xFFu) << std::hex << pixel;
            }
            full += pixel == colour ? 1 : 0;
        }
    }
    EXPECT_GT(full, 20) << std::hex << colour;
}

TEST_F(MessageSpritesTest, RandomColoursMakeFiveStripsInTheirColours) {
    show.settings.RandColor = -1;
    show.settings.UserFntSz = 18;
    Prepare();
    ASSERT_EQ(Prepared().strips.size(), 5U);
    // Window events run after each finished strip.
    EXPECT_EQ(show.services.ProcessPendingEventsCalls(), 5);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(StripWidth(k), StripWidth(0));
        EXPECT_EQ(StripHeight(k), StripHeight(0));
        ExpectOnlyShadesOf(Strip(k), StripColours[k]);
    }
}

TEST_F(MessageSpritesTest, WithoutRandomColoursOneStripInTheUserColour) {
    show.settings.UserColor = "65280"; // green
    show.settings.UserFntSz = 18;
    Prepare();
    ASSERT_EQ(Prepared().strips.size(), 1U);
    ExpectOnlyShadesOf(Strip(0), 0x00FF00);
}

// The grey copy lies one pixel right of and below the text; the strip is not
// widened for it.
TEST_F(MessageSpritesTest, ShadowSitsOnePixelRightAndBelow) {
    show.settings.UserColor = "255"; // red
    show.settings.UserFntSz = 24;
    show.settings.ShadEnabl = -1;
    Prepare();
    const SizeEntry& entry = Entry(24);
    EXPECT_EQ(StripWidth(0), entry.Width);
    int greyBelowRight = 0;
    for (int y = entry.Top; y < entry.Top + entry.Height - 1; ++y) {
        for (int x = 0; x < entry.Width - 1; ++x) {
            if (PixelAt(Strip(0), x, y) == 0x0000FFu && PixelAt(Strip(0), x + 1, y + 1) == 0xC0C0C0u) {
                ++greyBelowRight;
            }
        }
    }
    EXPECT_GT(greyBelowRight, 5);
}

TEST_F(MessageSpritesTest, MissingImageFallsBackToTheMessageForGood) {
    show.settings.IsImage = 1;
    show.settings.ImagePath = "/nonexistent/";
    show.settings.ImageName = "gone.bmp";
    show.settings.RandColor = -1;
    show.settings.UserFntSz = 12;
    Prepare();
    EXPECT_EQ(show.settings.IsImage, 0);
    EXPECT_EQ(Prepared().strips.size(), 5U);
    EXPECT_EQ(Entry(12).Top, 0);
    ReleaseSprites(show.context);
    EXPECT_EQ(show.context.buffers.Sprites, nullptr);
    EXPECT_TRUE(show.context.buffers.BackBuffer.Surface.IsAbsent());
}

TEST_F(MessageSpritesTest, EmptyImageNameFallsBackToTheMessage) {
    show.settings.IsImage = 1;
    show.settings.ImagePath = folder.path().toStdString() + "/";
    show.settings.ImageName = "";
    Prepare();
    EXPECT_EQ(show.settings.IsImage, 0);
}

// A transparent message has no mask, also after an earlier image show of the
// same process made one.
TEST_F(MessageSpritesTest, TransparentMessageHasNoMask) {
    UseImage(Solid(20, 20, qRgb(255, 255, 255)));
    show.settings.TransPrnt = -1;
    Prepare();
    ASSERT_FALSE(Mask().Surface.IsAbsent());
    ASSERT_EQ(Prepared().strips[0].Kind(), SpriteKind::Keyed);
    ReleaseSprites(show.context);
    EXPECT_EQ(show.context.buffers.Sprites, nullptr);
    show.settings.IsImage = 0;
    show.settings.UserFntSz = 12;
    Prepare();
    EXPECT_TRUE(Mask().Surface.IsAbsent());
    // The message is ORed over the scene.
    EXPECT_EQ(Prepared().strips[0].Kind(), SpriteKind::Ored);
    EXPECT_EQ(Prepared().strips.size(), 1U);
}

TEST_F(MessageSpritesTest, ReleaseFreesEverySurface) {
    show.settings.RandColor = -1;
    show.settings.UserFntSz = 12;
    Prepare();
    ReleaseSprites(show.context);
    EXPECT_EQ(show.context.buffers.Sprites, nullptr);
    EXPECT_TRUE(show.context.buffers.BackBuffer.Surface.IsAbsent());
    EXPECT_TRUE(show.context.buffers.BackBuffer.Bitmap.IsAbsent());
    // The size table keeps its entries for the next show.
    EXPECT_EQ(Entry(12).Top, 0);
    EXPECT_GT(Entry(12).Width, 0);
}

// The strip's height for a top level h pixels high, worked out as the
// levels are stacked: n levels, each h / n lower than the one before.
int StripHeightFor(int h, int levels) {
    const auto step = static_cast<float>(static_cast<double>(h) / levels);
    float levelHeight = static_cast<float>(h);
    int y = 0;
    for (int level = levels; level >= 1; --level) {
        y = NearestInt32(y + static_cast<double>(levelHeight));
        levelHeight -= step;
    }
    return y;
}

struct OversizeCase {
    const char* name;
    int width;
    int height;
    std::int16_t previewMode;
    std::int16_t transparent;
};

class OversizePictureTest : public SpritesTest, public testing::WithParamInterface<OversizeCase> {};

// Copies carry their width and height as 16-bit values, so a strip taller
// than 32,767 pixels could never be drawn: the picture is first scaled, in
// its own proportions, to the largest size whose strip fits, and then
// prepared as any picture of that size.
TEST_P(OversizePictureTest, IsScaledToTheLargestSizeWhoseStripFits) {
    const OversizeCase& row = GetParam();
    show.state.PreviewMode = row.previewMode;
    show.settings.TransPrnt = row.transparent;
    // A green body in the middle third, in a white key field.
    QImage image = Solid(row.width, row.height, qRgb(255, 255, 255));
    for (int y = row.height / 3; y < row.height - row.height / 3; ++y) {
        for (int x = row.width / 3; x < row.width - row.width / 3; ++x) {
            image.setPixel(x, y, qRgb(10, 200, 30));
        }
    }
    UseImage(image);
    Prepare();
    const int levels = row.previewMode != 0 ? 24 : 48;
    const SizeEntry& top = Entry(levels);
    ASSERT_EQ(Prepared().strips.size(), 1U);
    ASSERT_FALSE(Strip(0).Surface.IsAbsent());
    // The levels keep the sizes of the largest top level whose column of
    // levels fits the copies' 16-bit sizes; the packed strip is smaller.
    EXPECT_LE(StripHeightFor(top.Height, levels), 32767);
    EXPECT_GT(StripHeightFor(top.Height + 1, levels), 32767) << "the largest size that fits";
    EXPECT_EQ(top.Width, NearestInt32(static_cast<double>(row.width) * top.Height / row.height));
    EXPECT_LE(StripWidth(0), 32767);
    EXPECT_LE(StripHeight(0), 32767);
    ExpectApartInside(show.state.SizeTable, levels, StripWidth(0), StripHeight(0));
    // Every level shows the picture: its body in the middle (down to the
    // levels so small that shrinking merges the white field into the middle
    // pixel), and with transparency the key field cut out.
    for (int level = 1; level <= levels; ++level) {
        const SizeEntry& entry = Entry(level);
        if (entry.Width < 6 || entry.Height < 6) {
            continue;
        }
        ASSERT_EQ(PixelAt(Strip(0), entry.Left + entry.Width / 2, entry.Top + entry.Height / 2),
                  RGB(10, 200, 30))
            << "level " << level;
    }
    if (row.transparent != 0) {
        EXPECT_EQ(PixelAt(Strip(0), top.Left, top.Top), 0U);
        EXPECT_EQ(PixelAt(Mask(), top.Left, top.Top), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(Mask(), top.Left + top.Width / 2, top.Top + top.Height / 2), 0U);
    } else {
        EXPECT_TRUE(Mask().Surface.IsAbsent());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OversizePictureTest,
                         testing::Values(OversizeCase{"TallAndThin", 12, 1400, 0, -1},
                                         OversizeCase{"JustTooTall", 60, 1338, 0, 0},
                                         OversizeCase{"Photo", 300, 2000, 0, -1},
                                         OversizeCase{"PreviewOfATallPicture", 20, 5400, -1, -1}),
                         RowName{});

// A picture whose strip fits is not scaled: its top level is the picture.
TEST_F(SpritesTest, APictureWhoseStripJustFitsKeepsItsSize) {
    int height = 1300;
    while (StripHeightFor(height + 1, 48) <= 32767) {
        ++height;
    }
    UseImage(Solid(5, height, qRgb(10, 200, 30)));
    Prepare();
    EXPECT_EQ(Entry(48), (SizeEntry{0, 0, 5, height}));
    ExpectApartInside(show.state.SizeTable, 48, StripWidth(0), StripHeight(0));
}

// Messages from a hand-edited file that could never be drawn (their strip
// would pass 32,767 pixels) are not prepared: no strip, nothing printed, the
// table as it was. What fits is prepared as always.
struct HostileMessageCase {
    const char* name;
    std::string text;
    std::int16_t fontSize;
    std::int16_t randColor;
    bool drawn;
};

class HostileMessageTest : public MessageSpritesTest,
                           public testing::WithParamInterface<HostileMessageCase> {};

TEST_P(HostileMessageTest, PreparesOnlyWhatCanBeDrawn) {
    const HostileMessageCase& row = GetParam();
    show.settings.UserText = row.text;
    show.settings.UserFntSz = row.fontSize;
    show.settings.RandColor = row.randColor;
    Prepare();
    const int top = std::min<int>(row.fontSize, 48);
    ASSERT_EQ(Prepared().strips.size(), row.randColor != 0 ? 5U : 1U);
    for (const Sprite& strip : Prepared().strips) {
        EXPECT_EQ(strip.IsAbsent(), !row.drawn);
        if (row.drawn) {
            EXPECT_LE(strip.Colour().Width(), 32767);
            EXPECT_LE(strip.Colour().Height(), 32767);
        }
    }
    if (row.drawn) {
        EXPECT_EQ(Entry(top).Top, 0);
    } else {
        EXPECT_EQ(Entry(top), (SizeEntry{-1, -1, -1, -1}));
    }
    // Window events still run after the preparation.
    EXPECT_GE(show.services.ProcessPendingEventsCalls(), 1);
}

std::string Repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::string Lines(int count) {
    return Repeated("ZEB\n", count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileMessageTest,
    testing::Values(HostileMessageCase{"TooWide", std::string(3000, 'W'), 12, 0, false},
                    HostileMessageCase{"TenMegabytes", std::string(10'000'000, 'x'), 24, -1, false},
                    HostileMessageCase{"TooManyLines", Lines(3000), 12, 0, false},
                    HostileMessageCase{"HugeFontSize", "ZEB", 32767, -1, true},
                    HostileMessageCase{"LongButNarrowEnough", std::string(2000, 'i'), 4, 0, true},
                    // Narrow however long: only the first 30 accents are drawn.
                    HostileMessageCase{"LetterUnderManyAccents", "a" + Repeated("\xCC\x81", 32766), 48, -1,
                                       true}),
    RowName{});

TEST_F(SpritesTest, AFileThatIsNoPictureGivesBlackLevels) {
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("broken.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    show.settings.IsImage = 1;
    show.settings.ImagePath = folder.path().toStdString() + "/";
    show.settings.ImageName = "broken.bmp";
    picName.SetSize(8, 6);
    Prepare();
    EXPECT_EQ(show.settings.IsImage, 1);
    EXPECT_EQ(Entry(48), (SizeEntry{0, 0, 8, 6}));
    ASSERT_EQ(Prepared().strips.size(), 1U);
    for (int y = 0; y < StripHeight(0); ++y) {
        for (int x = 0; x < StripWidth(0); ++x) {
            ASSERT_EQ(PixelAt(Strip(0), x, y), 0U);
        }
    }
}

TEST_F(MessageSpritesTest, UnusableFontSizesPrepareNothingAndEnd) {
    show.settings.UserFntSz = 1;
    show.state.PreviewMode = -1; // 1 \ 2 = 0
    Prepare();
    EXPECT_EQ(Entry(1), (SizeEntry{-1, -1, -1, -1}));
    show.settings.UserFntSz = -5;
    show.state.PreviewMode = 0;
    Prepare();
    EXPECT_EQ(Entry(1), (SizeEntry{-1, -1, -1, -1}));
}

struct MaskCase {
    const char* name;
    ColorRef key;
    std::vector<ColorRef> strip;
    std::vector<ColorRef> expectedMask;
    std::vector<ColorRef> expectedStrip;
};

class KeySplitTest : public testing::TestWithParam<MaskCase> {};

// A 4 x 1 strip, key colour per row of the table: the mask (key bits read as
// white and black) and the strip with black holes that preparation makes.
TEST_P(KeySplitTest, SplitsTheStripIntoMaskAndPicture) {
    const MaskCase& row = GetParam();
    MemorySurface strip = MemorySurface::Holding(Bitmap::Create(PixelFormat::Xrgb32, 4, 1));
    MemorySurface mask = MemorySurface::Holding(Bitmap::Create(PixelFormat::Mono1, 4, 1));
    for (int x = 0; x < 4; ++x) {
        SetPixelV(strip.Surface, x, 0, row.strip[static_cast<std::size_t>(x)]);
    }
    ASSERT_TRUE(SplitOffKeyColour(strip.Surface, mask.Surface, row.key));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(GetPixel(mask.Surface, x, 0), row.expectedMask[static_cast<std::size_t>(x)]) << x;
        EXPECT_EQ(GetPixel(strip.Surface, x, 0), row.expectedStrip[static_cast<std::size_t>(x)]) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeySplitTest,
                         testing::Values(MaskCase{"WhiteKey",
                                                  0xFFFFFF,
                                                  {0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x000000},
                                                  {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000},
                                                  {0x000000, 0x0000FF, 0x000000, 0x000000}},
                                         MaskCase{"BlueKey",
                                                  0xFF0000,
                                                  {0xFF0000, 0xFF0001, 0x00FF00, 0xFF0000},
                                                  {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF},
                                                  {0x000000, 0xFF0001, 0x00FF00, 0x000000}},
                                         MaskCase{"KeyNowhere",
                                                  0x010101,
                                                  {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF},
                                                  {0, 0, 0, 0},
                                                  {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
