// The preview window on X11: an unmapped top-level window titled "Nimbolo
// Preview" that other processes can find, and its drawing box Picture1, a
// child window that moves into the window given with /P. A WM_DELETE_WINDOW
// message sent to Picture1 is the close message of the form's hook.
#pragma once

#include "platform/x11/X11WindowSystem.h"
#include "windows/PreviewForm.h"
#include "windows/X11DrawingArea.h"

#include <memory>

union _XEvent;

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11PreviewWindow final : public PreviewFormWindow {
public:
    X11PreviewWindow(std::shared_ptr<X11Display> display, X11EventPump& pump);
    ~X11PreviewWindow() override;
    X11PreviewWindow(const X11PreviewWindow&) = delete;
    X11PreviewWindow& operator=(const X11PreviewWindow&) = delete;

    // Where the hook's messages go.
    void Attach(PreviewForm* form) { form_ = form; }

    // PreviewFormWindow
    void HookCloseMessage() override { hooked_ = true; }
    bool GetClientRect(WindowId window, Rect& rect) override;
    void MovePicture1(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
    bool SetParentOfPicture1(WindowId parent) override;
    void ReturnPicture1ToForm() override;
    void SetMousePointer(MousePointer pointer) override { shape_ = pointer; }
    WindowSystem& Windows() override { return windows_; }

    // FormDrawingArea: Picture1. Unmapped, covered or with the display asleep,
    // it shows nothing: the show waits.
    PictureBox& picName() override { return area_->WorkSurface(); }
    FrameSink& DrawingTarget() override { return *output_; }
    VisibilityWatch& Visibility() override { return area_->Visibility(); }

private:
    // IsWindow over this connection; its round trip may queue events.
    class HostWindows final : public WindowSystem {
    public:
        HostWindows(X11Display& display, X11EventPump& pump) : windows_(display), pump_(pump) {}
        std::optional<WindowId> FindWindowByTitle(std::string_view title) override;
        bool ActivateWindow(WindowId window) override;
        bool IsWindow(WindowId window) override;

    private:
        X11WindowSystem windows_;
        X11EventPump& pump_;
    };

    void OnPicture1Event(const _XEvent& event);

    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    PreviewForm* form_ = nullptr;
    HostWindows windows_;

    unsigned long formWindow_ = 0;
    unsigned long picture1_ = 0;
    unsigned long colormap_ = 0;
    unsigned long deleteWindow_ = 0;
    unsigned long protocols_ = 0;
    bool hooked_ = false;
    bool picture1Destroyed_ = false;
    MousePointer shape_ = MousePointer::Default;

    std::unique_ptr<X11DrawingArea> area_;
    std::unique_ptr<X11FrameOutput> output_;
};

} // namespace nimbolo
