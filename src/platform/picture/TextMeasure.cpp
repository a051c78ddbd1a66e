// Measuring text: lines whole pixels apart with the baseline on a pixel
// boundary; each line's reach is its advance or its ink, whichever is larger.
#include "platform/picture/TextMeasure.h"

#include "platform/picture/TextFaces.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace nimbolo {

namespace {

// How far a laid-out line reaches: to the right of its start and below its
// baseline, ink included.
struct Reach {
    double right = 0;
    double belowBaseline = 0;
};

// Starts from the line's natural width and descent, then widens each by every glyph box that holds
// ink, placed where the layout put it. The line sits at y 0, so a glyph's bottom minus the line's
// ascent is its depth below the baseline.
Reach LaidOutReach(const QTextLayout& layout) {
    const QTextLine line = layout.lineAt(0);
    Reach reach{line.naturalTextWidth(), line.descent()};
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // Both bounds keep a run with fewer positions than glyphs from reading past either list.
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF ink = font.boundingRect(glyphs[i]).translated(positions[i]);
            // Glyphs with no ink, such as spaces, have empty boxes and add nothing to the reach.
            if (ink.isEmpty()) {
                continue;
            }
            reach.right = std::max(reach.right, ink.right());
            reach.belowBaseline = std::max(reach.belowBaseline, ink.bottom() - line.ascent());
        }
    }
    return reach;
}

std::unique_ptr<QTextLayout> LayOut(const QFont& font, const QString& line,
                                    const QList<QTextLayout::FormatRange>& faces) {
    // Laid out against the 96 dpi measuring image so its sizes agree with the font's metrics;
    // QTextLayout takes a non-const device, hence the cast.
    auto layout = std::make_unique<QTextLayout>(line, font, const_cast<QImage*>(&MeasuringDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats(faces);
    layout->beginLayout();
    QTextLine laidOut = layout->createLine();
    laidOut.setLineWidth(1e9);
    // The line's top is the layout's origin and its baseline lies at its ascent, which is what
    // DrawLines counts on to place the baseline.
    laidOut.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// The line with every grapheme cluster cut to MaxClusterCharacters; the line
// itself when none is longer.
QString BoundClusters(const QString& line) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
    QString bounded;
    qsizetype kept = 0;
    qsizetype start = 0;
    // Text before `kept` is either already in `bounded` or not yet copied. A cluster longer than
    // the limit appends the text from `kept` to its cut and moves `kept` past the cluster: an 'a'
    // under 40 marks keeps its first 31 characters and drops 10.
    while (start < line.size()) {
        qsizetype end = clusters.toNextBoundary();
        // With no further boundary the cluster runs to the line's end, so `start` always moves on.
        if (end <= start) {
            end = line.size();
        }
        // Walk the cluster's characters; a surrogate pair is one character.
        qsizetype cut = start;
        // A surrogate pair counts as one character only when both halves lie inside the cluster.
        for (int characters = 0; cut < end && characters < MaxClusterCharacters; ++characters) {
            cut +=
                line.at(cut).isHighSurrogate() && cut + 1 < end && line.at(cut + 1).isLowSurrogate() ? 2 : 1;
        }
        if (cut < end) {
            bounded += QStringView(line).mid(kept, cut - kept);
            kept = end;
        }
        start = end;
    }
    // A cut sets `kept` to a cluster's end, which is above 0, so 0 means nothing was cut.
    if (kept == 0) {
        return line;
    }
    bounded += QStringView(line).mid(kept);
    return bounded;
}

} // namespace

// Built once on first use; 3780 dots per meter is about 96 dpi (3780 × 0.0254 ≈ 96.01).
const QImage& MeasuringDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(DotsPerMeter96);
        image.setDotsPerMeterY(DotsPerMeter96);
        return image;
    }();
    return device;
}

QStringList Lines(std::string_view text) {
    QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF is replaced first so that it counts as one break and not two; any CR left after that
    // is a break of its own.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QChar(u'\r'), QChar(u'\n'));
    // Empty parts are kept, so empty text gives one empty line and the list is never empty;
    // Measure reads its last line.
    QStringList lines = all.split(QChar(u'\n'));
    for (QString& line : lines) {
        line = BoundClusters(line);
    }
    return lines;
}

QFont MakeFont(const FontKey& key) {
    QFont font(QString::fromStdString(key.name));
    font.setPixelSize(key.pixels);
    font.setBold(key.bold);
    font.setItalic(key.italic);
    font.setUnderline(key.underline);
    font.setStrikeOut(key.strikethru);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

FontState::FontState(const QFont& chosen)
    : font(chosen), metrics(chosen, &MeasuringDevice()),
      ascent(static_cast<int>(std::ceil(metrics.ascent()))),
      lineHeight(ascent + static_cast<int>(std::ceil(metrics.descent()))) {}

void FontState::Measure(std::string_view wanted) {
    // Same text again: the lines, height and any width already worked out still hold.
    if (measured && text == wanted) {
        return;
    }
    text = std::string(wanted);
    lines.clear();
    for (const QString& line : Lines(wanted)) {
        MeasuredLine measuredLine{line, nullptr};
        if (!line.isEmpty()) {
            if (auto faces = FallbackFaces(font, line); !faces.isEmpty()) {
                measuredLine.layout = LayOut(font, line, faces);
            }
        }
        lines.push_back(std::move(measuredLine));
    }
    // Width works the width out again for the new text, on demand.
    width.reset();
    // Every line takes lineHeight except the last, which grows when its ink goes deeper: with
    // ascent 12 and ink 5.3 below the baseline, that is max(16, 12 + 6) = 18.
    int last = lineHeight;
    const MeasuredLine& lastLine = lines.back();
    if (!lastLine.text.isEmpty()) {
        const double inkBottom = lastLine.layout ? LaidOutReach(*lastLine.layout).belowBaseline
                                                 : metrics.boundingRect(lastLine.text).bottom();
        last = std::max(lineHeight, ascent + static_cast<int>(std::ceil(inkBottom)));
    }
    // Three lines at lineHeight 16 ending in such a line: 16 × 2 + 18 = 50.
    height = lineHeight * static_cast<int>(lines.size() - 1) + last;
    measured = true;
}

double FontState::Width(std::string_view wanted) {
    Measure(wanted);
    if (!width) {
        double widest = 0;
        for (const MeasuredLine& line : lines) {
            if (line.text.isEmpty()) {
                continue;
            }
            // A plain line reaches to its advance or to its ink's right edge, whichever is
            // further; each reach is rounded up before the widest is kept.
            const double reach = line.layout ? LaidOutReach(*line.layout).right
                                             : std::max(metrics.horizontalAdvance(line.text),
                                                        metrics.boundingRect(line.text).right());
            widest = std::max(widest, std::ceil(reach));
        }
        width = widest;
    }
    return *width;
}

} // namespace nimbolo
