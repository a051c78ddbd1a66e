// QImage <-> bitmap without copying pixels.
#include "platform/raster/QtBridge.h"

#include <memory>
#include <utility>

namespace nimbolo {

Bitmap WrapImage(QImage image) {
    if (image.isNull()) {
        return {};
    }
    if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            return {};
        }
    }
    auto holder = std::make_shared<QImage>(std::move(image));
    // bits() detaches, so the bitmap's pixels belong to this image alone.
    uchar* bits = holder->bits();
    int width = holder->width();
    int height = holder->height();
    auto pitch = static_cast<std::ptrdiff_t>(holder->bytesPerLine());
    return Bitmap::Wrap(PixelFormat::Xrgb32, width, height, pitch, bits,
                        [holder]() mutable { holder.reset(); });
}

QImage ImageView(const PixelBuffer& pixels) {
    if (pixels.IsEmpty()) {
        return {};
    }
    auto* bits = reinterpret_cast<uchar*>(pixels.data);
    auto pitch = static_cast<qsizetype>(pixels.pitch);
    if (pixels.format == PixelFormat::Mono1) {
        QImage view(bits, pixels.width, pixels.height, pitch, QImage::Format_Mono);
        view.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return view;
    }
    return QImage(bits, pixels.width, pixels.height, pitch, QImage::Format_RGB32);
}

} // namespace nimbolo
