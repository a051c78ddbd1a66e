// Picture boxes: clearing and resizing rules, font sizes, text measured as it
// is printed, and picture files of every accepted kind, made by the tests
// themselves, with broken and hostile files refused without a trace.
#include "platform/picture/PictureBox.h"
#include "common/RuntimeError.h"
#include "platform/raster/QtBridge.h"

#include "PictureBoxFailure.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

// ColorRef keeps red in the low byte, so Red and Blue differ only in which byte holds 255.
constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef White = RGB(255, 255, 255);
constexpr ColorRef Red = RGB(255, 0, 0);
constexpr ColorRef Green = RGB(0, 255, 0);
constexpr ColorRef Blue = RGB(0, 0, 255);

// Row by row from the top left, Width x Height entries; empty when either side is 0.
std::vector<ColorRef> AllPixels(const PictureBox& box) {
    std::vector<ColorRef> pixels;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            pixels.push_back(GetPixel(box.hDC(), x, y));
        }
    }
    return pixels;
}

// Sets each pixel through the raster layer rather than through the box, so BackColor stays as it
// was.
void Paint(PictureBox& box, ColorRef colour) {
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            SetPixelV(box.hDC(), x, y, colour);
        }
    }
}

// --- Clearing and resizing ----------------------------------------------------

TEST(PictureBoxSurface, SettingBackColorClearsEverything) {
    PictureBox box(5, 4);
    Paint(box, Green);
    // Setting BackColor repaints every pixel, wiping the Green drawing: all 5 x 4 = 20 pixels come
    // back Blue.
    box.SetBackColor(Blue);
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(20, Blue));
    EXPECT_EQ(box.BackColor(), Blue);
}

TEST(PictureBoxSurface, ResizingKeepsTheDrawingAndFillsTheRestWithBackColor) {
    PictureBox box(4, 3);
    box.SetBackColor(Red);
    Paint(box, Green);
    // Keeps the surface's address to show that SetSize replaces the bitmap behind the surface, not
    // the surface callers hold.
    Surface* surface = &box.hDC();
    // Growing keeps the old 4 x 3 drawing at the top left and fills the new columns and rows with
    // BackColor.
    box.SetSize(6, 5);
    EXPECT_EQ(&box.hDC(), surface) << "the surface handed out stays valid";
    EXPECT_EQ(box.hDC().Pixels().width, 6);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(GetPixel(box.hDC(), x, y), x < 4 && y < 3 ? Green : Red) << x << "," << y;
        }
    }
    // A part cut off and added again comes back in BackColor.
    box.SetWidth(2);
    // Shrinking to 2 x 1 keeps only (0, 0) and (1, 0), so after regrowing to 4 x 3 Green shows
    // there and Red at (2, 0) and (0, 1), which were cut.
    box.SetHeight(1);
    box.SetSize(4, 3);
    EXPECT_EQ(GetPixel(box.hDC(), 1, 0), Green);
    EXPECT_EQ(GetPixel(box.hDC(), 2, 0), Red);
    EXPECT_EQ(GetPixel(box.hDC(), 0, 1), Red);
}

TEST(PictureBoxSurface, ZeroSizeHasNoPixelsAndGrowsAgain) {
    PictureBox box(3, 3);
    box.SetBackColor(Blue);
    // With no width there is no pixel to read, and GetPixel reports CLR_INVALID even at (0, 0).
    box.SetSize(0, 3);
    EXPECT_EQ(box.Width(), 0);
    EXPECT_EQ(GetPixel(box.hDC(), 0, 0), CLR_INVALID);
    box.SetWidth(2);
    // Regrowing fills all 2 x 3 = 6 pixels with BackColor; nothing of the old 3 x 3 drawing
    // returns.
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(6, Blue));
}

TEST(PictureBoxSurface, ImpossibleSizesFailAndChangeNothing) {
    PictureBox box(3, 2);
    Paint(box, Green);
    // Negative sizes are an invalid call and sizes too large for an image are an image failure;
    // per the checks below, no failed call touches the size or the pixels.
    EXPECT_EQ(FailureOf([&] { box.SetWidth(-1); }), ErrorNumber::InvalidProcedureCall);
    EXPECT_EQ(FailureOf([&] { box.SetHeight(INT_MIN); }), ErrorNumber::InvalidProcedureCall);
    EXPECT_EQ(FailureOf([&] { box.SetWidth(100000); }), ErrorNumber::PersistentImageFailed);
    EXPECT_EQ(FailureOf([&] { box.SetSize(40000, 40000); }), ErrorNumber::PersistentImageFailed);
    EXPECT_EQ(box.Width(), 3);
    EXPECT_EQ(box.Height(), 2);
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(6, Green));
}

TEST(PictureBoxSurface, ClsClearsAndReturnsToTheTopLeft) {
    PictureBox box(3, 3);
    box.SetBackColor(Red);
    Paint(box, Green);
    // CurrentY may lie outside the box; Cls resets both coordinates anyway.
    box.SetCurrentX(2);
    box.SetCurrentY(5);
    box.Cls();
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(9, Red));
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_EQ(box.CurrentY(), 0);
}

TEST(PictureBoxSurface, TakeImageHandsThePixelsOverAndClearsTheBox) {
    PictureBox box(3, 2);
    box.SetBackColor(Blue);
    Paint(box, Green);
    SetPixelV(box.hDC(), 2, 1, Red);
    const Surface* surface = &box.hDC();
    // The box keeps its surface but gets a fresh bitmap of the same size in BackColor, while the
    // old bitmap with its drawing goes to the caller.
    Bitmap taken = box.TakeImage();
    ASSERT_TRUE(taken);
    EXPECT_EQ(&box.hDC(), surface) << "the same surface, a new bitmap";
    EXPECT_EQ(box.Width(), 3);
    EXPECT_EQ(box.Height(), 2);
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(6, Blue)) << "cleared to BackColor";
    Paint(box, White);
    // The taken bitmap is read through a separate surface; SelectObject returns that surface's
    // previous bitmap, which is put back at the end.
    Surface reader = CreateCompatibleDC(Surface{});
    Bitmap previous = SelectObject(reader, taken);
    EXPECT_EQ(GetPixel(reader, 0, 0), Green);
    EXPECT_EQ(GetPixel(reader, 2, 1), Red) << "the drawing, untouched by the box's later drawing";
    SelectObject(reader, previous);
}

TEST(PictureBoxSurface, StretchOntoItselfThroughTheSurface) {
    // The preview halves the picture within the work surface.
    PictureBox box(4, 2);
    box.SetBackColor(Black);
    SetPixelV(box.hDC(), 3, 1, White);
    // In this mode pixels merged by shrinking are combined so that white among black survives: the
    // lone white (3, 1) ends up at (1, 0), while (0, 0) comes only from black pixels.
    SetStretchBltMode(box.hDC(), StretchMode::WHITEONBLACK);
    // Source and destination are the same surface, so the halved copy overwrites the top-left 2 x
    // 1 of the very pixels it reads.
    StretchBlt(box.hDC(), 0, 0, 2, 1, box.hDC(), 0, 0, 4, 2, RasterOp::SRCCOPY);
    EXPECT_EQ(GetPixel(box.hDC(), 1, 0), White);
    EXPECT_EQ(GetPixel(box.hDC(), 0, 0), Black);
}

// --- Font sizes ---------------------------------------------------------------

struct SizeCase {
    const char* name;
    double requested;
    std::optional<double> reported; // nothing: the setting fails with error 5
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << c.name;
}

// Sizes become whole pixels at 96 dpi: 4/3 pixel per point.
const SizeCase SizeCases[] = {
    {"Twelve", 12, 12},
    {"ThirteenRoundsDown", 13, 12.75},
    {"EightRoundsUp", 8, 8.25},
    {"HalfPixelRoundsUp", 9.375, 9.75},
    {"Tiny", 0.1, 0.75},
    {"Largest", 2160, 2160},
    {"Zero", 0, std::nullopt},
    {"Negative", -3, std::nullopt},
    {"TooLarge", 2161, std::nullopt},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
};

class FontSizeTable : public testing::TestWithParam<SizeCase> {};

TEST_P(FontSizeTable, RoundsToWholePixels) {
    const SizeCase& c = GetParam();
    PictureBox box(10, 10);
    // Starts from a known size, which itself rounds: 20 points are 26.67 pixels, 27, reported back
    // as 20.25, hence reading it back instead of assuming 20.
    box.SetFontSize(20);
    const double before = box.FontSize();
    std::optional<int> failure = FailureOf([&] { box.SetFontSize(c.requested); });
    if (c.reported) {
        EXPECT_EQ(failure, std::nullopt);
        // The reported size is the whole pixel count times 3/4: 13 points are 17.33 pixels, 17, so
        // 12.75; 9.375 points are exactly 12.5 pixels, rounded up to 13, so 9.75; 0.1 point still
        // gets one pixel, 0.75.
        EXPECT_DOUBLE_EQ(box.FontSize(), *c.reported);
    } else {
        EXPECT_EQ(failure, ErrorNumber::InvalidProcedureCall);
        EXPECT_DOUBLE_EQ(box.FontSize(), before) << "a failed setting keeps the old size";
    }
}

