// A bitmap seen as a QImage without copying pixels.
#include "platform/raster/QtBridge.h"

#include <memory>
#include <utility>

namespace nimbolo {

// The pitch goes to QImage as its bytes per line, so any padding at the end of each row is stepped
// over.
QImage ImageView(const PixelBuffer& pixels) {
    if (pixels.IsEmpty()) {
        return {};
    }
    auto* bits = reinterpret_cast<uchar*>(pixels.data);
    auto pitch = static_cast<qsizetype>(pixels.pitch);
    if (pixels.format == PixelFormat::Mono1) {
        QImage view(bits, pixels.width, pixels.height, pitch, QImage::Format_Mono);
        // Format_Mono reads the top bit of each byte as the leftmost pixel; this table turns bit 0
        // into black and bit 1 into white.
        view.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return view;
    }
    return QImage(bits, pixels.width, pixels.height, pitch, QImage::Format_RGB32);
}

} // namespace nimbolo
