// Where Qt images and our bitmaps meet, for the Qt-side code (windows and
// dialogs): a QImage wrapped as a bitmap, and a bitmap seen as a QImage.
#pragma once

#include "platform/raster/Bitmap.h"

#include <QImage>

namespace nimbolo {

// A colour bitmap over the image's own pixels (converted to Format_RGB32
// first when needed); the bitmap keeps the image alive. Absent for a null or
// oversized image.
Bitmap WrapImage(QImage image);

// A QImage (Format_RGB32, or Format_Mono for monochrome) that reads and
// writes the bitmap's pixels in place; valid while the pixels live. Null for
// an empty buffer.
QImage ImageView(const PixelBuffer& pixels);

} // namespace nimbolo
