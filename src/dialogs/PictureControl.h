// A picture box control: a window that shows the persistent image of a
// PictureBox, inside an optional sunken border.
#pragma once

#include "platform/picture/PictureBox.h"

#include <QFrame>

namespace nimbolo {

class PictureControl final : public QFrame {
    Q_OBJECT

public:
    // outer: the control's place on its parent in pixels, border included.
    PictureControl(QRect outer, bool border, QWidget* parent = nullptr);

    // The drawing surface, the control's inside (ScaleWidth x ScaleHeight).
    PictureBox& Box() { return box_; }
    const PictureBox& Box() const { return box_; }

    // Loads a picture into the box; with AutoSize on the control takes the
    // picture's size. Failures as PictureBox::LoadPicture.
    void LoadPicture(std::string_view path);

    // What is on the screen: the image as last drawn (for tests and the
    // control's own painting).
    QImage Image() const;

signals:
    void MouseDown(Qt::MouseButton button, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PictureBox box_;
};

} // namespace nimbolo
