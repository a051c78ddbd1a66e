// Text measured as the picture box prints it: one font with its metrics at 96
// dots per inch, the lines of the last text measured with it, and for lines
// that need other faces (TextFaces.h) the laid-out line that is both measured
// and drawn.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace nimbolo {

// 96 dots per inch, whatever the screen: the resolution text is laid out at.
inline constexpr int DotsPerMeter96 = 3780;

// The paint device fonts are measured against: 96 dpi, like the images Print
// draws into.
const QImage& MeasuringDevice();

// The most characters a grapheme cluster keeps: its first character and 30
// more, the most combining marks in a row that Unicode's stream-safe text
// format allows. No script needs more, while each further mark is shaped and
// drawn again at every size of every strip: a letter under thousands of marks
// would hold the preparation (and the input it waits on) for seconds. The
// characters beyond are dropped.
inline constexpr int MaxClusterCharacters = 31;

// The text split at CR LF, LF or CR, each grapheme cluster cut to its first
// MaxClusterCharacters characters.
QStringList Lines(std::string_view text);

// One line of the measured text. `layout` is set only when some of it is
// written in another face than the font's own.
struct MeasuredLine {
    QString text;
    std::unique_ptr<QTextLayout> layout;
};

// What text output needs of one font: the font, its metrics at 96 dpi, and
// the last text measured with it (Print, TextWidth and TextHeight are usually
// asked about the same text one after another).
struct FontState {
    QFont font;
    QFontMetricsF metrics;
    int ascent;
    int lineHeight;

    std::string text;
    bool measured = false;
    std::vector<MeasuredLine> lines;
    int height = 0;
    std::optional<double> width;

    explicit FontState(const QFont& chosen);

    // The lines' cells, the last one stretched when its glyphs reach below
    // the font's descent (heavy descenders of bold faces do by a pixel).
    void Measure(std::string_view wanted);

    // The widest line, advance or ink, whichever reaches further.
    double Width(std::string_view wanted);
};

// Everything that makes one font different from another.
struct FontKey {
    std::string name;
    int pixels = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;

    bool operator<(const FontKey& other) const {
        return std::tie(name, pixels, bold, italic, underline, strikethru) <
               std::tie(other.name, other.pixels, other.bold, other.italic, other.underline,
                        other.strikethru);
    }
};

// The font a key describes, drawn the same whatever the display's font
// settings say: no hinting, grey (not coloured) anti-aliasing.
QFont MakeFont(const FontKey& key);

} // namespace nimbolo
