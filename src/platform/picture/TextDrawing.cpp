// The lines of a measured text onto a painter.
#include "platform/picture/TextDrawing.h"

namespace nimbolo {

void DrawLines(QPainter& painter, const FontState& font, QPointF topLeft) {
    double baseline = topLeft.y() + font.ascent;
    for (const MeasuredLine& line : font.lines) {
        if (line.layout) {
            // The layout's line lies with its top at the layout's origin.
            const double top = baseline - line.layout->lineAt(0).ascent();
            line.layout->draw(&painter, QPointF(topLeft.x(), top));
        } else {
            painter.drawText(QPointF(topLeft.x(), baseline), line.text);
        }
        baseline += font.lineHeight;
    }
}

} // namespace nimbolo
