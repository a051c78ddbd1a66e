// Messages in any script: no character shows as the empty box of a missing
// glyph while some installed font has it, whatever bold and italic ask for,
// and emoji come in colour when a colour emoji font is installed.
#include "platform/picture/PictureBox.h"
#include "platform/picture/TextMeasure.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef White = RGB(255, 255, 255);

// The bold and italic settings a row prints with.
struct Style {
    bool bold;
    bool italic;
};

// The pixels of a box after printing the text white on black.
std::vector<ColorRef> Printed(const QString& text, Style style) {
    // A fixed 160 x 70 box with Arial at 24 points, printed from 10, 10; white on black, so any
    // drawn pixel differs from the background.
    PictureBox box(160, 70);
    box.SetBackColor(Black);
    box.SetForeColor(White);
    box.SetFontName("Arial");
    box.SetFontSize(24);
    box.SetFontBold(style.bold);
    box.SetFontItalic(style.italic);
    box.SetCurrentX(10);
    box.SetCurrentY(10);
    box.Print(text.toStdString());
    // Row by row, so two results compare equal only when every pixel matches.
    std::vector<ColorRef> pixels;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            pixels.push_back(GetPixel(box.hDC(), x, y));
        }
    }
    return pixels;
}

// Format characters and the code points 0xFE00 to 0xFE0F count as drawing nothing, so a font need
// not support them for a cluster to count as written.
bool DrawsNothing(char32_t code) {
    return QChar::category(code) == QChar::Other_Format || (code >= 0xFE00 && code <= 0xFE0F);
}

// Whether any installed family has a glyph for every character of the cluster.
bool SomeInstalledFontWrites(const QString& cluster) {
    // Built once, on the first call, and reused for every cluster of every row; families that give
    // no valid raw font are left out.
    static const std::vector<QRawFont> installed = [] {
        std::vector<QRawFont> fonts;
        for (const QString& family : QFontDatabase::families()) {
            QRawFont raw = QRawFont::fromFont(QFont(family));
            if (raw.isValid()) {
                fonts.push_back(raw);
            }
        }
        return fonts;
    }();
    // As code points, so a character outside the Basic Multilingual Plane is checked once rather
    // than as two UTF-16 halves.
    const QList<uint> codes = cluster.toUcs4();
    // A single font must cover the whole cluster; two fonts covering half each do not count.
    return std::any_of(installed.begin(), installed.end(), [&](const QRawFont& font) {
        return std::all_of(codes.begin(), codes.end(),
                           [&](uint code) { return DrawsNothing(code) || font.supportsCharacter(code); });
    });
}

bool HasColour(const std::vector<ColorRef>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](ColorRef pixel) {
        // Red sits in the low byte of ColorRef, green in the next and blue in the third.
        const int red = static_cast<int>(pixel & 0xFF);
        const int green = static_cast<int>((pixel >> 8) & 0xFF);
        const int blue = static_cast<int>((pixel >> 16) & 0xFF);
        // Grey anti-aliasing of white on black has equal channels, a spread of 0, while a pixel
        // such as (200, 120, 30) spreads 170 and counts as colour.
        return std::max({red, green, blue}) - std::min({red, green, blue}) > 60;
    });
}

// The text as UTF-8, the style to print it in, and whether its printout must contain colour.
struct ScriptCase {
    const char* name;
    const char* text;
    Style style;
    bool colour;
};

// Lets gtest print a row by its name rather than by its raw bytes.
std::ostream& operator<<(std::ostream& out, const ScriptCase& c) {
    return out << c.name;
}