INSTANTIATE_TEST_SUITE_P(PictureBox, FontSizeTable, testing::ValuesIn(SizeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FontSize, ShrinkingStepByStepEndsInAFailureNotALoop) {
    // The preview panel shrinks the message by one point per step.
    PictureBox box(10, 10);
    box.SetFontSize(24);
    double previous = box.FontSize();
    int steps = 0;
    // Each step takes one point, 4/3 pixel, from a whole pixel count p, leaving p - 1.33, which
    // rounds to p - 1: from 32 pixels at 24 points down to 1 pixel takes 31 steps, then 0.75 - 1
    // is negative and fails; the cap of 100 ends the loop should no step ever fail.
    while (!FailureOf([&] { box.SetFontSize(box.FontSize() - 1); }) && steps < 100) {
        EXPECT_LT(box.FontSize(), previous);
        previous = box.FontSize();
        ++steps;
    }
    EXPECT_LT(steps, 40);
    EXPECT_DOUBLE_EQ(box.FontSize(), 0.75);
}

TEST(FontSize, TextIsLaidOutAtNinetySixDotsPerInch) {
    PictureBox box(10, 10);
    box.SetFontName("Arial");
    box.SetFontSize(12); // 16 pixels
    double twelve = box.TextHeight("Hg");
    EXPECT_GE(twelve, 16);
    EXPECT_LE(twelve, 21);
    // 12.2 points are 16.27 pixels, which round to the same 16.
    box.SetFontSize(12.2); // still 16 pixels
    EXPECT_EQ(box.TextHeight("Hg"), twelve);
    box.SetFontSize(24);
    // 24 points are 32 pixels, twice 16, give or take two pixels of rounding in the font's
    // metrics.
    EXPECT_NEAR(box.TextHeight("Hg"), 2 * twelve, 2);
}

// --- Text measured as printed ---------------------------------------------------

struct TextCase {
    const char* name;
    const char* font;
    double size;
    // The four style flags, each set on the box before measuring.
    bool bold, italic, underline, strikethru;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << c.name;
}

// The FallbackFont row names a family that is meant not to be installed, so the font used instead
// must be measured as it is printed.
const TextCase TextCases[] = {
    {"Plain", "Arial", 12, false, false, false, false, "Hello"},
    {"BoldDescenders", "Arial", 24, true, false, false, false, "Wg|jy"},
    {"ItalicOverhang", "Arial", 24, false, true, false, false, "fly f"},
    {"SerifItalicUnderlined", "Times New Roman", 30, false, true, true, false, "Quick"},
    {"MonospaceStruckOut", "Courier New", 10, false, false, false, true, "abc def"},
    {"FallbackFont", "No Such Font Anywhere", 18, false, false, false, false, "Fallback"},
    {"EverythingLarge", "Arial", 48, true, true, true, true, "Nimbolo"},
    {"TwoLines", "Arial", 14, false, false, false, false, "One\r\nTwo lines"},
    {"Accents", "DejaVu Sans", 20, false, false, false, false, "\xC3\x85ngstr\xC3\xB6m \xC3\x87"},
    // Written partly in other faces: Arabic has no italic here, the emoji
    // comes from the colour emoji font.
    {"ArabicInItalic", "Arial", 24, false, true, false, false,
     "fly \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 fly"},
    {"EmojiAtTheEnd", "Arial", 30, true, false, false, false, "Go \xF0\x9F\x9A\x80"},
};

class TextTable : public testing::TestWithParam<TextCase> {};

TEST_P(TextTable, InkLiesInTheMeasuredBoxAndFillsIt) {
    const TextCase& c = GetParam();
    PictureBox box(420, 200);
    box.SetBackColor(Black);
    box.SetForeColor(White);
    box.SetFontName(c.font);
    box.SetFontSize(c.size);
    box.SetFontBold(c.bold);
    box.SetFontItalic(c.italic);
    box.SetFontUnderline(c.underline);
    box.SetFontStrikethru(c.strikethru);
    const int left = 20;
    const int top = 30;
    box.SetCurrentX(left);
    box.SetCurrentY(top);
    // Measured before Print, in the style and at the position the print uses, so both must agree.
    double width = box.TextWidth(c.text);
    double height = box.TextHeight(c.text);
    ASSERT_GT(width, 0);
    ASSERT_EQ(width, std::floor(width)) << "whole pixels";
    ASSERT_EQ(height, std::floor(height)) << "whole pixels";
    box.Print(c.text);

    // Bounding box of every non-black pixel; INT_MAX left in inkLeft means none was found.
    int inkLeft = INT_MAX, inkTop = INT_MAX, inkRight = INT_MIN, inkBottom = INT_MIN;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            if (GetPixel(box.hDC(), x, y) != Black) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    ASSERT_NE(inkLeft, INT_MAX) << "something was printed";
    // Inside the measured box...
    EXPECT_GE(inkLeft, left);
    EXPECT_GE(inkTop, top);
    EXPECT_LT(inkRight, left + width);
    EXPECT_LT(inkBottom, top + height);
    // ...and not much smaller than it: the measure is the text, not a guess.
    // Declared tolerance: side bearings and the space under the baseline.
    EXPECT_LE(inkLeft, left + c.size / 3 + 2);
    EXPECT_GE(inkRight, left + width - c.size / 3 - 3);
    // The ink must reach into the top 40% and into the bottom 40% of the measured height, so a
    // measure far taller than the text fails.
    EXPECT_LE(inkTop, top + height * 0.4);
    EXPECT_GE(inkBottom, top + height * 0.6);

    // Print moves to the start of the next line.
    EXPECT_EQ(box.CurrentX(), 0);
    // The next line starts exactly one measured height lower, so TextHeight and Print agree on
    // line height.
    EXPECT_EQ(box.CurrentY(), top + height);
}

INSTANTIATE_TEST_SUITE_P(PictureBox, TextTable, testing::ValuesIn(TextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Text, MeasuresGrowWithTheTextAndLinesStack) {
    PictureBox box(10, 10);
    box.SetFontSize(16);
    EXPECT_EQ(box.TextWidth(""), 0);
    EXPECT_EQ(box.TextHeight(""), box.TextHeight("x")) << "an empty text still has a line";
    EXPECT_GT(box.TextWidth("Hello world"), box.TextWidth("Hello"));
    EXPECT_EQ(box.TextHeight("a\nb"), 2 * box.TextHeight("a"));
    // A "\r\n" pair is one break and a lone "\r" another, so this text has three lines.
    EXPECT_EQ(box.TextHeight("a\r\nb\rc"), 3 * box.TextHeight("a"));
    EXPECT_GE(box.TextHeight("Hg"), box.TextHeight("a")) << "descenders never make it shorter";
    // A text of several lines is as wide as its widest line.
    EXPECT_EQ(box.TextWidth("short\nmuch longer line"), box.TextWidth("much longer line"));
    double plain = box.TextWidth("Bold text");
    box.SetFontBold(true);
    EXPECT_GT(box.TextWidth("Bold text"), plain);
}

TEST(Text, PrintDrawsInForeColorAndLeavesTheBackgroundBehindTheGlyphs) {
    PictureBox box(200, 80);
    box.SetBackColor(Blue);
    box.SetForeColor(Red);
    box.SetFontName("Arial");
    box.SetFontSize(40);
    box.SetFontBold(true);
    box.SetCurrentX(5);
    box.SetCurrentY(5);
    box.Print("H I");
    int red = 0;
    int blueInsideText = 0;
    // The measured box bounds the count, so pixels outside the text's area add nothing.
    int textWidth = static_cast<int>(box.TextWidth("H I"));
    int textHeight = static_cast<int>(box.TextHeight("H I"));
    for (int y = 5; y < 5 + textHeight; ++y) {
        for (int x = 5; x < 5 + textWidth; ++x) {
            ColorRef pixel = GetPixel(box.hDC(), x, y);
            red += pixel == Red ? 1 : 0;
            blueInsideText += pixel == Blue ? 1 : 0;
        }
    }
    // Edge pixels blend Red and Blue and count as neither, so both counts come from solid areas.
    EXPECT_GT(red, 100) << "full-coverage pixels have exactly ForeColor (red in the low byte)";
    EXPECT_GT(blueInsideText, 100) << "no opaque box behind the text";
}

// Print keeps one painter on the image from line to line. The pixels must be
// those of a painter begun afresh for every line, also when the raster layer
// draws on the image, the colour or the font changes, or the box is resized
// between two lines.
TEST(Text, PrintsLikeAFreshPainterForEveryLine) {
    struct Line {
        double points;
        bool bold;
        ColorRef colour;
        double x;
        double y;
        const char* text;
    };
    // The lines vary size, weight, colour and position, and the last holds a line break, so
    // Print's own line advance is compared too.
    const Line lines[] = {
        {15, false, Red, 2, 1, "ZEB"},   {15, false, Green, 3, 2, "ZEB"},
        {30, true, Blue, 0, 10, "Hg"},   {9, false, White, 40, 4, "small"},
        {30, true, Red, 20, 30, "Wave"}, {15, false, RGB(192, 192, 192), 1, 50, "last\nline"},
    };
    constexpr int Width = 120;
    constexpr int Height = 90;
    // The box starts half as high as the reference and is grown before the fifth line.
    PictureBox box(Width, Height / 2);
    box.SetBackColor(Black);
    box.SetFontName("Liberation Sans");
    QImage expected(Width, Height, QImage::Format_RGB32);
    expected.fill(Qt::black);
    // 3780 dots per metre is 96 dpi (96 / 0.0254 is about 3779.5), so the reference's font metrics
    // use the box's resolution.
    expected.setDotsPerMeterX(3780);
    expected.setDotsPerMeterY(3780);
    int index = 0;
    for (const Line& line : lines) {
        // Before the fourth line, rows 20 to 25 are painted dark blue in both images, so Print
        // must draw over pixels it did not draw itself.
        if (index == 3) {
            // Drawing through the raster layer between two lines.
            for (int y = 20; y < 26; ++y) {
                for (int x = 0; x < Width; ++x) {
                    SetPixelV(box.hDC(), x, y, RGB(0, 0, 128));
                    expected.setPixel(x, y, qRgb(0, 0, 128));
                }
            }
        }
        // Before the fifth line the box grows to the full 90 rows, keeping its drawing, the new
        // rows in the black BackColor.
        if (index == 4) {
            // A new image, kept drawing and all.
            box.SetHeight(Height);
        }
        box.SetFontSize(line.points);
        box.SetFontBold(line.bold);
        box.SetForeColor(line.colour);
        box.SetCurrentX(line.x);
        box.SetCurrentY(line.y);
        box.Print(line.text);

        QFont font(QStringLiteral("Liberation Sans"));
        // The box's rule of whole pixels: 15 points are 20 pixels, 30 are 40, 9 are 12.
        font.setPixelSize(static_cast<int>(std::lround(line.points * 4 / 3)));
        font.setBold(line.bold);
        // Without hinting or subpixel anti-aliasing, so the reference draws the glyph shapes Print
        // is expected to draw; any difference fails the exact comparison.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoSubpixelAntialias);
        QFontMetricsF metrics(font, &expected);
        QPainter painter(&expected);
        painter.setFont(font);
        // ColorRef holds red in the low byte and blue in the third.
        painter.setPen(QColor(static_cast<int>(line.colour & 0xFF),
                              static_cast<int>((line.colour >> 8) & 0xFF),
                              static_cast<int>((line.colour >> 16) & 0xFF)));
        // Ascent and descent are each rounded up on their own; the first baseline sits one ascent
        // below line.y and each further line one line height lower.
        const double ascent = std::ceil(metrics.ascent());
        const double lineHeight = ascent + std::ceil(metrics.descent());
        double y = line.y + ascent;
        for (const QString& part : QString::fromUtf8(line.text).split(QChar(u'\n'))) {
            painter.drawText(QPointF(line.x, y), part);
            y += lineHeight;
        }
        painter.end();
        // Until the box grows, nothing Print draws below its 45 rows is kept, so the reference
        // blackens its lower half after each of the first four lines.
        if (index < 4) {
            // The box is only half as high until the resize.
            for (int row = Height / 2; row < Height; ++row) {
                for (int x = 0; x < Width; ++x) {
                    expected.setPixel(x, row, qRgb(0, 0, 0));
                }
            }
        }
        ++index;
    }
    ASSERT_EQ(box.Height(), Height);
    int differing = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            QRgb pixel = expected.pixel(x, y);
            differing += GetPixel(box.hDC(), x, y) != RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)) ? 1 : 0;
        }
    }
    // Exact equality, pixel for pixel, over all 120 x 90.
    EXPECT_EQ(differing, 0);
}

