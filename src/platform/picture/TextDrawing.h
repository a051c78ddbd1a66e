// Drawing measured text: each line at its baseline, whole lines apart.
#pragma once

#include "platform/picture/TextMeasure.h"

#include <QPainter>
#include <QPointF>

namespace nimbolo {

// Draws the lines `font` last measured with their top-left at `topLeft`, in
// the painter's pen; lines in one face as plain text, the others from their
// layout. Returns nothing: the caller moves on by `font.height`.
void DrawLines(QPainter& painter, const FontState& font, QPointF topLeft);

} // namespace nimbolo
