// The "Warp speed" slider of the setup dialog: a scale that takes presses and
// drags, a button as its thumb that also takes digit, keypad and arrow keys,
// and the speed box, all writing Settings.Playspeed (1 to 100).
#pragma once

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <string>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRubberBand;
class QWidget;

namespace nimbolo {

struct Settings;
class SystemServices;
class FocusEvents;

class SpeedSlider final : public QObject {
    Q_OBJECT

public:
    // Offsets are twips from the scale's left edge; the scale runs from
    // ScaleStart to ScaleEnd, and the scale label sits at LabelLeft in the
    // frame.
    static constexpr double LabelLeft = 120.0;
    static constexpr double ScaleStart = 120.0;
    static constexpr double ScaleEnd = 2220.0;
    // Where the thumb sits in the frame before the settings place it.
    static constexpr double InitialThumbLeft = 1905.0;

    // Builds the controls inside the frame (`Frame1(1)`).
    SpeedSlider(QGroupBox* frame, Settings& settings, SystemServices& services, FocusEvents& focus);

    // The speed of an offset: (X - 120) rounded, halves to even, divided by 21
    // toward zero; 0 becomes 1.
    static std::int16_t SpeedOfOffset(double x);

    // Loading: the box shows Playspeed and the thumb goes to
    // LabelLeft + Playspeed x 21 + 50; with Playspeed 0 or less the box shows
    // "50" and the thumb stays.
    void Load();

    // `SetSpeedFromOffset`: the thumb gets the focus and moves to the offset,
    // clamped to the scale (X is left clamped), and Playspeed and the box
    // follow.
    void SetSpeedFromOffset(double& x);

    // A drag of `source` over the scale at (X, Y) twips from its corner.
    void DragOver(QWidget* source, double x, double y);
    // Ends a drag that runs (the control's Drag with action 2).
    void EndDrag();
    bool Dragging() const { return dragging_; }

    // Keys on the thumb; true when the key was one of the slider's.
    bool ThumbKeyDown(const QKeyEvent& event);

    // The thumb's left edge in the frame, in twips.
    double ThumbLeft() const { return thumbLeft_; }

    QLabel* Scale() const { return label3_; }
    QPushButton* Thumb() const;
    QLineEdit* SpeedBox() const { return text2_; }

private:
    class ThumbButton;

    void PlaceThumb(double left);
    void ShowSpeed();
    void SpeedBoxLostFocus();
    void BeginDrag(QPoint pressOffset);
    void MoveDragOutline(QPoint globalPointer);

    Settings& settings_;
    SystemServices& services_;
    QLabel* label3_;
    ThumbButton* thumb_;
    QLineEdit* text2_;
    QRubberBand* outline_;
    double thumbLeft_ = InitialThumbLeft;
    bool dragging_ = false;
    QPoint pressOffset_;
    // `SpeedEntry`: the latest text of the speed box.
    std::string speedEntry_;
};

} // namespace nimbolo