TEST(Text, PrintingABlankChangesNothing) {
    PictureBox box(60, 30);
    box.SetBackColor(Green);
    box.SetForeColor(Red);
    std::vector<ColorRef> before = AllPixels(box);
    // Blanks have no ink and Print paints no box behind text, so every pixel stays as it was.
    box.Print("   ");
    EXPECT_EQ(AllPixels(box), before);
}

TEST(Text, PrintingOutsideTheBoxIsClippedNotACrash) {
    PictureBox box(20, 10);
    box.SetBackColor(Black);
    box.SetForeColor(White);
    box.SetFontSize(48);
    // Starting above and left of the box, the text lands only where it overlaps the 20 x 10
    // pixels.
    box.SetCurrentX(-30);
    box.SetCurrentY(-20);
    EXPECT_NO_THROW(box.Print("Wide text beyond"));
    // Text that starts beyond the right edge leaves every pixel alone: no
    // wrap-around into the box.
    box.Cls();
    // Both 1e9 and 25 lie right of the 20-wide box.
    box.SetCurrentX(1e9);
    EXPECT_NO_THROW(box.Print("far away"));
    box.SetCurrentX(25);
    box.SetCurrentY(0);
    EXPECT_NO_THROW(box.Print("just past"));
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(20 * 10, Black));
    // With no pixels at all, Print still returns without an exception.
    box.SetSize(0, 0);
    EXPECT_NO_THROW(box.Print("nowhere"));
}

