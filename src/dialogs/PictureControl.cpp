// The picture box control: the box draws off-screen, the control copies its
// image to the window whenever the window system asks.
#include "dialogs/PictureControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace nimbolo {

PictureControl::PictureControl(QRect outer, bool border, QWidget* parent) : QFrame(parent) {
    if (border) {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setLineWidth(2);
    }
    setGeometry(outer);
    const QRect inside = contentsRect();
    box_.SetSize(inside.width(), inside.height());
}

void PictureControl::LoadPicture(std::string_view path) {
    box_.LoadPicture(path);
    if (box_.AutoSize()) {
        const QMargins margins = contentsMargins();
        resize(box_.Width() + margins.left() + margins.right(),
               box_.Height() + margins.top() + margins.bottom());
    }
    update();
}

QImage PictureControl::Image() const {
    const PixelBuffer& pixels = box_.hDC().Pixels();
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return {};
    }
    // A deep copy: the box may draw again while the caller holds the image.
    return QImage(reinterpret_cast<const uchar*>(pixels.data), pixels.width, pixels.height,
                  static_cast<qsizetype>(pixels.pitch), QImage::Format_RGB32)
        .copy();
}

void PictureControl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const PixelBuffer& pixels = box_.hDC().Pixels();
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return;
    }
    const QImage view(reinterpret_cast<const uchar*>(pixels.data), pixels.width, pixels.height,
                      static_cast<qsizetype>(pixels.pitch), QImage::Format_RGB32);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), view);
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(event->button(), event->position().toPoint());
    QFrame::mousePressEvent(event);
}

} // namespace nimbolo
