// Where Qt images and our bitmaps meet, for the Qt-side code (windows and
// dialogs): a bitmap seen as a QImage.
#pragma once

#include "platform/raster/Bitmap.h"

#include <QImage>

namespace nimbolo {

// A QImage (Format_RGB32, or Format_Mono for monochrome) that reads and
// writes the bitmap's pixels in place; valid while the pixels live. Null for
// an empty buffer.
QImage ImageView(const PixelBuffer& pixels);

} // namespace nimbolo
