// The face choice, cluster by cluster (a base letter and its marks stay in one
// face), with neighbours that share a face joined into one range.
#include "platform/picture/TextFaces.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <utility>
#include <vector>

namespace nimbolo {

namespace {

constexpr char32_t EmojiPresentation = 0xFE0F;

// Characters that draw nothing of their own: joiners, variation selectors,
// direction marks. No face needs a glyph for them.
bool DrawsNothing(char32_t code) {
    return QChar::category(code) == QChar::Other_Format || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0xE0100 && code <= 0xE01EF) || code < 0x20;
}

// A font that can be asked about its glyphs, fallbacks included.
struct Face {
    QFont font;
    QFontMetricsF metrics;

    explicit Face(const QFont& chosen) : font(chosen), metrics(chosen) {}

    bool Writes(QStringView cluster) const {
        for (const char32_t code : cluster.toUcs4()) {
            if (!DrawsNothing(code) && !metrics.inFontUcs4(code)) {
                return false;
            }
        }
        return true;
    }
};

QFont EmojiFont(const QFont& font) {
    QFont emoji(ColourEmojiFamily());
    emoji.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 1);
    emoji.setUnderline(font.underline());
    emoji.setStrikeOut(font.strikeOut());
    emoji.setHintingPreference(font.hintingPreference());
    emoji.setStyleStrategy(font.styleStrategy());
    return emoji;
}

bool EmojiFontWrites(QStringView cluster) {
    static const QRawFont raw =
        ColourEmojiFamily().isEmpty() ? QRawFont() : QRawFont::fromFont(QFont(ColourEmojiFamily()));
    const QList<uint> codes = cluster.toUcs4();
    return raw.isValid() && !codes.isEmpty() && raw.supportsCharacter(codes.front());
}

} // namespace

const QString& ColourEmojiFamily() {
    static const QString family = [] {
        QString found;
        for (const QString& name : QFontDatabase::families()) {
            if (!name.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive)) {
                continue;
            }
            if (name.contains(QStringLiteral("Color"), Qt::CaseInsensitive)) {
                return name;
            }
            if (found.isEmpty()) {
                found = name;
            }
        }
        return found;
    }();
    return family;
}

bool IsEmoji(QStringView cluster) {
    const QList<uint> codes = cluster.toUcs4();
    if (codes.isEmpty()) {
        return false;
    }
    if (codes.contains(EmojiPresentation)) {
        return true;
    }
    const uint first = codes.front();
    // Pictographs, emoticons, transport, symbols and regional indicators.
    return first >= 0x1F000 && first <= 0x1FAFF;
}

QList<QTextLayout::FormatRange> FallbackFaces(const QFont& font, const QString& line) {
    // The styled face first, then with fewer of its styles: bold kept before
    // italic, because slant is what fonts of many scripts lack. The lesser
    // faces are made when a cluster first needs them.
    std::vector<Face> faces;
    faces.emplace_back(font);
    auto addLesserFaces = [&] {
        for (const auto& [bold, italic] :
             {std::pair{font.bold(), false}, std::pair{false, font.italic()}, std::pair{false, false}}) {
            QFont lesser = font;
            lesser.setBold(bold);
            lesser.setItalic(italic);
            bool known = false;
            for (const Face& face : faces) {
                known = known || face.font == lesser;
            }
            if (!known) {
                faces.emplace_back(lesser);
            }
        }
    };
    const bool emojiFace = !ColourEmojiFamily().isEmpty();

    QList<QTextLayout::FormatRange> ranges;
    auto extend = [&](int start, int length, const QFont& face) {
        if (!ranges.isEmpty()) {
            QTextLayout::FormatRange& last = ranges.back();
            if (last.start + last.length == start && last.format.font() == face) {
                last.length += length;
                return;
            }
        }
        QTextCharFormat format;
        format.setFont(face, QTextCharFormat::FontPropertiesAll);
        ranges.push_back({start, length, format});
    };

    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
    int start = 0;
    while (start < line.size()) {
        int end = static_cast<int>(clusters.toNextBoundary());
        if (end <= start) {
            end = static_cast<int>(line.size());
        }
        const QStringView cluster = QStringView(line).mid(start, end - start);
        if (emojiFace && IsEmoji(cluster) && EmojiFontWrites(cluster)) {
            extend(start, end - start, EmojiFont(font));
        } else if (!faces.front().Writes(cluster)) {
            if (faces.size() == 1) {
                addLesserFaces();
            }
            for (std::size_t i = 1; i < faces.size(); ++i) {
                if (faces[i].Writes(cluster)) {
                    extend(start, end - start, faces[i].font);
                    break;
                }
            }
        }
        start = end;
    }
    return ranges;
}

} // namespace nimbolo
