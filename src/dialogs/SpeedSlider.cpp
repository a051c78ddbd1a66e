// The speed slider: press, drag and key rules for the thumb, and the speed
// box with its validation.
#include "dialogs/SpeedSlider.h"

#include "dialogs/FocusEvents.h"
#include "dialogs/FormUnits.h"
#include "dialogs/NumericText.h"
#include "platform/SystemServices.h"
#include "settings/Settings.h"
#include "common/Conversions.h"
#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>

#include <functional>
#include <limits>

namespace nimbolo {

namespace {

// Shown by SpeedBoxLostFocus, with the program title, when the box holds no number above 0 and
// below 101.
constexpr std::string_view SpeedMessage = "Invalid Value.  Please set the speed between 1 and 100.";

// The band of the scale, in twips from its top, outside which a drag ends.
constexpr double BandTop = 195.0;
constexpr double BandBottom = 375.0;
constexpr double ThumbTop = 375.0;

// Playspeed arithmetic is 16-bit: a product outside it fails with error 6.
std::int16_t Checked16(std::int32_t value) {
    // The range test is on the 32-bit value: Playspeed 1560 gives 1560 x 21 = 32760 and passes,
    // while 1561 gives 32781 and raises. Callers wrap these steps in SkipOnFailure, so a raise
    // skips the whole step.
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<std::int16_t>(value);
}

// The scale: a transparent label that reports presses in twips.
class ScaleLabel final : public QLabel {
public:
    ScaleLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}
    std::function<void(double x, double y)> mouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (mouseDown) {
            // A press of any button counts. The pixel position times TwipsPerPixel gives twips
            // from the label's corner, the unit of ScaleStart and ScaleEnd.
            mouseDown(event->position().x() * TwipsPerPixel, event->position().y() * TwipsPerPixel);
        }
    }
};

// The tick marks under the track: a box filled with vertical lines drawn
// light over whatever lies below.
class TickMarks final : public QWidget {
public:
    // Transparent to the mouse, so a press on the ticks reaches the scale label, which was created
    // earlier and lies beneath.
    explicit TickMarks(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::white);
        for (int x = 0; x < width(); x += 8) {
            painter.drawLine(x, 0, x, height() - 1);
        }
    }
};

} // namespace

