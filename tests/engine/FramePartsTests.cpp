// What reaches the window: after the first frame only the changed parts go,
// and a window that applies them holds exactly the back buffer after every
// frame, in both motion models, with and without stars, pictures and
// transparency. Also the rectangles of ChangedArea, and the depth order
// against the exchange sort it replaced.
#include "EngineFixture.h"

#include "engine/ChangedArea.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/Gdi.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;
using Rect = DirtyRegion::Rect;

// A window in memory whose pixels start as garbage: whole frames and parts
// land in them; every part is checked to lie inside the frame.
class MirrorTarget final : public FrameSink {
public:
    MirrorTarget(int width, int height)
        : width_(width),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x00ABCDEF) {}

    // The pixels that differ from the frame's.
    int Differences(const Surface& frame, int height) const {
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            const Xrgb* row = frame.Pixels().ColourRow(y);
            for (int x = 0; x < width_; ++x) {
                differing += row[x] != pixels_[static_cast<std::size_t>(y) * width_ + x] ? 1 : 0;
            }
        }
        return differing;
    }

    const std::vector<Xrgb>& Pixels() const { return pixels_; }

    int wholeFrames = 0;
    int partFrames = 0;
    std::int64_t sentPixels = 0;

private:
    Bitmap MakeBackBuffer(int width, int height) override {
        return Bitmap::Create(PixelFormat::Xrgb32, width, height);
    }
    bool Show(const PixelBuffer& frame, const std::vector<FramePart>& parts, Copy) override {
        const int width = frame.width;
        const int height = frame.height;
        const bool whole = parts.size() == 1 && parts.front().x == 0 && parts.front().y == 0 &&
                           parts.front().width == width && parts.front().height == height;
        if (whole) {
            ++wholeFrames;
        } else {
            ++partFrames;
            for (const FramePart& rect : parts) {
                EXPECT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                            rect.x + rect.width <= width && rect.y + rect.height <= height)
                    << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
                sentPixels += std::int64_t{rect.width} * rect.height;
            }
            EXPECT_LE(parts.size(), ChangedArea::MaxRects);
        }
        for (const FramePart& rect : parts) {
            for (int y = rect.y; y < rect.y + rect.height; ++y) {
                const Xrgb* row = frame.ColourRow(y);
                std::copy(row + rect.x, row + rect.x + rect.width,
                          &pixels_[static_cast<std::size_t>(y) * width_ + rect.x]);
            }
        }
        return true;
    }

    int width_;
    std::vector<Xrgb> pixels_;
};

// A white (key-colour) field with a coloured ring and a corner block, so the
// transparent copy has holes and runs of several lengths.
QImage RingPicture() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int distance = (x - 20) * (x - 20) + (y - 15) * (y - 15);
            if ((distance > 30 && distance < 160) || (x < 6 && y > 22)) {
                image.setPixel(x, y, qRgb(30 + 5 * x, 220 - 6 * y, 120));
            }
        }
    }
    return image;
}

// The ring picture with its white field see-through and the ring's left
// columns half so.
QImage SeeThroughRing() {
    QImage image = RingPicture().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = pixel == qRgb(255, 255, 255) ? 0 : x < 14 ? 128 : 255;
            image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha));
        }
    }
    return image;
}

// A show after StartShow and the window's load, with its sprites prepared
// for a width x height scene.
class PreparedShow final : public SaverWindows {
public:
    PreparedShow(TestShow& show, int width, int height) : show_(show) {
        StartShow(show.context, *this);
        show.SetScene(width, height);
        InitScene(show.context);
        picName_.SetBackColor(0);
        MemoryFrameSink area(width, height);
        PrepareSprites(show.context, picName_, area);
    }
    ~PreparedShow() override { ReleaseSprites(show_.context); }
    PreparedShow(const PreparedShow&) = delete;
    PreparedShow& operator=(const PreparedShow&) = delete;

    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}

    // Frames as the show loop renders them.
    void Render(MirrorTarget& target, int frames) {
        for (int frame = 1; frame <= frames; ++frame) {
            AdvanceRamp(show_.context, 100.0F);
            RenderFrame(show_.context, target);
            ASSERT_EQ(target.Differences(show_.context.buffers.BackBuffer.Surface, show_.state.SceneHeight),
                      0)
                << "frame " << frame;
        }
    }

    // One frame as the show loop renders it.
    void Step(MirrorTarget& target) {
        AdvanceRamp(show_.context, 100.0F);
        RenderFrame(show_.context, target);
    }

private:
    TestShow& show_;
    PictureBox picName_;
};

enum class Pictures { None, Message, RandomColours, Picture, SeeThroughPicture };

struct PartsCase {
    const char* name;
    bool stock;
    bool stars;
    Pictures pictures;
    bool transparent;
    std::int16_t numPics;
    std::int16_t numStars;
};

class FramePartsTest : public testing::TestWithParam<PartsCase> {};

TEST_P(FramePartsTest, TheWindowHoldsTheBackBufferAfterEveryFrame) {
    const PartsCase& row = GetParam();
    constexpr int Width = 320;
    constexpr int Height = 200;
    constexpr int Frames = 160;
    TestShow show{77};
    Settings& settings = show.settings;
    settings.UserFntNm = "Liberation Sans";
    settings.StockField = row.stock ? 1 : 0;
    settings.StarEnabl = row.stars ? -1 : 0;
    settings.NumStars = row.numStars;
    settings.NumPics = row.numPics;
    settings.TransPrnt = row.transparent ? -1 : 0;
    settings.UserText = row.pictures == Pictures::None ? "" : "ZEB";
    settings.RandColor = row.pictures == Pictures::RandomColours ? -1 : 0;
    QTemporaryDir folder;
    if (row.pictures == Pictures::Picture || row.pictures == Pictures::SeeThroughPicture) {
        const bool seeThrough = row.pictures == Pictures::SeeThroughPicture;
        const QString name = seeThrough ? "picture.png" : "picture.bmp";
        ASSERT_TRUE((seeThrough ? SeeThroughRing() : RingPicture()).save(folder.filePath(name)));
        settings.IsImage = 1;
        settings.ImagePath = folder.path().toStdString() + "/";
        settings.ImageName = name.toStdString();
    }

    PreparedShow prepared(show, Width, Height);
    MirrorTarget target(Width, Height);
    prepared.Render(target, Frames);
    EXPECT_EQ(target.wholeFrames, 1) << "only the first frame goes whole";
    // A frame that changes nothing sends nothing.
    const bool drawsNothing = !row.stars && row.pictures == Pictures::None;
    EXPECT_EQ(target.partFrames, drawsNothing ? 0 : Frames - 1);
}

// Two shows of different sizes and kinds: a transparent picture over enhanced
// stars, and random-colour messages over stock stars.
struct TwoShowsSetup {
    TwoShowsSetup() {
        EXPECT_TRUE(RingPicture().save(folder.filePath("picture.bmp"), "BMP"));
        Settings& a = picture.settings;
        a.StarEnabl = -1;
        a.NumStars = 80;
        a.NumPics = 20;
        a.TransPrnt = -1;
        a.IsImage = 1;
        a.ImagePath = folder.path().toStdString() + "/";
        a.ImageName = "picture.bmp";
        Settings& b = message.settings;
        b.UserFntNm = "Liberation Sans";
        b.UserText = "ZEB";
        b.RandColor = -1;
        b.StockField = 1;
        b.StarEnabl = -1;
        b.NumStars = 40;
        b.NumPics = 15;
    }

    QTemporaryDir folder;
    TestShow picture{5};
    TestShow message{9};
};

constexpr int TwoShowsFrames = 60;

std::vector<std::vector<Xrgb>> FramesAlone(TestShow& show, int width, int height) {
    PreparedShow prepared(show, width, height);
    MirrorTarget target(width, height);
    std::vector<std::vector<Xrgb>> frames;
    for (int frame = 0; frame < TwoShowsFrames; ++frame) {
        prepared.Step(target);
        frames.push_back(target.Pixels());
    }
    return frames;
}

TEST(TwoShows, DrawnInTurnGiveTheFramesEachGivesAlone) {
    std::vector<std::vector<Xrgb>> pictureAlone;
    std::vector<std::vector<Xrgb>> messageAlone;
    {
        TwoShowsSetup alone;
        pictureAlone = FramesAlone(alone.picture, 320, 200);
        messageAlone = FramesAlone(alone.message, 200, 150);
    }
    TwoShowsSetup both;
    PreparedShow picture(both.picture, 320, 200);
    PreparedShow message(both.message, 200, 150);
    MirrorTarget pictureTarget(320, 200);
    MirrorTarget messageTarget(200, 150);
    for (std::size_t frame = 0; frame < TwoShowsFrames; ++frame) {
        picture.Step(pictureTarget);
        message.Step(messageTarget);
        ASSERT_EQ(pictureTarget.Pixels(), pictureAlone[frame]) << "picture show, frame " << frame + 1;
        ASSERT_EQ(messageTarget.Pixels(), messageAlone[frame]) << "message show, frame " << frame + 1;
    }
    // The shows drew something, and not the same.
    EXPECT_NE(std::count(pictureAlone.back().begin(), pictureAlone.back().end(), Xrgb{0}),
              static_cast<std::ptrdiff_t>(pictureAlone.back().size()));
    EXPECT_NE(std::count(messageAlone.back().begin(), messageAlone.back().end(), Xrgb{0}),
              static_cast<std::ptrdiff_t>(messageAlone.back().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramePartsTest,
    testing::Values(PartsCase{"EnhancedStarsOnly", false, true, Pictures::None, false, 0, 60},
                    PartsCase{"StockStarsOnly", true, true, Pictures::None, false, 0, 60},
                    PartsCase{"NothingEnabled", false, false, Pictures::None, false, 0, 0},
                    PartsCase{"EnhancedMessage", false, true, Pictures::Message, false, 15, 10},
                    PartsCase{"StockMessageTransparent", true, true, Pictures::Message, true, 15, 10},
                    PartsCase{"EnhancedRandomColours", false, false, Pictures::RandomColours, false, 20, 0},
                    PartsCase{"EnhancedPicture", false, true, Pictures::Picture, false, 20, 100},
                    PartsCase{"EnhancedPictureTransparent", false, true, Pictures::Picture, true, 20, 100},
                    PartsCase{"StockPictureTransparent", true, false, Pictures::Picture, true, 20, 0},
                    PartsCase{"StockPictureOpaque", true, true, Pictures::Picture, false, 20, 100},
                    PartsCase{"EnhancedSeeThrough", false, true, Pictures::SeeThroughPicture, false, 20, 100},
                    PartsCase{"StockSeeThroughKeyed", true, true, Pictures::SeeThroughPicture, true, 60, 200},
                    // Crowded: the drawing is kept on tiles, the parts in bands.
                    PartsCase{"CrowdedTransparent", false, true, Pictures::Picture, true, 120, 300},
                    PartsCase{"CrowdedStockOpaque", true, true, Pictures::Picture, false, 120, 300}),
    RowName{});

// At the default settings a frame sends a small share of the frame.
TEST(FrameParts, DefaultSettingsSendLittle) {
    constexpr int Width = 640;
    constexpr int Height = 480;
    TestShow show{3};
    show.settings.UserFntNm = "Liberation Sans";
    PreparedShow prepared(show, Width, Height);
    MirrorTarget target(Width, Height);
    constexpr int Frames = 100;
    prepared.Render(target, Frames);
    EXPECT_LT(static_cast<double>(target.sentPixels) / (Frames - 1), 0.25 * Width * Height);
}

// Every marked pixel is covered, by rectangles inside the frame that do not
// overlap, at most MaxRects of them.
void ExpectCovers(const std::vector<Rect>& marked, const std::vector<Rect>& rects, int width, int height) {
    std::vector<int> covered(static_cast<std::size_t>(width) * height, 0);
    ASSERT_LE(rects.size(), ChangedArea::MaxRects);
    for (const Rect& rect : rects) {
        ASSERT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                    rect.x + rect.width <= width && rect.y + rect.height <= height);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                ASSERT_EQ(++covered[static_cast<std::size_t>(y) * width + x], 1)
                    << "overlap at " << x << "," << y;
            }
        }
    }
    for (const Rect& rect : marked) {
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, height); ++y) {
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, width); ++x) {
                ASSERT_EQ(covered[static_cast<std::size_t>(y) * width + x], 1) << "missed " << x << "," << y;
            }
        }
    }
}

struct AreaCase {
    const char* name;
    int rectangles;
    int largest;
};

class ChangedAreaTest : public testing::TestWithParam<AreaCase> {};