// --- Picture files --------------------------------------------------------------

class PictureFiles : public testing::Test {
protected:
    // A fresh temporary folder for each test, removed with the fixture.
    QTemporaryDir folder;

    std::string PathOf(const char* name) const { return QDir(folder.path()).filePath(name).toStdString(); }

    // On failure to open, the ASSERT returns from this helper only and the test goes on; QFile
    // closes the file when it goes out of scope.
    void Write(const char* name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(PathOf(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // On failure to open, the test is marked failed and an empty read is returned rather than
    // stopping.
    QByteArray Read(const char* name) const {
        QFile file(QString::fromStdString(PathOf(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // 5 x 3 pixels, each its own colour; written as a 24-bit BMP.
    static QImage Bitmap5x3() {
        QImage image(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Pixel (x, y) has red 40x, green 100 + 50y and blue 7, so all 15 differ: (4, 2)
                // is (160, 200, 7) and (2, 1) is (80, 150, 7), values the later tests check.
                image.setPixel(x, y, qRgb(40 * x, 100 + 50 * y, 7));
            }
        }
        return image;
    }

    // 16 x 16, transparent except a red diagonal and a green corner.
    static QImage Icon16() {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int i = 0; i < 16; ++i) {
            image.setPixel(i, i, qRgba(255, 0, 0, 255));
        }
        // (15, 0) is off the diagonal, so the icon holds 17 opaque pixels and 239 transparent
        // ones.
        image.setPixel(15, 0, qRgba(0, 255, 0, 255));
        return image;
    }

    // Each test gets four files: a BMP and an ICO written by Qt, a byte copy of the BMP under a
    // DIB name, and a cursor made from the icon's bytes.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(Bitmap5x3().save(QString::fromStdString(PathOf("picture.bmp")), "BMP"));
        ASSERT_TRUE(Icon16().save(QString::fromStdString(PathOf("icon.ico")), "ICO"));
        Write("picture.dib", Read("picture.bmp"));
        // A cursor file is an icon file with resource type 2.
        QByteArray cursor = Read("icon.ico");
        cursor[2] = 2;
        Write("pointer.cur", cursor);
    }

    // atX and atY move where the picture is expected, for a picture placed away from the origin.
    static void ExpectBitmap5x3(const PictureBox& box, int atX = 0, int atY = 0) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(GetPixel(box.hDC(), atX + x, atY + y), RGB(40 * x, 100 + 50 * y, 7))
                    << x << "," << y;
            }
        }
    }

    static void ExpectIcon16(const PictureBox& box, ColorRef background) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The diagonal includes (0, 0) and (15, 15); every other pixel but the green
                // corner was transparent and must show the given background.
                ColorRef expected = x == y ? Red : (x == 15 && y == 0) ? Green : background;
                EXPECT_EQ(GetPixel(box.hDC(), x, y), expected) << x << "," << y;
            }
        }
    }
};