// The thumb: a press starts a drag instead of a click; keys go to the slider.
class SpeedSlider::ThumbButton final : public QPushButton {
public:
    ThumbButton(SpeedSlider& slider, QWidget* parent)
        : QPushButton(QStringLiteral("|"), parent), slider_(slider) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Only a left press starts a drag. The base handler is never called, so the button does
        // not go down or click.
        if (event->button() == Qt::LeftButton) {
            slider_.BeginDrag(event->position().toPoint());
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!slider_.dragging_) {
            return;
        }
        const QPointF global = event->globalPosition();
        slider_.MoveDragOutline(global.toPoint());
        const QPointF onScale = slider_.label3_->mapFromGlobal(global);
        // A move changes the speed only inside the scale label; outside it, the outline still
        // follows the pointer.
        if (slider_.label3_->rect().contains(onScale.toPoint())) {
            slider_.DragOver(this, onScale.x() * TwipsPerPixel, onScale.y() * TwipsPerPixel);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { slider_.EndDrag(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (!slider_.ThumbKeyDown(*event)) {
            QPushButton::keyPressEvent(event);
        }
    }

private:
    SpeedSlider& slider_;
};

SpeedSlider::SpeedSlider(QGroupBox* frame, Settings& settings, SystemServices& services, FocusEvents& focus)
    : QObject(frame), settings_(settings), services_(services) {
    auto* scale = new ScaleLabel(
        QStringLiteral("Slow") + QString(34, QLatin1Char(' ')) + QStringLiteral("Fast"), frame);
    scale->setObjectName(QStringLiteral("Label3"));
    scale->setGeometry(TwipsRect(LabelLeft, 240, 2400, 525));
    scale->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scale->setAutoFillBackground(false);
    // Only X is used, so a press anywhere in the label's height sets the speed. The clamped X
    // written back lands in the lambda's copy.
    scale->mouseDown = [this](double x, double) { SetSpeedFromOffset(x); };
    label3_ = scale;

    auto* track = new QFrame(frame);
    track->setObjectName(QStringLiteral("Label5"));
    track->setGeometry(TwipsRect(265, 500, 2100, 40));
    track->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    track->setLineWidth(1);
    track->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* ticks = new TickMarks(frame);
    ticks->setObjectName(QStringLiteral("Shape3"));
    ticks->setGeometry(TwipsRect(225, 555, 2175, 120));

    thumb_ = new ThumbButton(*this, frame);
    thumb_->setObjectName(QStringLiteral("Command2"));
    thumb_->setFont(DialogFont(12.0));
    thumb_->setAutoDefault(false);
    thumb_->setFocusPolicy(Qt::StrongFocus);
    thumb_->setGeometry(TwipsRect(InitialThumbLeft, ThumbTop, 150, 350));

    text2_ = new QLineEdit(frame);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(TwipsRect(2505, 375, 420, 285));
    SetBackColor(text2_, FormColour::Cyan);
    text2_->setVisible(false);

    // Parented to the top-level window so the outline can be drawn outside the frame; BeginDrag
    // and MoveDragOutline map into that window's coordinates.
    outline_ = new QRubberBand(QRubberBand::Rectangle, frame->window());
    outline_->setObjectName(QStringLiteral("dragOutline"));

    connect(text2_, &QLineEdit::textChanged, this,
            [this](const QString& text) { speedEntry_ = text.toStdString(); });
    focus.Watch(
        text2_,
        [this] {
            text2_->selectAll();
            SetBackColor(text2_, FormColour::Highlight);
        },
        [this] { SpeedBoxLostFocus(); });
}

QPushButton* SpeedSlider::Thumb() const {
    return thumb_;
}

std::int16_t SpeedSlider::SpeedOfOffset(double x) {
    // X 1170 gives (1170 - 120) / 21 = 50. X 130 gives 10 / 21 = 0, which becomes 1. X 2100 gives
    // 1980 / 21 = 94.
    const std::int32_t speed = NearestInt32(x - ScaleStart) / 21;
    return Checked16(speed == 0 ? 1 : speed);
}

void SpeedSlider::PlaceThumb(double left) {
    thumbLeft_ = left;
    thumb_->move(TwipsToPixels(left), TwipsToPixels(ThumbTop));
}

void SpeedSlider::ShowSpeed() {
    text2_->setText(QString::fromStdString(DecimalText(settings_.Playspeed)));
}

void SpeedSlider::Load() {
    if (settings_.Playspeed > 0) {
        // Each step fails alone: with Playspeed 2000 the product 42000 overflows, so the thumb
        // stays put but the box still shows 2000. With Playspeed 50 the thumb goes to 120 + 1050 +
        // 50 = 1220.
        SkipOnFailure([&] { ShowSpeed(); });
        SkipOnFailure([&] { PlaceThumb(LabelLeft + Checked16(settings_.Playspeed * 21) + 50); });
    } else {
        // Only the box changes: Playspeed keeps its value and the thumb stays where it was.
        text2_->setText(QStringLiteral("50"));
    }
}

void SpeedSlider::SetSpeedFromOffset(double& x) {
    thumb_->setFocus(Qt::OtherFocusReason);
    // X 50 puts the thumb at 235 and X becomes 120, speed 1. X 2300 puts it at 2335 and X becomes
    // 2220, speed 100. X 1170 puts it at 1285, speed 50.
    if (x <= ScaleStart) {
        PlaceThumb(LabelLeft + 115);
        x = ScaleStart;
    } else if (x >= ScaleEnd) {
        PlaceThumb(LabelLeft + 2215);
        x = ScaleEnd;
    } else {
        PlaceThumb(LabelLeft + x - 5);
    }
    settings_.Playspeed = SpeedOfOffset(x);
    ShowSpeed();
}

void SpeedSlider::DragOver(QWidget* source, double x, double y) {
    if (source != thumb_) {
        return;
    }
    thumb_->setFocus(Qt::OtherFocusReason);
    // Leaving the band ends the drag, but the steps below still apply this move.
    if (y < BandTop || y > BandBottom) {
        EndDrag();
    }
    // Past the right end the drag stops short of the end: the thumb rests at
    // 2100 and the speed is that of 2100.
    if (x <= ScaleStart) {
        EndDrag();
        x = ScaleStart;
        PlaceThumb(LabelLeft + x - 5);
    } else if (x >= ScaleEnd) {
        EndDrag();
        x = 2100;
        PlaceThumb(LabelLeft + x - 5);
    }
    // This also runs after the right-end clamp: X 2100 puts the thumb at 2220 and sets speed 94.
    // After the left-end clamp X equals ScaleStart, so the speed stays as it was.
    if (x > ScaleStart && x < ScaleEnd) {
        PlaceThumb(LabelLeft + x);
        settings_.Playspeed = SpeedOfOffset(x);
        ShowSpeed();
    }
}

void SpeedSlider::BeginDrag(QPoint pressOffset) {
    dragging_ = true;
    pressOffset_ = pressOffset;
    outline_->setGeometry(QRect(thumb_->mapTo(outline_->parentWidget(), QPoint(0, 0)), thumb_->size()));
    outline_->show();
    outline_->raise();
}

void SpeedSlider::MoveDragOutline(QPoint globalPointer) {
    if (dragging_) {
        // Subtracting the press point inside the thumb keeps the outline at the offset from the
        // pointer that the thumb had at the press.
        outline_->move(outline_->parentWidget()->mapFromGlobal(globalPointer - pressOffset_));
    }
}

void SpeedSlider::EndDrag() {
    dragging_ = false;
    outline_->hide();
}

bool SpeedSlider::ThumbKeyDown(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    // A failing step leaves X at 0, which SetSpeedFromOffset clamps to ScaleStart, so the speed
    // becomes 1.
    double x = 0.0;
    // A failing step (a Playspeed so large that the offset overflows) is
    // skipped, and the offset keeps its value.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Digits work with or without the keypad: 0 gives X 120 and speed 1, 5 gives 1170 and 50,
        // and 9 gives 2010 and 90.
        x = ScaleStart + 210.0 * (key - Qt::Key_0);
    } else if (key == Qt::Key_Plus && keypad) {
        // From speed 50, keypad plus gives X 1200 (speed 51) and keypad minus gives 1150 (49).
        // Left gives 1149 (49) and Right gives 1191 (51). At speed 100, plus reaches 2250 and
        // clamps to 100.
        SkipOnFailure([&] { x = Checked16(Checked16(settings_.Playspeed * 21) + 150); });
    } else if (key == Qt::Key_Minus && keypad) {
        SkipOnFailure([&] { x = Checked16(Checked16(settings_.Playspeed * 21) + 100); });
    } else if (key == Qt::Key_Left) {
        // One speed step down, as keypad minus.
        SkipOnFailure([&] { x = Checked16(Checked16((settings_.Playspeed - 1) * 21) + 120); });
    } else if (key == Qt::Key_Right) {
        SkipOnFailure([&] { x = Checked16(Checked16((settings_.Playspeed + 1) * 21) + 120); });
    } else {
        return false;
    }
    SkipOnFailure([&] { SetSpeedFromOffset(x); });
    return true;
}

void SpeedSlider::SpeedBoxLostFocus() {
    SetBackColor(text2_, FormColour::White);
    // Empty or non-numeric text gives no value and takes the message path below.
    const std::optional<double> value = NumericValue(speedEntry_);
    if (value && *value > 0 && *value < 101) {
        if (*value != settings_.Playspeed) {
            SkipOnFailure([&] {
                settings_.Playspeed = NearestInt16(*value);
                // An entry of 30 gives X 750. The thumb goes to 865, and SetSpeedFromOffset
                // recomputes 630 / 21 = 30 and moves the focus to the thumb.
                double x = settings_.Playspeed * 21.0 + ScaleStart;
                SetSpeedFromOffset(x);
            });
        }
        return;
    }
    // For a rejected entry, the box is reset to the current Playspeed, which also resets
    // speedEntry_, and the focus returns to the box.
    services_.ShowExclamation(SpeedMessage, ProgramTitle);
    ShowSpeed();
    text2_->setFocus(Qt::OtherFocusReason);
}

} // namespace nimbolo
