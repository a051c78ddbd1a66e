// The full-screen show window on X11: an override-redirect window titled
// "Nimbolo" over the whole screen (every monitor; black where no monitor
// shows) that takes the focus and grabs keyboard and pointer while shown,
// hides the pointer as the display count says, and shows each monitor's
// frames in a child window of that monitor's place, each frame with one copy
// (MIT-SHM where the server has it). The monitors and the screen's size are
// watched for changes.
#pragma once

#include "platform/x11/X11Monitors.h"
#include "windows/ShowForm.h"
#include "windows/X11DrawingArea.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

union _XEvent;
class QTimer;

namespace nimbolo {

class PointerDisplayCount;
class X11Display;
class X11ShowCursor;
class X11EventPump;

class X11ShowWindow final : public ShowFormWindow {
public:
    // Creates the window, titled but not yet shown, so that other processes
    // find it while it loads. Needs a QCoreApplication (for its timer).
    X11ShowWindow(std::shared_ptr<X11Display> display, X11EventPump& pump, PointerDisplayCount& pointer);
    ~X11ShowWindow() override;
    X11ShowWindow(const X11ShowWindow&) = delete;
    X11ShowWindow& operator=(const X11ShowWindow&) = delete;

    // Where the window's events go from now on.
    void Attach(ShowForm* form) { form_ = form; }
    // Maps the window above everything; focus and grabs follow once it is
    // on the screen, and are tried again until they hold.
    void Show();
    // True once after the window got the focus for the first time.
    bool TakeActivation();
    // Told (once) when another client destroys the window, or unmaps it
    // while it is shown: the show has nothing left to draw in.
    void SetLostHandler(std::function<void()> onLost) { onLost_ = std::move(onLost); }
    // Whether the keyboard and the pointer are grabbed.
    bool HoldsInput() const { return keyboardGrabbed_ && pointerGrabbed_; }

    // ShowFormWindow
    WindowId Handle() const override;
    std::int32_t ScreenWidthPixels() override;
    std::int32_t ScreenHeightPixels() override;
    void Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
    std::int32_t InnerWidth() const override { return width_; }
    std::int32_t InnerHeight() const override { return height_; }
    void SetMousePointer(MousePointer pointer) override;
    void Repaint() override;
    void Hide() override;
    PictureBox& picName() override { return area_->WorkSurface(); }
    FrameSink& DrawingTarget() override { return *panes_.front().output; }
    std::vector<ScreenRect> MonitorRects() override;
    void PlaceMonitors(const std::vector<ScreenRect>& places) override;
    FrameSink& MonitorTarget(std::size_t index) override { return *panes_.at(index).output; }
    bool TakeMonitorChange() override { return std::exchange(monitorsChanged_, false); }
    // The show is on top of everything and ends when unmapped: only the
    // display's sleep (DPMS) stops its drawing.
    VisibilityWatch& Visibility() override { return area_->Visibility(); }

private:
    void OnEvent(const _XEvent& event);
    // A monitor's drawing area: a child window and its frame output.
    struct Pane {
        unsigned long window = 0;
        unsigned long colormap = 0;
        std::unique_ptr<X11FrameOutput> output;
    };
    void AddPane();
    void RemovePane();
    void Lose();
    void TakeInput();
    void ReleaseInput();
    void RestoreFocus();
    void UpdateCursor();
    // The root window's size changed, or may have: the screen is its new size.
    void FollowScreenSize();
    // Sends what is buffered; events the flush read in get dispatched later.
    void Flush();

    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    PointerDisplayCount& pointer_;
    ShowForm* form_ = nullptr;

    unsigned long window_ = 0;
    unsigned long previousFocus_ = 0;
    unsigned long colormap_ = 0;
    std::unique_ptr<X11ShowCursor> cursor_;
    int pointerListener_ = 0;
    MousePointer shape_ = MousePointer::Default;

    std::int32_t screenLeft_ = 0;
    std::int32_t screenTop_ = 0;
    std::int32_t screenWidth_ = 0;
    std::int32_t screenHeight_ = 0;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;

    bool shown_ = false;
    bool mapped_ = false;
    bool keyboardGrabbed_ = false;
    bool pointerGrabbed_ = false;
    bool activationPending_ = false;
    bool everActivated_ = false;
    bool lost_ = false;
    std::function<void()> onLost_;
    std::unique_ptr<QTimer> inputRetry_;

    // Its watch is of the whole window's; each pane has an output of its own.
    std::unique_ptr<X11DrawingArea> area_;
    std::vector<Pane> panes_;
    std::unique_ptr<X11Monitors> monitors_;
    bool monitorsChanged_ = false;
    // Until the monitors are placed, the first pane fills the window.
    bool monitorsPlaced_ = false;
};

} // namespace nimbolo
