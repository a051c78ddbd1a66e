// Exact pixels of the raster layer: operation x source x destination, clipping
// at every edge, copies within one surface, the monochrome rules and the
// transparency mask built from them, stretching, ellipses, single pixels and
// what absent surfaces do.
#include "RasterFixtures.h"
#include "common/RowName.h"

#include "platform/raster/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

using test::ColourGrid;
using test::MonoGrid;
using test::ReadGrid;
using test::TestSurface;

// Builds a grid of '.' pixels, width by height, with rows joined by '/'. For example, BlankGrid(3,
// 2) gives ".../...". The stretch table and the ellipse symmetry test use it for destination
// canvases of any size.
std::string BlankGrid(int width, int height) {
    std::string grid;
    for (int y = 0; y < height; ++y) {
        // Only rows after the first get a leading '/', so separators fall between rows and never
        // at the ends.
        grid += (y > 0 ? "/" : "") + std::string(static_cast<std::size_t>(width), '.');
    }
    return grid;
}

// Lets one table row choose the format with a flag. A monochrome grid may only hold '0' and '1'.
TestSurface Grid(std::string_view grid, bool mono) {
    return mono ? MonoGrid(grid) : ColourGrid(grid);
}

// --- Operation x source x destination ---------------------------------------

struct OpCase {
    // Used both as the instantiation suffix and as the printed parameter, so it must be a unique
    // identifier.
    const char* name;
    const char* source;
    bool sourceMono;
    // Set on the source before the copy. It changes the result only when a colour source goes to a
    // monochrome destination: for the grid "RYC1", a white key gives "0001" and a yellow key gives
    // "0100".
    ColorRef sourceBackground;
    const char* dest;
    bool destMono;
    RasterOp op;
    // A one-row grid of four pixels, read back with the default palette.
    const char* expected;
};

// gtest prints a failing parameter through this, so the report shows the row's name instead of the
// struct's bytes.
std::ostream& operator<<(std::ostream& out, const OpCase& c) {
    return out << c.name;
}

// The background a fresh surface already has (see FreshSurfaceHoldsAOnePixelMonochromeBitmap). The
// rows still pass it explicitly, so every row states its key.
constexpr ColorRef White = RGB(255, 255, 255);
constexpr ColorRef Yellow = RGB(255, 255, 0);

// Colours combine per bit: R & Y = R, C | R = 1 (white), NOT Y = B, ...
const OpCase OpCases[] = {
    {"ColourToColourCopy", "RYC1", false, White, "GM01", false, RasterOp::SRCCOPY, "RYC1"},
    {"ColourToColourAnd", "RYC1", false, White, "GM01", false, RasterOp::SRCAND, "0R01"},
    {"ColourToColourPaint", "RYC1", false, White, "GM01", false, RasterOp::SRCPAINT, "Y1C1"},
    {"ColourToColourNotCopy", "RYC1", false, White, "GM01", false, RasterOp::NOTSRCCOPY, "CBR0"},
    {"ColourBlackness", "RYC1", false, White, "GM01", false, RasterOp::BLACKNESS, "0000"},
    // A monochrome source shows 1 as white and 0 as black.
    {"MonoToColourCopy", "1010", true, White, "GM01", false, RasterOp::SRCCOPY, "1010"},
    {"MonoToColourAnd", "1010", true, White, "GM01", false, RasterOp::SRCAND, "G000"},
    {"MonoToColourPaint", "1010", true, White, "GM01", false, RasterOp::SRCPAINT, "1M11"},
    {"MonoToColourNotCopy", "1010", true, White, "GM01", false, RasterOp::NOTSRCCOPY, "0101"},
    // A colour source becomes 1 where it has its background colour (white by default).
    {"ColourToMonoCopy", "RYC1", false, White, "0110", true, RasterOp::SRCCOPY, "0001"},
    {"ColourToMonoCopyYellowKey", "RYC1", false, Yellow, "0110", true, RasterOp::SRCCOPY, "0100"},
    {"ColourToMonoAnd", "RYC1", false, White, "0110", true, RasterOp::SRCAND, "0000"},
    {"ColourToMonoPaint", "RYC1", false, White, "0110", true, RasterOp::SRCPAINT, "0111"},
    {"ColourToMonoNotCopy", "RYC1", false, White, "0110", true, RasterOp::NOTSRCCOPY, "1110"},
    {"MonoToMonoCopy", "1010", true, White, "0110", true, RasterOp::SRCCOPY, "1010"},
    {"MonoToMonoAnd", "1010", true, White, "0110", true, RasterOp::SRCAND, "0010"},
    {"MonoToMonoPaint", "1010", true, White, "0110", true, RasterOp::SRCPAINT, "1110"},
    {"MonoToMonoNotCopy", "1010", true, White, "0110", true, RasterOp::NOTSRCCOPY, "0101"},
    {"MonoBlackness", "1010", true, White, "0110", true, RasterOp::BLACKNESS, "0000"},
};

// Each row is one 4 x 1 BitBlt at the origin. Colours combine per channel bit: for
// ColourToColourAnd, R&G = 0, Y&M = R, C&0 = 0 and 1&1 = 1, giving "0R01".
class OperationTable : public testing::TestWithParam<OpCase> {};

TEST_P(OperationTable, GivesExactPixels) {
    const OpCase& c = GetParam();
    TestSurface source = Grid(c.source, c.sourceMono);
    TestSurface dest = Grid(c.dest, c.destMono);
    SetBkColor(source.surface, c.sourceBackground);
    // Every row, including BLACKNESS, must report success.
    EXPECT_TRUE(BitBlt(dest.surface, 0, 0, 4, 1, source.surface, 0, 0, c.op));
    EXPECT_EQ(ReadGrid(dest.surface), c.expected);
    // The background colour of the destination plays no part.
    TestSurface again = Grid(c.dest, c.destMono);
    // Red is not the key of any row, so a result that depended on the destination's background
    // would differ from the first pass.
    SetBkColor(again.surface, RGB(255, 0, 0));
    // The source keeps the row's key, so the destination's background is the only thing that
    // differs between the two passes.
    SetBkColor(source.surface, c.sourceBackground);
    BitBlt(again.surface, 0, 0, 4, 1, source.surface, 0, 0, c.op);
    EXPECT_EQ(ReadGrid(again.surface), c.expected);
}

// gtest requires the generated names to be unique and made only of letters, digits and
// underscores, which every name in the table is.
INSTANTIATE_TEST_SUITE_P(Raster, OperationTable, testing::ValuesIn(OpCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Clipping ---------------------------------------------------------------

struct ClipCase {
    const char* name;
    // The destination rectangle and the source origin. Both sides have the same size, so nothing
    // is stretched.
    int x, y, width, height, sourceX, sourceY;
    const char* expected;
};

// A 4 x 4 source in which every pixel has its own letter. Reading the result back therefore shows
// exactly which source pixel landed where.
const char* const Letters = "abcd/efhi/jklm/nopq";
// The whole grid is '.', so any pixel that gets written shows up in the result.
const char* const Untouched = "..../..../..../....";

// The copy is clipped to the part that lies inside both surfaces, and the source is shifted by the
// same amount. NegativeDestX: destination columns -1..2 become 0..2, reading source columns 1..3,
// so each row reads "bcd.". NegativeSource: destination column 0 would read source column -1, so
// only columns 1..3 are written, from source columns 0..2. ExtremePositions: x + width would be
// INT_MAX - 1 + INT_MAX, past the range of int, yet nothing may be drawn.
const ClipCase ClipCases[] = {
    {"Whole", 0, 0, 4, 4, 0, 0, Letters},
    {"Inside", 1, 1, 2, 2, 1, 1, "..../.fh./.kl./...."},
    {"NegativeDestX", -1, 0, 4, 4, 0, 0, "bcd./fhi./klm./opq."},
    {"NegativeDestY", 0, -2, 4, 4, 0, 0, "jklm/nopq/..../...."},
    {"PastRightAndBottom", 2, 3, 4, 4, 0, 0, "..../..../..../..ab"},
    {"NegativeSource", 0, 0, 4, 4, -1, -1, "..../.abc/.efh/.jkl"},
    {"SourcePastEdges", 0, 0, 4, 4, 2, 1, "hi../lm../pq../...."},
    {"BothNegative", -1, -1, 3, 3, -1, -1, "ab../ef../..../...."},
    {"WiderThanBoth", -5, -5, 20, 20, -5, -5, Letters},
    {"EntirelyRight", 4, 0, 2, 2, 0, 0, Untouched},
    {"EntirelyBelow", 0, 4, 2, 2, 0, 0, Untouched},
    {"EntirelyLeft", -2, 0, 2, 2, 0, 0, Untouched},
    {"SourceEntirelyOutside", 0, 0, 2, 2, 4, 4, Untouched},
    {"ZeroWidth", 0, 0, 0, 4, 0, 0, Untouched},
    {"NegativeHeight", 0, 0, 4, -1, 0, 0, Untouched},
    {"ExtremePositions", INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, 0, 0, Untouched},
    {"ExtremeNegative", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, Untouched},
};

std::ostream& operator<<(std::ostream& out, const ClipCase& c) {
    return out << c.name;
}

class ClippingTable : public testing::TestWithParam<ClipCase> {};

// Every row must report success, even rows that draw nothing or have a width or height of zero or
// less.
TEST_P(ClippingTable, TouchesOnlyPixelsInsideBoth) {
    const ClipCase& c = GetParam();
    TestSurface source = ColourGrid(Letters);
    TestSurface dest = ColourGrid(Untouched);
    EXPECT_TRUE(BitBlt(dest.surface, c.x, c.y, c.width, c.height, source.surface, c.sourceX, c.sourceY,
                       RasterOp::SRCCOPY));
    EXPECT_EQ(ReadGrid(dest.surface), c.expected);
}

TEST_P(ClippingTable, MonochromeClipsAlike) {
    // The same cases between monochrome bitmaps: a copy of the letters'
    // bottom bit agrees with the colour result.
    const ClipCase& c = GetParam();
    // The same 4 x 4 layout as Letters, one bit per letter. Row by row this is "1010010111000011",
    // the same string as bits below.
    TestSurface source = MonoGrid("1010/0101/1100/0011");
    // All zero, so pixels that are not written read as '0', just as '.' maps to '0' below.
    TestSurface dest = MonoGrid("0000/0000/0000/0000");
    BitBlt(dest.surface, c.x, c.y, c.width, c.height, source.surface, c.sourceX, c.sourceY,
           RasterOp::SRCCOPY);
    // The colour copy with the same arguments serves as the map of where each source pixel should
    // land.
    TestSurface expectedSource = ColourGrid(Letters);
    TestSurface colourDest = ColourGrid(Untouched);
    BitBlt(colourDest.surface, c.x, c.y, c.width, c.height, expectedSource.surface, c.sourceX, c.sourceY,
           RasterOp::SRCCOPY);
    // Map each letter to its bit in the monochrome source; untouched is 0.
    const std::string letters = "abcdefhijklmnopq";
    const std::string bits = "1010010111000011";
    std::string expected;
    for (char shown : ReadGrid(colourDest.surface)) {
        auto at = letters.find(shown);
        // Keeps row separators, turns '.' (not found) into 0 and turns each letter into its bit.
        // For NegativeDestX, "bcd." becomes "0100", which is the source row "1010" shifted left by
        // one.
        expected.push_back(shown == '/' ? '/' : at == std::string::npos ? '0' : bits[at]);
    }
    EXPECT_EQ(ReadGrid(dest.surface), expected);
}

// Both TEST_Ps above run over this one table.
INSTANTIATE_TEST_SUITE_P(Raster, ClippingTable, testing::ValuesIn(ClipCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Blackness, FillsOnlyTheClippedRectangleAndIgnoresTheSource) {
    TestSurface dest = ColourGrid(Letters);
    // The source is absent, yet BLACKNESS succeeds because it never reads a source. The rectangle,
    // rows -1..1 and columns 2..6, clips to rows 0..1 and columns 2..3, giving "ab00/ef00".
    EXPECT_TRUE(BitBlt(dest.surface, 2, -1, 5, 3, Surface{}, 0, 0, RasterOp::BLACKNESS));
    EXPECT_EQ(ReadGrid(dest.surface), "ab00/ef00/jklm/nopq");
}

// --- Copies within one surface ---------------------------------------------

struct OverlapCase {
    const char* name;
    const char* grid;
    int x, y, width, height, sourceX, sourceY;
    RasterOp op;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const OverlapCase& c) {
    return out << c.name;
}

// Each result shows that the original pixels were read. In Right, row "abcd" becomes "aabc",
// whereas copying forwards in place would give "aaaa". In AndRight, the destination columns get
// Y&R = R, C&Y = G and 1&C = C, all taken from the original "RYC1".
const OverlapCase OverlapCases[] = {
    {"Right", Letters, 1, 0, 3, 4, 0, 0, RasterOp::SRCCOPY, "aabc/eefh/jjkl/nnop"},
    {"Left", Letters, 0, 0, 3, 4, 1, 0, RasterOp::SRCCOPY, "bcdd/fhii/klmm/opqq"},
    {"Down", Letters, 0, 1, 4, 3, 0, 0, RasterOp::SRCCOPY, "abcd/abcd/efhi/jklm"},
    {"Up", Letters, 0, 0, 4, 3, 0, 1, RasterOp::SRCCOPY, "efhi/jklm/nopq/nopq"},
    {"DownRight", Letters, 1, 1, 3, 3, 0, 0, RasterOp::SRCCOPY, "abcd/eabc/jefh/njkl"},
    {"UpLeft", Letters, 0, 0, 3, 3, 1, 1, RasterOp::SRCCOPY, "fhid/klmi/opqm/nopq"},
    // Combining operations read each source pixel before it is overwritten.
    {"AndRight", "RYC1", 1, 0, 3, 1, 0, 0, RasterOp::SRCAND, "RRGC"},
    {"PaintLeft", "RGB0", 0, 0, 3, 1, 1, 0, RasterOp::SRCPAINT, "YCB0"},
    {"NotCopyDown", "R/G/B", 0, 1, 1, 2, 0, 0, RasterOp::NOTSRCCOPY, "R/C/M"},
};

class OverlapTable : public testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapTable, ReadsTheSourceBeforeWritingIt) {
    const OverlapCase& c = GetParam();
    TestSurface surface = ColourGrid(c.grid);
    // The same surface is both source and destination, so the overlap is real.
    BitBlt(surface.surface, c.x, c.y, c.width, c.height, surface.surface, c.sourceX, c.sourceY, c.op);
    EXPECT_EQ(ReadGrid(surface.surface), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Raster, OverlapTable, testing::ValuesIn(OverlapCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Moving four bits right by one gives "11100". Reading bits after they were written would spread
// the first bit and give "11111".
TEST(Overlap, MonochromeShiftWithinARow) {
    TestSurface surface = MonoGrid("11001");
    BitBlt(surface.surface, 1, 0, 4, 1, surface.surface, 0, 0, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(surface.surface), "11100");
}

// --- The transparency mask ----------------------------------------------------

// The pair for transparent drawing: the key colour (the strip's pixel at
// (1, 1)) split off into key bits and black holes in one pass, then drawn as
// a keyed sprite and as the renderer's two copies, which both let the scene
// through where the key was.
struct MaskCase {
    // The key colour is the strip's pixel at (1, 1). Every field after this one is an expected
    // grid.
    const char* name;
    const char* strip;
    // The expected monochrome mask: 1 (white) where the strip had the key colour.
    const char* mask;
    // The expected strip after the split: key pixels turned black, all other pixels unchanged.
    const char* holes;
    // The expected result of drawing the strip over a magenta scene of the same shape: magenta
    // shows through where the key was.
    const char* scene;
};

std::ostream& operator<<(std::ostream& out, const MaskCase& c) {
    return out << c.name;
}

// In ColouredKey the pixel at (1, 1) is 'R', so every 'R' becomes a mask bit of 1 and a black
// hole. In WhiteKey the key is '1', white.
const MaskCase MaskCases[] = {
    {"ColouredKey", "YRGB/RRCR/KKRg", "0100/1101/0010", "Y0GB/00C0/KK0g", "YMGB/MMCM/KKMg"},
    {"WhiteKey", "1R1/111/G1B", "101/111/010", "0R0/000/G0B", "MRM/MMM/GMB"},
};

class MaskTable : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTable, GivesWhiteMaskBlackHolesAndTheCopiesPixels) {
    const MaskCase& c = GetParam();
    TestSurface strip = ColourGrid(c.strip);
    const PixelBuffer& pixels = strip.surface.Pixels();
    TestSurface mask(PixelFormat::Mono1, pixels.width, pixels.height);
    // The split writes the mask and clears the key pixels in the strip in a single call, which
    // must succeed.
    ASSERT_TRUE(SplitOffKeyColour(strip.surface, mask.surface, GetPixel(strip.surface, 1, 1)));
    EXPECT_EQ(ReadGrid(mask.surface), c.mask);
    EXPECT_EQ(ReadGrid(strip.surface), c.holes);

    const std::string sceneGrid(c.scene);
    std::string magenta = sceneGrid;
    // Replaces every pixel but the separators with 'M', giving a magenta backdrop the same shape
    // as the scene.
    std::replace_if(
        magenta.begin(), magenta.end(), [](char pixel) { return pixel != '/'; }, 'M');
    TestSurface copies = ColourGrid(magenta);
    // A monochrome source shows 1 as white. AND therefore keeps magenta where the key was and
    // leaves black everywhere else.
    BitBlt(copies.surface, 0, 0, pixels.width, pixels.height, mask.surface, 0, 0, RasterOp::SRCAND);
    // OR adds the strip. Over the black areas the strip's own colour shows. At key pixels the
    // strip is now black, so magenta stays. For ColouredKey, (0, 0) gives 0|Y = Y and (1, 0) gives
    // M|0 = M.
    BitBlt(copies.surface, 0, 0, pixels.width, pixels.height, strip.surface, 0, 0, RasterOp::SRCPAINT);
    EXPECT_EQ(ReadGrid(copies.surface), c.scene);
    // A keyed sprite with a single frame covering the whole strip and the mask. TopRows(height)
    // takes every row of each bitmap.
    const Sprite sprite =
        Sprite::Make(SpriteKind::Keyed, strip.bitmap.TopRows(pixels.height),
                     {Rect{0, 0, pixels.width, pixels.height}}, mask.bitmap.TopRows(pixels.height));
    TestSurface composited = ColourGrid(magenta);
    // The sprite draws straight into the pixel buffer and must match the two copies pixel for
    // pixel.
    ASSERT_TRUE(sprite.CompositeAt(composited.surface.Pixels(), 0, 0, 0));
    EXPECT_EQ(ReadGrid(composited.surface), c.scene);
}

INSTANTIATE_TEST_SUITE_P(Raster, MaskTable, testing::ValuesIn(MaskCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Stretching ---------------------------------------------------------------

struct StretchCase {
    const char* name;
    const char* source;
    bool mono;
    // Set on the destination before the stretch. BLACKONWHITE merges shrunk pixels with AND,
    // WHITEONBLACK with OR, and COLORONCOLOR keeps one pixel of each group.
    StretchMode mode;
    // Besides the existing note: the source is always taken whole.
    int width, height; // destination size, at (0, 0) of a fresh '.' surface of that size
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const StretchCase& c) {
    return out << c.name;
}

// Shrinking "YRC1" to two pixels merges the pairs (Y, R) and (C, 1). With AND this gives R and C,
// with OR it gives Y and 1, and deleting keeps R and 1. Enlarging repeats pixels, so three pixels
// into five gives "RRGBB", with only the middle pixel kept single.
const StretchCase StretchCases[] = {
    {"AndMergesColumns", "YRC1", false, StretchMode::BLACKONWHITE, 2, 1, "RC"},
    {"OrMergesColumns", "YRC1", false, StretchMode::WHITEONBLACK, 2, 1, "Y1"},
    {"DeleteKeepsCentres", "YRC1", false, StretchMode::COLORONCOLOR, 2, 1, "R1"},
    {"OrKeepsIsolatedWhite", "0001/0000/0100/0000", false, StretchMode::WHITEONBLACK, 2, 2, "01/10"},
    {"AndLosesIsolatedWhite", "0001/0000/0100/0000", false, StretchMode::BLACKONWHITE, 2, 2, "00/00"},
    {"AndKeepsIsolatedBlack", "1111/1110/1111/1111", false, StretchMode::BLACKONWHITE, 2, 2, "10/11"},
    {"OrLosesIsolatedBlack", "1111/1110/1111/1111", false, StretchMode::WHITEONBLACK, 2, 2, "11/11"},
    {"ThreeToTwoOr", "R0G/000/00B", false, StretchMode::WHITEONBLACK, 2, 2, "RG/0B"},
    {"OneToOneIsACopy", "RG/B1", false, StretchMode::WHITEONBLACK, 2, 2, "RG/B1"},
    {"EnlargeDoubles", "RG/B1", false, StretchMode::BLACKONWHITE, 4, 4, "RRGG/RRGG/BB11/BB11"},
    {"EnlargeThreeToFive", "RGB", false, StretchMode::WHITEONBLACK, 5, 1, "RRGBB"},
    {"ShrinkOneAxisEnlargeOther", "RY/CB", false, StretchMode::WHITEONBLACK, 1, 4, "Y/Y/C/C"},
    {"MonoOrMerges", "0001/0000/0100/0000", true, StretchMode::WHITEONBLACK, 2, 2, "01/10"},
};

class StretchTable : public testing::TestWithParam<StretchCase> {};

TEST_P(StretchTable, MergesAsTheModeSays) {
    const StretchCase& c = GetParam();
    TestSurface source = Grid(c.source, c.mono);
    const PixelBuffer& pixels = source.surface.Pixels();
    // The destination starts all '.', so in the enlarge rows every pixel must be written.
    TestSurface dest = ColourGrid(BlankGrid(c.width, c.height));
    SetStretchBltMode(dest.surface, c.mode);
    // The source extent is its full size, so each row's result depends only on the mode and the
    // two sizes.
    EXPECT_TRUE(StretchBlt(dest.surface, 0, 0, c.width, c.height, source.surface, 0, 0, pixels.width,
                           pixels.height, RasterOp::SRCCOPY));
    EXPECT_EQ(ReadGrid(dest.surface), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Raster, StretchTable, testing::ValuesIn(StretchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Stretch, DefaultModeIsBlackOnWhite) {
    TestSurface surface = ColourGrid("..");
    // Each call returns the previous mode. The first call therefore returns the default,
    // BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(surface.surface, StretchMode::WHITEONBLACK), StretchMode::BLACKONWHITE);
    // A value outside the known modes returns 0 and is not stored, as the next line shows.
    EXPECT_EQ(SetStretchBltMode(surface.surface, StretchMode{7}), StretchMode{0});
    EXPECT_EQ(surface.surface.StretchBltMode(), StretchMode::WHITEONBLACK);
}

TEST(Stretch, ShrinkOntoItselfReadsTheOriginal) {
    // As the preview's sprite preparation halves the picture in place.
    TestSurface surface = ColourGrid(Letters);
    SetStretchBltMode(surface.surface, StretchMode::COLORONCOLOR);
    // The top-left 2 x 2 takes source pixels (1, 1), (3, 1), (1, 3) and (3, 3), which are f, i, o
    // and q. The rest of the grid is left as it was.
    StretchBlt(surface.surface, 0, 0, 2, 2, surface.surface, 0, 0, 4, 4, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(surface.surface), "ficd/oqhi/jklm/nopq");
}

TEST(Stretch, EnlargeOntoItselfReadsTheOriginal) {
    TestSurface surface = ColourGrid(Letters);
    // Reading pixels already written would make destination column 2 copy the new 'a' at column 1.
    // The result "aabb" shows that the original 'b' was read.
    StretchBlt(surface.surface, 0, 0, 4, 4, surface.surface, 0, 0, 2, 2, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(surface.surface), "aabb/aabb/eeff/eeff");
}

TEST(Stretch, LevelsStackBelowTheTopLevel) {
    // The image strip: the 4 x 2 top level shrunk with OR into the rows below.
    TestSurface strip = ColourGrid("R000/000B/..../..../....");
    SetStretchBltMode(strip.surface, StretchMode::WHITEONBLACK);
    // The top level shrunk to 2 x 1 with OR: the left 2 x 2 block merges R with black into R, and
    // the right block gives B.
    StretchBlt(strip.surface, 0, 2, 2, 1, strip.surface, 0, 0, 4, 2, RasterOp::SRCCOPY);
    // Shrunk to 1 x 1 from the same top level, not from the level just written: R|B is magenta.
    StretchBlt(strip.surface, 0, 3, 1, 1, strip.surface, 0, 0, 4, 2, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(strip.surface), "R000/000B/RB../M.../....");
}

TEST(Stretch, DestinationPartlyOutsideIsClipped) {
    // The preview panel centres a wide picture at a negative position.
    TestSurface source = ColourGrid("RGBY");
    TestSurface dest = ColourGrid("....");
    // Each source pixel is two pixels wide, so the row runs RRGGBBYY from x = -2. Clipping to
    // columns 0..3 leaves "GGBB".
    StretchBlt(dest.surface, -2, 0, 8, 1, source.surface, 0, 0, 4, 1, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(dest.surface), "GGBB");
}

TEST(Stretch, SourceOutsideLeavesDestinationAlone) {
    TestSurface source = ColourGrid("RG");
    TestSurface dest = ColourGrid("....");
    // Source columns 1 and 2 each cover two destination pixels. Column 2 lies past the source, so
    // its two pixels keep their '.'.
    StretchBlt(dest.surface, 0, 0, 4, 1, source.surface, 1, 0, 2, 1, RasterOp::SRCCOPY);
    EXPECT_EQ(ReadGrid(dest.surface), "GG..");
}

TEST(Stretch, OperationsCombineAfterMerging) {
    TestSurface source = ColourGrid("RRGG");
    TestSurface dest = ColourGrid("BM");
    // The default mode, AND, merges "RR" into R and "GG" into G, and the result is ORed into "BM":
    // B|R = M and M|G = white.
    StretchBlt(dest.surface, 0, 0, 2, 1, source.surface, 0, 0, 4, 1, RasterOp::SRCPAINT);
    EXPECT_EQ(ReadGrid(dest.surface), "M1");
    // BLACKNESS ignores the merged source and blackens the whole destination rectangle.
    StretchBlt(dest.surface, 0, 0, 2, 1, source.surface, 0, 0, 4, 1, RasterOp::BLACKNESS);
    EXPECT_EQ(ReadGrid(dest.surface), "00");
}

TEST(Stretch, NonPositiveExtentsDrawNothing) {
    TestSurface source = ColourGrid("RG");
    TestSurface dest = ColourGrid("..");
    // A destination width of zero, then a source width of zero. The return values go unchecked,
    // but nothing may be drawn.
    StretchBlt(dest.surface, 0, 0, 0, 1, source.surface, 0, 0, 2, 1, RasterOp::SRCCOPY);
    StretchBlt(dest.surface, 0, 0, 2, 1, source.surface, 0, 0, 0, 1, RasterOp::SRCCOPY);
    // A negative destination width reports failure.
    EXPECT_FALSE(StretchBlt(dest.surface, 2, 0, -2, 1, source.surface, 0, 0, 2, 1, RasterOp::SRCCOPY));
    EXPECT_EQ(ReadGrid(dest.surface), "..");
}

// --- Ellipses -----------------------------------------------------------------

struct EllipseCase {
    const char* name;
    // The right and bottom edges are exclusive: (0, 0, 1, 1) covers a single pixel.
    int left, top, right, bottom;
    const char* expected; // '0' outline, '1' fill, '.' untouched
};

std::ostream& operator<<(std::ostream& out, const EllipseCase& c) {
    return out << c.name;
}

// Each expected string is the first four rows of the 6 x 6 canvas, separators included. Reversed
// or mixed corners draw the same as ordered ones. A box of zero width draws nothing. Boxes partly
// off the surface draw only their visible part.
const EllipseCase EllipseCases[] = {
    {"OnePixel", 0, 0, 1, 1, "0...../....../....../....../"},
    {"TwoByTwo", 0, 0, 2, 2, "00..../00..../....../....../"},
    {"ThreeByThreeDiamond", 0, 0, 3, 3, ".0..../010.../.0..../....../"},
    {"FourByFour", 0, 0, 4, 4, ".00.../0110../0110../.00.../"},
    {"FiveByFive", 0, 0, 5, 5, ".000../01110./01110./01110./"},
    {"CornersReversed", 5, 5, 0, 0, ".000../01110./01110./01110./"},
    {"MixedCorners", 0, 5, 5, 0, ".000../01110./01110./01110./"},
    {"WideSixByThree", 0, 0, 6, 3, ".0000./011110/.0000./....../"},
    {"Offset", 2, 1, 5, 4, "....../...0../..010./...0../"},
    {"PartlyAboveAndLeft", -1, -1, 1, 1, "0...../....../....../....../"},
    {"PartlyRightAndBelow", 4, 2, 8, 6, "....../....../.....0/....01/"},
    {"EmptyWidth", 2, 0, 2, 4, "....../....../....../....../"},
    {"SingleColumn", 1, 0, 2, 3, ".0..../.0..../.0..../....../"},
};

class EllipseTable : public testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseTable, DrawsOutlineAndFill) {
    const EllipseCase& c = GetParam();
    // Six rows, though only four are compared, so boxes reaching row 5 stay on the surface.
    TestSurface surface = ColourGrid("....../....../....../....../....../......");
    // Must succeed for every row, including the empty and partly clipped boxes.
    EXPECT_TRUE(Ellipse(surface.surface, c.left, c.top, c.right, c.bottom));
    // Only the first four rows are listed; the rest follow by symmetry,
    // which the next test checks.
    std::string grid = ReadGrid(surface.surface).substr(0, 28);
    EXPECT_EQ(grid, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Raster, EllipseTable, testing::ValuesIn(EllipseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EllipseShape, IsSymmetricTouchesEverySideAndStaysInsideItsBox) {
    // The colour '.' must read back as, so untouched pixels can be told apart from the black
    // outline and the white fill.
    constexpr ColorRef Blank = RGB(0x11, 0x22, 0x33);
    // Every box from 1 x 1 to 12 x 12, placed at (2, 2) on a 16 x 16 canvas so that at least two
    // blank pixels surround it.
    for (int width = 1; width <= 12; ++width) {
        for (int height = 1; height <= 12; ++height) {
            TestSurface canvas = ColourGrid(BlankGrid(16, 16));
            Ellipse(canvas.surface, 2, 2, 2 + width, 2 + height);
            bool touches[4] = {};
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    ColorRef pixel = GetPixel(canvas.surface, x, y);
                    bool inside = x >= 2 && x < 2 + width && y >= 2 && y < 2 + height;
                    if (!inside) {
                        EXPECT_EQ(pixel, Blank) << width << "x" << height << " at " << x << "," << y;
                        continue;
                    }
                    // Mirror image across the box's vertical centre line. For width 3, column 2
                    // pairs with column 4 and column 3 with itself.
                    EXPECT_EQ(pixel, GetPixel(canvas.surface, 2 + (2 + width - 1 - x), y))
                        << width << "x" << height;
                    // The same check across the horizontal centre line.
                    EXPECT_EQ(pixel, GetPixel(canvas.surface, x, 2 + (2 + height - 1 - y)))
                        << width << "x" << height;
                    // Black is the outline. The four flags record whether it reaches the box's
                    // left, right, top and bottom edges; the right edge is column 1 + width, the
                    // last column inside the box.
                    if (pixel == RGB(0, 0, 0)) {
                        touches[0] |= x == 2;
                        touches[1] |= x == 1 + width;
                        touches[2] |= y == 2;
                        touches[3] |= y == 1 + height;
                    }
                    // Fill never borders the outside: it is enclosed by outline.
                    if (pixel == RGB(255, 255, 255)) {
                        // Every neighbour of a fill pixel must be outline or fill, never blank.
                        for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                            EXPECT_NE(GetPixel(canvas.surface, nx, ny), Blank)
                                << width << "x" << height << " at " << x << "," << y;
                        }
                    }
                }
            }
            // The outline must touch all four sides, so the shape spans the whole box.
            EXPECT_TRUE(touches[0] && touches[1] && touches[2] && touches[3]) << width << "x" << height;
        }
    }
}

TEST(EllipseShape, HugeBoxesAreRefusedQuickly) {
    TestSurface canvas = ColourGrid("..");
    // A box spanning the whole int range is refused with false, and nothing is drawn.
    EXPECT_FALSE(Ellipse(canvas.surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(ReadGrid(canvas.surface), "..");
}

TEST(EllipseShape, MonochromeOutlineIsZeroAndFillIsOne) {
    TestSurface surface = MonoGrid("000/000/000");
    Ellipse(surface.surface, 0, 0, 3, 3);
    // On a monochrome surface the outline is 0 and the fill is 1. The 3 x 3 diamond's outline
    // falls on pixels already 0, so only the centre changes.
    EXPECT_EQ(ReadGrid(surface.surface), "000/010/000");
}

// --- Single pixels ---------------------------------------------------------

TEST(Pixels, ColoursKeepRedInTheLowByteAtTheInterfaceOnly) {
    TestSurface surface(PixelFormat::Xrgb32, 2, 1);
    EXPECT_TRUE(SetPixelV(surface.surface, 0, 0, RGB(255, 0, 0)));
    // RGB puts red in the low byte, so red reads back as 0x000000FF.
    EXPECT_EQ(GetPixel(surface.surface, 0, 0), 0x000000FFu);
    // In memory the pixel is 0x00RRGGBB, as X11 and QImage::Format_RGB32 lay it out.
    EXPECT_EQ(surface.surface.Pixels().ColourRow(0)[0] & XrgbMask, 0x00FF0000u);
    // The unused top byte is never read.
    surface.surface.Pixels().ColourRow(0)[1] = 0xFF0000FFu;
    EXPECT_EQ(GetPixel(surface.surface, 1, 0), RGB(0, 0, 255));
}

TEST(Pixels, OutsideTheBitmapIsInvalidAndIgnored) {
    TestSurface surface = ColourGrid("RG/B1");
    // One step past each edge, plus a point at the far ends of int.
    const int outside[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MIN, INT_MAX}};
    for (const auto& point : outside) {
        EXPECT_EQ(GetPixel(surface.surface, point[0], point[1]), CLR_INVALID);
        // A refused write must not touch any pixel, which the final grid confirms.
        EXPECT_FALSE(SetPixelV(surface.surface, point[0], point[1], RGB(0, 0, 0)));
    }
    EXPECT_EQ(ReadGrid(surface.surface), "RG/B1");
}

TEST(Pixels, MonochromeTakesTheNearerOfBlackAndWhite) {
    TestSurface surface = MonoGrid("0000");
    SetPixelV(surface.surface, 0, 0, RGB(255, 255, 255));
    // Light grey reads back as 1, like white.
    SetPixelV(surface.surface, 1, 0, RGB(200, 200, 200));
    SetPixelV(surface.surface, 2, 0, RGB(60, 60, 60));
    // Pure red reads back as 0, on the black side.
    SetPixelV(surface.surface, 3, 0, RGB(255, 0, 0));
    EXPECT_EQ(ReadGrid(surface.surface), "1100");
}

// --- Absent surfaces and the life of handles --------------------------------

TEST(Absent, EveryOperationIgnoresAnAbsentSurface) {
    // A default-constructed surface is absent and has no bitmap.
    Surface absent;
    TestSurface dest = ColourGrid("RG");
    EXPECT_FALSE(BitBlt(absent, 0, 0, 2, 1, dest.surface, 0, 0, RasterOp::SRCCOPY));
    // The mask strip of a message show: nothing happens to the back buffer.
    EXPECT_FALSE(BitBlt(dest.surface, 0, 0, 2, 1, absent, 0, 0, RasterOp::SRCAND));
    EXPECT_FALSE(StretchBlt(dest.surface, 0, 0, 2, 1, absent, 0, 0, 1, 1, RasterOp::SRCCOPY));
    EXPECT_FALSE(StretchBlt(absent, 0, 0, 2, 1, dest.surface, 0, 0, 1, 1, RasterOp::SRCCOPY));
    EXPECT_EQ(ReadGrid(dest.surface), "RG");
    EXPECT_EQ(GetPixel(absent, 0, 0), CLR_INVALID);
    // Every call below must refuse the absent handle, reporting failure through its own value:
    // false, CLR_INVALID, mode 0 or an absent bitmap.
    EXPECT_FALSE(SetPixelV(absent, 0, 0, 0));
    EXPECT_FALSE(Ellipse(absent, 0, 0, 4, 4));
    EXPECT_EQ(SetBkColor(absent, 0), CLR_INVALID);
    EXPECT_EQ(SetStretchBltMode(absent, StretchMode::WHITEONBLACK), StretchMode{0});
    EXPECT_FALSE(DeleteDC(absent));
    EXPECT_TRUE(CreateCompatibleBitmap(absent, 4, 4).IsAbsent());
    // A 2 x 2 bitmap with one plane of one bit, so selecting it is refused only because the
    // surface is absent.
    Bitmap bitmap = CreateBitmap(2, 2, 1, 1);
    EXPECT_TRUE(SelectObject(absent, bitmap).IsAbsent());
    Bitmap none;
    EXPECT_FALSE(DeleteObject(none));
    // Selecting an absent bitmap returns an absent handle and leaves the surface's current bitmap
    // in place.
    EXPECT_TRUE(SelectObject(dest.surface, none).IsAbsent());
    EXPECT_EQ(ReadGrid(dest.surface), "RG") << "selecting an absent bitmap changes nothing";
    // An operation code outside the supported set is refused even when both surfaces are valid.
    EXPECT_FALSE(BitBlt(dest.surface, 0, 0, 2, 1, dest.surface, 0, 0, static_cast<RasterOp>(0x00AA0029)));
}

TEST(Handles, FreshSurfaceHoldsAOnePixelMonochromeBitmap) {
    // Made from an absent surface, yet the new surface is usable and holds a one-pixel monochrome
    // bitmap.
    Surface surface = CreateCompatibleDC(Surface{});
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface.BkColor(), RGB(255, 255, 255));
    // Although the surface holds a monochrome bitmap, the compatible bitmap is colour, as the
    // format check after selecting it shows.
    Bitmap bitmap = CreateCompatibleBitmap(surface, 3, 2);
    Bitmap previous = SelectObject(surface, bitmap);
    EXPECT_EQ(previous.Format(), PixelFormat::Mono1);
    EXPECT_EQ(previous.Width(), 1);
    EXPECT_EQ(previous.Height(), 1);
    EXPECT_EQ(surface.Pixels().format, PixelFormat::Xrgb32);
    EXPECT_EQ(GetPixel(surface, 2, 1), RGB(0, 0, 0)) << "new colour bitmaps are black";
    // Selecting the bitmap taken out earlier returns the one that was in, with the same pixel
    // memory.
    Bitmap back = SelectObject(surface, previous);
    EXPECT_EQ(back.Pixels().data, bitmap.Pixels().data) << "the bitmap selected before comes back";
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(surface));
    // DeleteDC leaves the handle absent.
    EXPECT_TRUE(surface.IsAbsent());
}

TEST(Handles, PixelsLiveWhileSelectedAndWrappedMemoryIsReleasedOnce) {
    // Four by two pixels. The pitch of 16 bytes passed below is exactly one row of four 32-bit
    // pixels.
    std::vector<Xrgb> memory(4 * 2, 0x00123456u);
    int released = 0;
    Surface surface = CreateCompatibleDC(Surface{});
    {
        Bitmap wrapped = Bitmap::Wrap(PixelFormat::Xrgb32, 4, 2, 16, memory.data(), [&] { ++released; });
        ASSERT_TRUE(wrapped);
        Bitmap previous = SelectObject(surface, wrapped);
        // Deleting the bitmap while it is selected must not release its memory yet.
        DeleteObject(wrapped);
        EXPECT_EQ(released, 0);
        SetPixelV(surface, 3, 1, RGB(255, 0, 0));
        // Pixel (3, 1) is index 1 * 4 + 3 = 7 in the row-major memory.
        EXPECT_EQ(memory[7] & XrgbMask, 0x00FF0000u) << "drawing reaches the wrapped memory";
        SelectObject(surface, previous);
    }
    // Once the bitmap is deselected and its handle is gone, the memory is released exactly once.
    EXPECT_EQ(released, 1);
    DeleteDC(surface);
    // Deleting the surface afterwards must not release it a second time.
    EXPECT_EQ(released, 1);
}

TEST(Handles, TopRowsShareThePixelsAndKeepThemAlive) {
    Surface whole = CreateCompatibleDC(Surface{});
    Surface top = CreateCompatibleDC(Surface{});
    // Three by four pixels, one plane, 32 bits: a colour bitmap.
    Bitmap bitmap = CreateBitmap(3, 4, 1, 32);
    // The first two rows, sharing the same pixel memory rather than copying it.
    Bitmap rows = bitmap.TopRows(2);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows.Width(), 3);
    EXPECT_EQ(rows.Height(), 2);
    Bitmap previousWhole = SelectObject(whole, bitmap);
    Bitmap previousTop = SelectObject(top, rows);
    SetPixelV(whole, 2, 1, RGB(0, 255, 0));
    SetPixelV(whole, 2, 3, RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(top, 2, 1), RGB(0, 255, 0)) << "the same pixels";
    // Row 3 is past the two rows, so the read is refused.
    EXPECT_EQ(GetPixel(top, 2, 3), CLR_INVALID) << "rows below are not part of it";
    SelectObject(whole, previousWhole);
    DeleteObject(bitmap);
    // The whole bitmap has been deselected and deleted, and its surface destroyed. Only the
    // selected rows still hold the pixels.
    DeleteDC(whole);
    EXPECT_EQ(GetPixel(top, 2, 1), RGB(0, 255, 0)) << "alive while the rows are selected";
    // Zero rows, and more rows than there are, both give an absent handle. Exactly the height
    // gives a valid one.
    EXPECT_TRUE(rows.TopRows(0).IsAbsent());
    EXPECT_TRUE(rows.TopRows(3).IsAbsent());
    EXPECT_TRUE(Bitmap{}.TopRows(1).IsAbsent());
    EXPECT_TRUE(rows.TopRows(2));
}

// A part of a bitmap is a window onto its pixels: drawing through it lands
// at the part's place and never outside it.
TEST(Handles, APartDrawsOnlyInsideItsRectangle) {
    Bitmap bitmap = CreateBitmap(6, 5, 1, 32);
    // The rectangle is x, y, width, height: columns 2..4 and rows 1..2, as the check below
    // assumes.
    Bitmap part = bitmap.Part(Rect{2, 1, 3, 2});
    ASSERT_TRUE(part);
    Surface whole = CreateCompatibleDC(Surface{});
    Surface inside = CreateCompatibleDC(Surface{});
    Bitmap previousWhole = SelectObject(whole, bitmap);
    Bitmap previousInside = SelectObject(inside, part);
    // Filling the part white: every pixel of the bitmap is white exactly
    // where it lies in the part's rectangle.
    BitBlt(inside, -5, -5, 50, 50, inside, -5, -5, RasterOp::NOTSRCCOPY);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
            // Pixels outside the part's rectangle must still be black.
            EXPECT_EQ(GetPixel(whole, x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
    // The previous bitmaps go back before the handles go out of scope.
    SelectObject(whole, previousWhole);
    SelectObject(inside, previousInside);
}

struct PartCase {
    const char* name;
    // Bits per pixel for CreateBitmap: 32 for colour, 1 for monochrome.
    unsigned bits;
    Rect part;
    // Whether Part must return a usable bitmap. When it does, its size must equal the rectangle's
    // and its format the bitmap's.
    bool made;
};

class BitmapPartTest : public testing::TestWithParam<PartCase> {};

TEST_P(BitmapPartTest, IsMadeOnlyInsideTheBitmap) {
    const PartCase& row = GetParam();
    const Bitmap bitmap = CreateBitmap(16, 4, 1, row.bits);
    const Bitmap part = bitmap.Part(row.part);
    EXPECT_EQ(static_cast<bool>(part), row.made);
    if (row.made) {
        EXPECT_EQ(part.Width(), row.part.width);
        EXPECT_EQ(part.Height(), row.part.height);
        EXPECT_EQ(part.Format(), bitmap.Format());
    }
}

// Parts must lie wholly inside the 16 x 4 bitmap and have a size greater than zero: 12 + 5 = 17
// goes past the right edge. A monochrome part may start at column 8, a byte boundary, but not at
// column 3, although a colour part may.
INSTANTIATE_TEST_SUITE_P(Table, BitmapPartTest,
                         testing::Values(PartCase{"Whole", 32, {0, 0, 16, 4}, true},
                                         PartCase{"Inner", 32, {3, 1, 5, 2}, true},
                                         PartCase{"PastTheRight", 32, {12, 0, 5, 1}, false},
                                         PartCase{"AboveTheTop", 32, {0, -1, 2, 2}, false},
                                         PartCase{"Empty", 32, {1, 1, 0, 2}, false},
                                         PartCase{"MonoFromAByte", 1, {8, 1, 8, 3}, true},
                                         PartCase{"MonoInsideAByte", 1, {3, 1, 8, 3}, false}),
                         RowName{});

TEST(Handles, UnusableBitmapsAreAbsentNotCrashes) {
    Surface surface = CreateCompatibleDC(Surface{});
    // A width of zero or less gives an absent bitmap, not a failure later on.
    EXPECT_TRUE(CreateCompatibleBitmap(surface, 0, 5).IsAbsent());
    EXPECT_TRUE(CreateCompatibleBitmap(surface, -3, 5).IsAbsent());
    // One past the largest allowed side is refused.
    EXPECT_TRUE(CreateCompatibleBitmap(surface, MaxBitmapSide + 1, 1).IsAbsent());
    EXPECT_TRUE(CreateCompatibleBitmap(surface, 40000, 40000).IsAbsent());
    // CreateBitmap refuses 8 bits per pixel and refuses two planes.
    EXPECT_TRUE(CreateBitmap(4, 4, 1, 8).IsAbsent());
    EXPECT_TRUE(CreateBitmap(4, 4, 2, 1).IsAbsent());
    int released = 0;
    std::vector<Xrgb> memory(4);
    // A pitch of 8 bytes is shorter than the 16 bytes a row of four 32-bit pixels needs.
    EXPECT_TRUE(Bitmap::Wrap(PixelFormat::Xrgb32, 4, 1, 8, memory.data(), [&] { ++released; }).IsAbsent())
        << "pitch shorter than a row";
    // The release callback runs once even though Wrap refused the memory.
    EXPECT_EQ(released, 1);
}

} // namespace
} // namespace nimbolo
