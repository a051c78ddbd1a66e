// Which face writes which part of a line. Qt already finds another family for
// characters the chosen one lacks, but only among faces of the same style: an
// italic message in a script whose fonts have no italic face comes out as
// empty boxes. Here each character the styled font cannot write goes to the
// nearest style that can (bold kept before italic, then upright), and emoji go
// to a colour emoji font when one is installed.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace nimbolo {

// The parts of `line` that need another face than `font`, as format ranges
// for a QTextLayout over the line; empty when `font` writes it all.
QList<QTextLayout::FormatRange> FallbackFaces(const QFont& font, const QString& line);

// The installed colour emoji family, or an empty text.
const QString& ColourEmojiFamily();

// Whether a grapheme cluster is an emoji that the colour emoji font should
// draw: a pictograph from the emoji planes, or any character asked to show as
// emoji (U+FE0F).
bool IsEmoji(QStringView cluster);

} // namespace nimbolo