const ScriptCase ScriptCases[] = {
    {"Latin", "Nimbolo", {false, true}, false},
    {"ArabicItalic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", {false, true}, false},
    {"ArabicBoldItalic", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", {true, true}, false},
    {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {false, true}, false},
    {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", {true, true}, false},
    {"CombiningMarks", "e\xCC\x81 a\xCC\x88 o\xCC\xA3\xCC\x82", {false, true}, false},
    {"Emoji", "\xF0\x9F\x98\x80", {false, true}, true},
    {"EmojiAmongLatin", "Hi \xE2\x9D\xA4\xEF\xB8\x8F", {true, false}, true},
};

class ScriptTable : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTable, NoCharacterShowsAsAMissingGlyphBox) {
    const ScriptCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // The box a missing glyph shows in this style: a character no font has.
    const std::vector<ColorRef> missing = Printed(QString::fromUcs4(U"\U0010FFFD"), c.style);
    const std::vector<ColorRef> blank = Printed(QString(), c.style);
    // If the box and the blank were alike, every comparison below would pass without proving
    // anything.
    ASSERT_NE(missing, blank) << "the missing-glyph box is visible";

    // Grapheme clusters keep a letter with its marks and a joined emoji sequence together, so each
    // is printed and checked as one unit.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int checked = 0;
    while (start < text.size()) {
        // Gives the end of the cluster that begins at start; start then moves there for the next
        // round.
        const qsizetype end = clusters.toNextBoundary();
        const QString cluster = text.mid(start, end - start);
        start = end;
        // Blank clusters and those no installed font covers are skipped, as these may rightly show
        // as nothing or as the box.
        if (cluster.trimmed().isEmpty() || !SomeInstalledFontWrites(cluster)) {
            continue;
        }
        const std::vector<ColorRef> printed = Printed(cluster, c.style);
        EXPECT_NE(printed, missing) << "U+" << std::hex << cluster.toUcs4().front() << " shows as a box";
        EXPECT_NE(printed, blank) << "U+" << std::hex << cluster.toUcs4().front() << " shows nothing";
        ++checked;
    }
    // Fails when every cluster was skipped, which would otherwise pass with nothing checked.
    EXPECT_GT(checked, 0) << "an installed font writes this script (scripts/install-deps.sh)";

    if (c.colour) {
        ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
            << "the colour emoji font is installed by scripts/install-deps.sh";
        // The whole text rather than one cluster, so the emoji's colour must show among the white
        // letters around it.
        EXPECT_TRUE(HasColour(Printed(text, c.style))) << "white text with an emoji in its own colours";
    } else {
        EXPECT_FALSE(HasColour(Printed(text, c.style))) << "white text stays grey";
    }
}

INSTANTIATE_TEST_SUITE_P(PictureBox, ScriptTable, testing::ValuesIn(ScriptCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The lines text is measured and drawn from: a grapheme cluster keeps its
// first 31 characters (a letter and 30 marks), whatever follows it.
QString Repeated(const QString& piece, int count) {
    // Joins count copies of piece; a count of 0 gives an empty string.
    QString text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// One UTF-16 unit, so 30 of these are 30 units, while 30 MusicalStem marks are 60 units yet still
// 30 characters.
const QString Acute = QStringLiteral("\u0301");
// A combining mark outside the Basic Multilingual Plane (two UTF-16 units).
const QString MusicalStem = QString::fromUcs4(U"\U0001D165");

struct ClusterCase {
    const char* name;
    QString text;
    QStringList lines;
};

class ClusterBoundTable : public testing::TestWithParam<ClusterCase> {};

TEST_P(ClusterBoundTable, KeepsTheFirstThirtyOneCharactersOfEachCluster) {
    const ClusterCase& c = GetParam();
    EXPECT_EQ(Lines(c.text.toStdString()), c.lines);
}

// Per the rows, each cluster keeps 31 characters, a letter and 30 marks or 31 marks with no
// letter, a line ending closes the cluster, and both "\r\n" and "\n" end a line, a trailing one
// giving an empty last line.
INSTANTIATE_TEST_SUITE_P(
    TextMeasure, ClusterBoundTable,
    testing::Values(
        ClusterCase{"LetterUnderThousandsOfMarks", "a" + Repeated(Acute, 8000), {"a" + Repeated(Acute, 30)}},
        ClusterCase{"ThirtyMarksKept", "a" + Repeated(Acute, 30), {"a" + Repeated(Acute, 30)}},
        ClusterCase{"OneMarkTooMany", "a" + Repeated(Acute, 31) + "b", {"a" + Repeated(Acute, 30) + "b"}},
        ClusterCase{"EachClusterOnItsOwn",
                    "a" + Repeated(Acute, 40) + "b" + Repeated(Acute, 2) + "c" + Repeated(Acute, 50),
                    {"a" + Repeated(Acute, 30) + "b" + Repeated(Acute, 2) + "c" + Repeated(Acute, 30)}},
        ClusterCase{"MarksWithoutALetter", Repeated(Acute, 40) + "x", {Repeated(Acute, 31) + "x"}},
        ClusterCase{"SurrogatePairsAreOneCharacter",
                    "a" + Repeated(MusicalStem, 40),
                    {"a" + Repeated(MusicalStem, 30)}},
        ClusterCase{"EachLineOnItsOwn",
                    "a" + Repeated(Acute, 35) + "\r\nb" + Repeated(Acute, 35) + "\nc",
                    {"a" + Repeated(Acute, 30), "b" + Repeated(Acute, 30), "c"}},
        // A family of four: seven characters joined into one cluster.
        ClusterCase{"EmojiSequenceKept",
                    QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
                    {QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")}},
        ClusterCase{"PlainTextUntouched", "Nimbolo\n", {"Nimbolo", ""}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo
