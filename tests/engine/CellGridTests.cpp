// The cell grid under the clearing tiles, the tile cover and the changed
// area: which cells a rectangle touches or a span covers, runs read back,
// clearing; and DirtyRegion's clearing against a pixel map of what was drawn.
#include "common/RowName.h"
#include "engine/CellGrid.h"
#include "engine/DirtyRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

// Cells of 4 x 2 pixels over 10 x 5 pixels: three columns (the last two
// pixels wide) and three rows (the last one pixel high).
using SmallGrid = CellGrid<4, 2>;

SmallGrid MakeGrid() {
    SmallGrid grid;
    grid.Reset(10, 5);
    return grid;
}

// The marks row by row, "1" marked, "/" between rows.
std::string Marks(const SmallGrid& grid) {
    std::string text;
    for (std::int32_t row = 0; row < grid.Rows(); ++row) {
        text += row > 0 ? "/" : "";
        for (std::int32_t column = 0; column < grid.Columns(); ++column) {
            text += grid.AnyMarked(row, column, column + 1) ? '1' : '0';
        }
    }
    return text;
}

struct TouchCase {
    const char* name;
    Rect rect;
    const char* marks;
};

class TouchTable : public testing::TestWithParam<TouchCase> {};

TEST_P(TouchTable, MarksEveryCellHoldingAPixel) {
    const TouchCase& c = GetParam();
    SmallGrid grid = MakeGrid();
    grid.MarkTouched(c.rect);
    EXPECT_EQ(Marks(grid), c.marks);
    EXPECT_EQ(grid.Any(), std::string(c.marks).find('1') != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Grid, TouchTable,
                         testing::Values(TouchCase{"OnePixel", {5, 2, 1, 1}, "000/010/000"},
                                         TouchCase{"AcrossACellEdge", {3, 1, 2, 2}, "110/110/000"},
                                         TouchCase{"LastPartialCells", {9, 4, 1, 1}, "000/000/001"},
                                         TouchCase{"NegativeCorner", {-5, -5, 6, 6}, "100/000/000"},
                                         TouchCase{"PastTheEdges", {8, 3, 50, 50}, "000/001/001"},
                                         TouchCase{"Outside", {10, 0, 4, 4}, "000/000/000"},
                                         TouchCase{"Empty", {2, 2, 0, 3}, "000/000/000"},
                                         TouchCase{
                                             "HugeWithoutOverflow", {1, 1, INT_MAX, INT_MAX}, "111/111/111"}),
                         RowName{});

struct CoverCase {
    const char* name;
    std::int64_t row;
    std::int64_t left;
    std::int64_t right;
    const char* marks;
};

class CoverTable : public testing::TestWithParam<CoverCase> {};

TEST_P(CoverTable, MarksOnlyCellsInsideTheSpan) {
    const CoverCase& c = GetParam();
    SmallGrid grid = MakeGrid();
    grid.MarkCovered(static_cast<std::int32_t>(c.row), c.left, c.right);
    EXPECT_EQ(Marks(grid), c.marks);
}

INSTANTIATE_TEST_SUITE_P(Grid, CoverTable,
                         testing::Values(CoverCase{"ExactCell", 0, 4, 8, "010/000/000"},
                                         CoverCase{"PartCellsLeftOut", 1, 3, 9, "000/010/000"},
                                         // The last cell is two pixels wide: reaching the edge covers it.
                                         CoverCase{"EdgeCoversTheCutCell", 2, 8, 10, "000/000/001"},
                                         CoverCase{"PastTheEdgesCoversAll", 0, -100, 100, "111/000/000"},
                                         CoverCase{"NarrowerThanACell", 1, 1, 4, "000/000/000"},
                                         CoverCase{"RowOutsideIgnored", 3, 0, 10, "000/000/000"},
                                         CoverCase{"NegativeRowIgnored", -1, 0, 10, "000/000/000"}),
                         RowName{});

TEST(CellGrid, RunsOfMarkedAndUnmarkedCells) {
    CellGrid<1, 1> grid;
    grid.Reset(12, 1);
    for (const std::int32_t column : {1, 2, 5, 9, 10, 11}) {
        grid.MarkTouched({column, 0, 1, 1});
    }
    const auto runs = [&](std::int32_t first, std::int32_t end, bool marked) {
        std::vector<std::pair<std::int32_t, std::int32_t>> found;
        grid.ForEachRun(0, first, end, marked,
                        [&](std::int32_t from, std::int32_t to) { found.emplace_back(from, to); });
        return found;
    };
    using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(runs(0, 12, true), (Runs{{1, 3}, {5, 6}, {9, 12}}));
    EXPECT_EQ(runs(0, 12, false), (Runs{{0, 1}, {3, 5}, {6, 9}}));
    // A range cuts the runs at its ends.
    EXPECT_EQ(runs(2, 10, true), (Runs{{2, 3}, {5, 6}, {9, 10}}));
    EXPECT_EQ(runs(2, 10, false), (Runs{{3, 5}, {6, 9}}));
    EXPECT_TRUE(grid.AnyMarked(0, 4, 6));
    EXPECT_FALSE(grid.AnyMarked(0, 6, 9));
}

TEST(CellGrid, CellRectsAreCutAtTheAreasEdge) {
    const SmallGrid grid = MakeGrid();
    EXPECT_EQ(grid.CellRect(0, 1, 0, 1), (Rect{0, 0, 4, 2}));
    EXPECT_EQ(grid.CellRect(1, 3, 1, 3), (Rect{4, 2, 6, 3}));
    EXPECT_EQ(grid.RowTop(2), 4);
    EXPECT_EQ(grid.RowEnd(2), 5);
}

TEST(CellGrid, ResetClearsTheMarksAndTakesANewSize) {
    SmallGrid grid = MakeGrid();
    grid.MarkTouched({0, 0, 10, 5});
    grid.Reset(10, 5);
    EXPECT_FALSE(grid.Any());
    EXPECT_EQ(Marks(grid), "000/000/000");
    grid.MarkTouched({0, 4, 1, 1});
    grid.Reset(5, 2);
    EXPECT_EQ(grid.Columns(), 2);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_FALSE(grid.Any());
    EXPECT_FALSE(grid.AnyMarked(0, 0, 1));
    grid.Reset(-3, -3);
    EXPECT_EQ(grid.Columns(), 0);
    grid.MarkTouched({0, 0, 5, 5});
    EXPECT_FALSE(grid.Any()) << "an empty area has no cells to mark";
}

// DirtyRegion against a pixel map: random drawings on a scene, with and
// without a tile cover; what it clears must hold every drawn pixel outside
// the covered tiles, nothing outside the tiles the drawing touched, and once
// the drawings add up to more than half of the scene (it clears tile by
// tile), no pixel twice; before that the rectangles are kept as drawn, may
// overlap, and nothing else is cleared.
TEST(DirtyRegion, ClearsWhatWasDrawnLessTheCoveredTiles) {
    constexpr std::int32_t Width = 150;
    constexpr std::int32_t Height = 45;
    std::mt19937 engine(1603);
    const auto between = [&](int low, int high) {
        return low + static_cast<int>(engine() % static_cast<std::uint32_t>(high - low + 1));
    };
    for (int round = 0; round < 300; ++round) {
        DirtyRegion dirty;
        dirty.MarkClean();
        std::vector<std::uint8_t> drawn(Width * Height, 0);
        std::vector<std::uint8_t> drawnTiles(Width * Height, 0);
        std::int64_t drawnArea = 0;
        const int count = between(0, 12);
        for (int k = 0; k < count; ++k) {
            const int x = between(-20, Width);
            const int y = between(-10, Height);
            const int w = between(0, 90);
            const int h = between(0, 30);
            dirty.Add(x, y, w, h, Width, Height);
            drawnArea += std::int64_t{std::max(std::min(x + w, Width) - std::max(x, 0), 0)} *
                         std::max(std::min(y + h, Height) - std::max(y, 0), 0);
            for (int py = std::max(y, 0); py < std::min(y + h, Height); ++py) {
                for (int px = std::max(x, 0); px < std::min(x + w, Width); ++px) {
                    drawn[py * Width + px] = 1;
                    // The whole tile may be cleared once the region is tiled.
                    for (int ty = py / 8 * 8; ty < std::min(py / 8 * 8 + 8, Height); ++ty) {
                        for (int tx = px / 32 * 32; tx < std::min(px / 32 * 32 + 32, Width); ++tx) {
                            drawnTiles[ty * Width + tx] = 1;
                        }
                    }
                }
            }
        }
        TileCover cover;
        cover.Reset(Width, Height);
        const bool covered = between(0, 1) == 1;
        for (int k = 0; covered && k < 4; ++k) {
            const int row = between(0, cover.Rows() - 1);
            const int left = between(-10, Width);
            cover.CoverColumns(row, left, left + between(0, 120));
        }
        std::vector<int> cleared(Width * Height, 0);
        dirty.ForEachToClear(cover, Width, Height, [&](const Rect& rect) {
            for (int py = rect.y; py < rect.y + rect.height; ++py) {
                for (int px = rect.x; px < rect.x + rect.width; ++px) {
                    ++cleared[py * Width + px];
                }
            }
        });
        const bool tiled = drawnArea * 2 > Width * Height;
        for (int py = 0; py < Height; ++py) {
            for (int px = 0; px < Width; ++px) {
                const int at = py * Width + px;
                const bool inCover = cover.AnyMarked(py / 8, px / 32, px / 32 + 1);
                if (tiled) {
                    ASSERT_LE(cleared[at], 1) << "round " << round << " pixel " << px << "," << py;
                }
                if (drawn[at] != 0 && !inCover) {
                    ASSERT_GE(cleared[at], 1) << "round " << round << " drawn pixel " << px << "," << py;
                }
                if (cleared[at] != 0) {
                    ASSERT_FALSE(inCover) << "round " << round << " covered pixel " << px << "," << py;
                    ASSERT_NE(drawnTiles[at], 0) << "round " << round << " undrawn pixel " << px << "," << py;
                    if (!tiled) {
                        ASSERT_NE(drawn[at], 0) << "round " << round << " pixel " << px << "," << py;
                    }
                }
            }
        }
    }
}

TEST(DirtyRegion, LargeDrawingsMoveOntoTilesAndAnotherSceneForgetsThem) {
    DirtyRegion dirty;
    dirty.MarkClean();
    dirty.Add(0, 0, 64, 16, 100, 40);
    EXPECT_EQ(dirty.Rects(), (std::vector<Rect>{{0, 0, 64, 16}}));
    // Past half of the scene: tiles, and the rows of tiles come back as runs.
    dirty.Add(10, 20, 60, 20, 100, 40);
    EXPECT_EQ(
        dirty.Rects(),
        (std::vector<Rect>{{0, 0, 64, 8}, {0, 8, 64, 8}, {0, 16, 96, 8}, {0, 24, 96, 8}, {0, 32, 96, 8}}));
    // A drawing made for another scene size: nothing is known any more.
    dirty.Add(0, 0, 1, 1, 50, 40);
    EXPECT_TRUE(dirty.Whole());
    dirty.MarkClean();
    EXPECT_TRUE(dirty.Rects().empty());
    // Clean again, a small drawing is kept as drawn, not as tiles.
    dirty.Add(3, 5, 2, 2, 100, 40);
    EXPECT_EQ(dirty.Rects(), (std::vector<Rect>{{3, 5, 2, 2}}));
}

} // namespace
} // namespace nimbolo