TEST_F(PictureFiles, BitmapsLoadExactlyAndSizeTheBox) {
    // The same bytes under both names must decode alike; each box starts at 50 x 50 and AutoSize
    // shrinks it to the picture's 5 x 3.
    for (const char* name : {"picture.bmp", "picture.dib"}) {
        PictureBox box(50, 50);
        box.SetAutoSize(true);
        box.LoadPicture(PathOf(name));
        EXPECT_EQ(box.Width(), 5) << name;
        EXPECT_EQ(box.Height(), 3) << name;
        ExpectBitmap5x3(box);
    }
}

// An opaque picture that fills the box becomes the box's image as decoded:
// drawn on, resized and handed over as any other image, and still its own
// after the box has loaded the next picture.
TEST_F(PictureFiles, TheLoadedImageIsDrawnOnResizedAndHandedOver) {
    PictureBox box(1, 1);
    box.SetBackColor(Blue);
    box.SetAutoSize(true);
    // AutoSize takes the box from 1 x 1 to 5 x 3; growing it to 7 x 4 keeps the picture and fills
    // (6, 3) and the other new pixels with BackColor.
    box.LoadPicture(PathOf("picture.bmp"));
    box.SetSize(7, 4);
    ExpectBitmap5x3(box);
    EXPECT_EQ(GetPixel(box.hDC(), 6, 3), Blue) << "the new part is BackColor";

    box.LoadPicture(PathOf("picture.bmp"));
    SetPixelV(box.hDC(), 0, 0, Green);
    // Taken after Green is drawn at (0, 0); loading the icon and painting White afterwards must
    // not reach the taken bitmap.
    Bitmap taken = box.TakeImage();
    ASSERT_TRUE(taken);
    box.LoadPicture(PathOf("icon.ico"));
    Paint(box, White);
    Surface reader = CreateCompatibleDC(Surface{});
    Bitmap previous = SelectObject(reader, taken);
    EXPECT_EQ(GetPixel(reader, 0, 0), Green) << "the drawing on the picture";
    EXPECT_EQ(GetPixel(reader, 4, 2), RGB(160, 200, 7)) << "the picture, untouched by the box's later work";
    SelectObject(reader, previous);
}

TEST_F(PictureFiles, IconsAndCursorsShowBackColorWhereTransparent) {
    for (const char* name : {"icon.ico", "pointer.cur"}) {
        PictureBox box(2, 2);
        box.SetBackColor(Blue);
        box.SetAutoSize(true);
        box.LoadPicture(PathOf(name));
        // AutoSize grows the 2 x 2 box to the icon's 16 x 16.
        EXPECT_EQ(box.Width(), 16) << name;
        EXPECT_EQ(box.Height(), 16) << name;
        ExpectIcon16(box, Blue);
    }
}

TEST_F(PictureFiles, WithoutAutoSizeThePictureSitsTopLeftAndIsCut) {
    PictureBox box(8, 4);
    box.SetBackColor(Blue);
    Paint(box, Green);
    // Without AutoSize the box keeps its 8 x 4; the picture covers the top-left 5 x 3 and
    // BackColor replaces the Green everywhere else.
    box.LoadPicture(PathOf("picture.bmp"));
    EXPECT_EQ(box.Width(), 8);
    ExpectBitmap5x3(box);
    EXPECT_EQ(GetPixel(box.hDC(), 7, 3), Blue) << "the rest is cleared to BackColor";
    EXPECT_EQ(GetPixel(box.hDC(), 5, 0), Blue);

    PictureBox small(3, 2);
    // A 3 x 2 box keeps only that much of the picture: (2, 1) is the picture's own pixel there.
    small.LoadPicture(PathOf("picture.bmp"));
    EXPECT_EQ(small.Width(), 3);
    EXPECT_EQ(GetPixel(small.hDC(), 2, 1), RGB(80, 150, 7));
}

TEST_F(PictureFiles, ContentNotNameDecides) {
    Write("really-a-bitmap.ico", Read("picture.bmp"));
    PictureBox box(1, 1);
    box.SetAutoSize(true);
    // Decoded as a bitmap despite the .ico ending, so the file's bytes decide the format.
    box.LoadPicture(PathOf("really-a-bitmap.ico"));
    ExpectBitmap5x3(box);
}

TEST_F(PictureFiles, PictureNoneClearsToBackColor) {
    PictureBox box(1, 1);
    box.SetBackColor(Red);
    box.SetAutoSize(true);
    box.LoadPicture(PathOf("picture.bmp"));
    // Clearing keeps the 5 x 3 size AutoSize gave and repaints all 15 pixels in BackColor.
    box.ClearPicture();
    EXPECT_EQ(box.Width(), 5) << "the size stays";
    EXPECT_EQ(AllPixels(box), std::vector<ColorRef>(15, Red));
}

struct BrokenCase {
    const char* name;
    // The error number LoadPicture must fail with for this case.
    int error;
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
    return out << c.name;
}

// Per the rows, a path that names no readable file fails with FileNotFound, content that is not a
// whole picture with InvalidFileFormat, and a bitmap claiming 10000 x 10000 with OutOfMemory.
const BrokenCase BrokenCases[] = {
    {"Missing", ErrorNumber::FileNotFound},
    {"Folder", ErrorNumber::FileNotFound},
    {"EmptyPath", ErrorNumber::FileNotFound},
    {"EmptyFile", ErrorNumber::InvalidFileFormat},
    {"Noise", ErrorNumber::InvalidFileFormat},
    {"Text", ErrorNumber::InvalidFileFormat},
    {"BitmapHeaderOnly", ErrorNumber::InvalidFileFormat},
    {"BitmapCutInHalf", ErrorNumber::InvalidFileFormat},
    {"BitmapOneByteShort", ErrorNumber::InvalidFileFormat},
    {"IconCutShort", ErrorNumber::InvalidFileFormat},
    {"IconDirectoryOnly", ErrorNumber::InvalidFileFormat},
    {"BitmapTooLargeToHold", ErrorNumber::OutOfMemory},
    {"BitmapClaimingAbsurdSize", ErrorNumber::InvalidFileFormat},
    {"BitmapClaimingNegativeWidth", ErrorNumber::InvalidFileFormat},
};

