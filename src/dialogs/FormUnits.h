// Twips, the toolkit's colours and the dialog font, as the setup and About
// dialogs lay out their controls.
#pragma once

#include "platform/raster/Colour.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <cmath>

namespace nimbolo {

// 15 twips make one pixel at 96 dots per inch.
inline constexpr int TwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::floor(twips / TwipsPerPixel + 0.5));
}

// A control's place given as left, top, width and height in twips.
inline QRect TwipsRect(double left, double top, double width, double height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// Colours at our interfaces carry red in the low byte.
inline QColor ToQColor(ColorRef colour) {
    return {static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
            static_cast<int>((colour >> 16) & 0xFFu)};
}

// The colours the dialogs use, in the same encoding.
namespace FormColour {
inline constexpr ColorRef Grey = 0xC0C0C0;
inline constexpr ColorRef Cyan = 0xFFFF00;
inline constexpr ColorRef Highlight = 0xFFFFC0;
inline constexpr ColorRef White = 0xFFFFFF;
inline constexpr ColorRef Black = 0x000000;
} // namespace FormColour

// A control's BackColor: the colour behind its text (a text box's base, a
// label's or check box's window colour).
inline void SetBackColor(QWidget* control, ColorRef colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, ToQColor(colour));
    palette.setColor(QPalette::Window, ToQColor(colour));
    palette.setColor(QPalette::Button, ToQColor(colour));
    control->setPalette(palette);
}

inline void SetForeColor(QWidget* control, ColorRef colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, ToQColor(colour));
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    palette.setColor(QPalette::ButtonText, ToQColor(colour));
    control->setPalette(palette);
}

// "MS Sans Serif" at the given size, falling back to the metric twin of the
// usual Windows sans serif and then to any sans serif. Sizes are laid out at
// 96 dots per inch whatever the screen reports, as the layout is in pixels.
inline QFont DialogFont(double points = 8.25, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    return font;
}

} // namespace nimbolo