TEST_P(ChangedAreaTest, CoversWhatChangedWithoutOverlaps) {
    const AreaCase& row = GetParam();
    constexpr int Width = 301; // not a multiple of the tile size
    constexpr int Height = 203;
    std::mt19937 generator(static_cast<unsigned>(row.rectangles * 31 + row.largest));
    for (int round = 0; round < 20; ++round) {
        ChangedArea area(Width, Height);
        std::vector<Rect> marked;
        for (int i = 0; i < row.rectangles; ++i) {
            std::uniform_int_distribution<int> position(-20, Width + 5);
            std::uniform_int_distribution<int> size(1, row.largest);
            const Rect rect{position(generator), position(generator) * Height / Width, size(generator),
                            size(generator)};
            marked.push_back(rect);
            area.Add(rect);
        }
        ExpectCovers(marked, area.Rects(), Width, Height);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedAreaTest,
                         testing::Values(AreaCase{"OneSmall", 1, 3}, AreaCase{"FewPictures", 8, 60},
                                         AreaCase{"ManyStars", 400, 2}, AreaCase{"ManyLarge", 60, 150}),
                         RowName{});

TEST(ChangedArea, NothingMarkedIsNothingToSend) {
    ChangedArea area(100, 100);
    area.Add({-10, -10, 5, 5});
    area.Add({50, 50, 0, 10});
    EXPECT_TRUE(area.Empty());
    EXPECT_TRUE(area.Rects().empty());
}

// A full field of stars, each moved a little, is sent star by star: not in
// bands of rows that would cost the X server as much as a whole frame.
TEST(ChangedArea, AFieldOfStarsSendsLittleMoreThanTheStars) {
    constexpr int Width = 1920;
    constexpr int Height = 1080;
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> x(0, Width - 6);
    std::uniform_int_distribution<int> y(0, Height - 6);
    ChangedArea area(Width, Height);
    std::vector<Rect> marked;
    for (int star = 0; star < 300; ++star) {
        const Rect before{x(generator), y(generator), 3, 3};
        marked.push_back(before);
        marked.push_back({before.x + 2, before.y + 1, 3, 3});
    }
    for (const Rect& rect : marked) {
        area.Add(rect);
    }
    const std::vector<Rect> rects = area.Rects();
    ExpectCovers(marked, rects, Width, Height);
    std::int64_t sent = 0;
    for (const Rect& rect : rects) {
        sent += std::int64_t{rect.width} * rect.height;
    }
    // Each star's rows, at most a few cells wide.
    EXPECT_LT(sent, 300 * 4 * 4 * ChangedArea::CellWidth);
}

// The area is kept from frame to frame: after a reset it holds only what is
// marked afterwards, at the same size or a new one.
TEST(ChangedArea, AResetForgetsEarlierMarks) {
    ChangedArea area(640, 480);
    area.Add({10, 10, 100, 50});
    area.Add({300, 400, 5, 5});
    ASSERT_FALSE(area.Rects().empty());
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        area.Reset(width, height);
        EXPECT_TRUE(area.Empty());
        EXPECT_TRUE(area.Rects().empty());
        area.Add({40, 20, 3, 2});
        ChangedArea fresh(width, height);
        fresh.Add({40, 20, 3, 2});
        const std::vector<Rect> kept = area.Rects();
        const std::vector<Rect> made = fresh.Rects();
        ASSERT_EQ(kept.size(), made.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(std::tie(kept[i].x, kept[i].y, kept[i].width, kept[i].height),
                      std::tie(made[i].x, made[i].y, made[i].width, made[i].height));
        }
    }
}

// Past the bound on rectangles, rows are taken in bands until few enough
// cover everything.
TEST(ChangedArea, TooManyRectanglesAreMergedIntoBands) {
    constexpr int Width = 1920;
    constexpr int Height = 1080;
    ChangedArea area(Width, Height);
    std::vector<Rect> marked;
    for (int y = 0; y < Height; y += 2) {
        for (int x = (y / 2) % 7; x < Width; x += 200) {
            marked.push_back({x, y, 1, 1});
            area.Add(marked.back());
        }
    }
    ASSERT_GT(marked.size(), ChangedArea::MaxRects);
    ExpectCovers(marked, area.Rects(), Width, Height);
}

// Where one thing moved a little, its old and new place go as one rectangle,
// at exactly the rows they cover: the X server's cost of a put grows with
// the rows it copies, so a small star is not sent at a taller cell's rows.
struct MovedCase {
    const char* name;
    Rect before;
    Rect after;
    Rect sent; // x and width may grow to the cell grid; y and height exact
};

class ChangedAreaMoveTest : public testing::TestWithParam<MovedCase> {};