class BrokenFiles : public PictureFiles, public testing::WithParamInterface<BrokenCase> {
protected:
    // Writes the broken file the case is about and returns its path.
    std::string Make(const std::string& name) {
        QByteArray bitmap = Read("picture.bmp");
        QByteArray icon = Read("icon.ico");
        // Takes the bytes by value and returns the patched copy, writing value little-endian: -5
        // becomes FB FF FF FF.
        auto patch32 = [](QByteArray bytes, int offset, std::int32_t value) {
            for (int i = 0; i < 4; ++i) {
                bytes[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
            }
            return bytes;
        };
        if (name == "Missing") {
            return PathOf("no-such-file.bmp");
        }
        if (name == "Folder") {
            return folder.path().toStdString();
        }
        if (name == "EmptyPath") {
            return "";
        }
        QByteArray bytes;
        if (name == "Noise") {
            // Bytes from a fixed formula, so the noise is the same on every run.
            for (int i = 0; i < 500; ++i) {
                bytes.append(static_cast<char>((i * 7919 + 13) & 0xFF));
            }
        } else if (name == "Text") {
            bytes = "This is not a picture at all.\n";
        } else if (name == "BitmapHeaderOnly") {
            // Keeps only the first 54 bytes of the BMP, with no pixels after them.
            bytes = bitmap.left(54);
        } else if (name == "BitmapCutInHalf") {
            bytes = bitmap.left(bitmap.size() / 2);
        } else if (name == "BitmapOneByteShort") {
            bytes = bitmap.left(bitmap.size() - 1);
        } else if (name == "IconCutShort") {
            bytes = icon.left(icon.size() - 10);
        } else if (name == "IconDirectoryOnly") {
            // 22 bytes are the 6-byte icon directory and one 16-byte entry, with none of the image
            // data that entry points to.
            bytes = icon.left(22);
        } else if (name == "BitmapTooLargeToHold") {
            // Offsets 18 and 22 hold the width and height of the BMP's information block; the
            // pixel data stay those of the 5 x 3 picture.
            bytes = patch32(patch32(bitmap, 18, 10000), 22, 10000);
        } else if (name == "BitmapClaimingAbsurdSize") {
            bytes = patch32(patch32(bitmap, 18, 60000), 22, 60000);
        } else if (name == "BitmapClaimingNegativeWidth") {
            bytes = patch32(bitmap, 18, -5);
        }
        Write("broken.bmp", bytes);
        return PathOf("broken.bmp");
    }
};

TEST_P(BrokenFiles, FailCleanlyAndLeaveTheBoxAsItWas) {
    const BrokenCase& c = GetParam();
    std::string path = Make(c.name);
    PictureBox box(1, 1);
    box.SetAutoSize(true);
    // The box first holds the good picture, so the failed load can be checked against it.
    box.LoadPicture(PathOf("picture.bmp"));
    std::vector<ColorRef> before = AllPixels(box);
    EXPECT_EQ(FailureOf([&] { box.LoadPicture(path); }), c.error);
    EXPECT_EQ(box.Width(), 5);
    EXPECT_EQ(box.Height(), 3);
    // A failed load leaves both the size and every pixel as they were.
    EXPECT_EQ(AllPixels(box), before);
}

INSTANTIATE_TEST_SUITE_P(PictureBox, BrokenFiles, testing::ValuesIn(BrokenCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Qt images and bitmaps ---------------------------------------------------

TEST(QtBridge, ViewsShareTheirPixelsWithTheRasterLayer) {
    Surface surface = CreateCompatibleDC(Surface{});
    Bitmap bitmap = CreateCompatibleBitmap(surface, 3, 2);
    ASSERT_TRUE(bitmap);
    Bitmap previous = SelectObject(surface, bitmap);
    SetPixelV(surface, 1, 0, Green);
    // ImageView wraps the bitmap's own memory, so the pixel set through the surface is read
    // through the view and the view's write is seen by GetPixel.
    QImage view = ImageView(surface.Pixels());
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.pixel(1, 0), qRgb(0, 255, 0)) << "a view reads the bitmap's memory";
    view.setPixel(2, 1, qRgb(0, 0, 255));
    EXPECT_EQ(GetPixel(surface, 2, 1), Blue) << "and writes it";
    // An empty buffer gives a null image.
    EXPECT_TRUE(ImageView(PixelBuffer{}).isNull());
    SelectObject(surface, previous);
}

TEST(QtBridge, MonochromeViewsShowOneAsWhite) {
    // Nine pixels at one bit each, so pixel 8 lies past the first byte of the row.
    Bitmap mono = CreateBitmap(9, 1, 1, 1);
    Surface surface = CreateCompatibleDC(Surface{});
    Bitmap previous = SelectObject(surface, mono);
    SetPixelV(surface, 8, 0, White);
    QImage view = ImageView(surface.Pixels());
    EXPECT_EQ(view.pixel(8, 0), qRgb(255, 255, 255));
    EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 0));
    SelectObject(surface, previous);
}

} // namespace
} // namespace nimbolo