TEST_P(ChangedAreaMoveTest, IsOneRectangleAtItsRows) {
    const MovedCase& row = GetParam();
    ChangedArea area(640, 480);
    area.Add(row.before);
    area.Add(row.after);
    const std::vector<Rect> rects = area.Rects();
    ASSERT_EQ(rects.size(), 1U);
    EXPECT_EQ(rects[0].y, row.sent.y);
    EXPECT_EQ(rects[0].height, row.sent.height);
    EXPECT_LE(rects[0].x, row.sent.x);
    EXPECT_GE(rects[0].x + rects[0].width, row.sent.x + row.sent.width);
    EXPECT_LT(rects[0].width, row.sent.width + 2 * ChangedArea::CellWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedAreaMoveTest,
    testing::Values(MovedCase{"PictureMovingDown", {64, 80, 64, 40}, {64, 88, 64, 40}, {64, 80, 64, 48}},
                    MovedCase{"SmallStar", {100, 13, 3, 2}, {103, 14, 3, 2}, {100, 13, 6, 3}}),
    RowName{});

// The order pairwise exchanges of neighbours give (the sort the frame used
// before): greater depth first swapped, equal depths never.
void ExchangeSort(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics) {
    const auto depth = [&](std::int16_t index) { return pics[static_cast<std::size_t>(index - 1)].Depth; };
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            if (depth(order[i]) > depth(order[i + 1])) {
                std::swap(order[i], order[i + 1]);
                exchanged = true;
            }
        }
    }
}

struct SortCase {
    const char* name;
    int pictures;
    int distinctDepths; // few give many ties
    int nans;
};

class DepthOrderTest : public testing::TestWithParam<SortCase> {};

TEST_P(DepthOrderTest, GivesTheExchangeSortsOrder) {
    const SortCase& row = GetParam();
    std::mt19937 generator(static_cast<unsigned>(row.pictures + row.distinctDepths));
    for (int round = 0; round < 10; ++round) {
        std::vector<PicRecord> pics(static_cast<std::size_t>(row.pictures));
        std::uniform_int_distribution<int> level(0, row.distinctDepths - 1);
        for (PicRecord& pic : pics) {
            const int value = level(generator);
            // Negative depths too; signed zeros are equal depths.
            const int centred = value - row.distinctDepths / 2;
            pic.Depth =
                centred == 0 ? (generator() % 2 != 0 ? -0.0F : 0.0F) : static_cast<float>(centred) * 0.25F;
        }
        for (int i = 0; i < row.nans && !pics.empty(); ++i) {
            pics[generator() % pics.size()].Depth = std::numeric_limits<float>::quiet_NaN();
        }
        std::vector<std::int16_t> order(pics.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::int16_t>(i + 1);
        }
        std::shuffle(order.begin(), order.end(), generator);
        // Some entries twice, as a damaged order may hold them.
        if (order.size() > 3 && round % 3 == 0) {
            order[1] = order[2];
        }
        std::vector<std::int16_t> expected = order;
        ExchangeSort(expected, pics);
        SortByDepth(order, pics);
        ASSERT_EQ(order, expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DepthOrderTest,
                         testing::Values(SortCase{"Empty", 0, 1, 0}, SortCase{"One", 1, 1, 0},
                                         SortCase{"AllTied", 50, 1, 0}, SortCase{"ManyTies", 300, 4, 0},
                                         SortCase{"FewTies", 400, 1000, 0}, SortCase{"WithNaNs", 200, 6, 5}),
                         RowName{});

// The sorted order of the last frame, with a few pictures moved, sorts as the
// exchange sort would too.
TEST(DepthOrder, ANearlySortedOrderKeepsItsTies) {
    std::vector<PicRecord> pics(1000);
    std::mt19937 generator(5);
    for (PicRecord& pic : pics) {
        pic.Depth = static_cast<float>(generator() % 30);
    }
    std::vector<std::int16_t> order(pics.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::int16_t>(i + 1);
    }
    ExchangeSort(order, pics);
    for (int i = 0; i < 20; ++i) {
        pics[generator() % pics.size()].Depth = 0.0F;
    }
    std::vector<std::int16_t> expected = order;
    ExchangeSort(expected, pics);
    SortByDepth(order, pics);
    EXPECT_EQ(order, expected);
}

} // namespace
} // namespace nimbolo::test
