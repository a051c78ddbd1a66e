// The saver windows of the running program: StartShow opens the full-screen
// window or the preview through this, on an X connection of their own.
#pragma once

#include "engine/StartShow.h"
#include "platform/FrameSink.h"
#include "windows/ShowWindowRoutines.h"

#include <functional>
#include <memory>

namespace nimbolo {

class PointerDisplayCount;
class ScreenSaverSystem;
class X11Display;
class X11EventPump;

// What the full-screen window keeps from one show to the next of this
// process (the setup dialog can run several).
ShowWindowMemory& ProcessShowWindowMemory();

class X11SaverWindows final : public SaverWindows {
public:
    // `memory` is what the full-screen window keeps from one show to the next
    // of this process. Needs a QGuiApplication.
    X11SaverWindows(ScreenSaverSystem& system, PointerDisplayCount& pointer, ShowWindowMemory& memory);
    ~X11SaverWindows() override;
    X11SaverWindows(const X11SaverWindows&) = delete;
    X11SaverWindows& operator=(const X11SaverWindows&) = delete;

    // frmShow: loads, covers the primary screen, runs the show from its first
    // activation and returns when it has unloaded. SIGTERM, SIGINT and SIGHUP
    // unload it as well, and so does another client destroying or unmapping
    // it. Error 68 (device unavailable) when no X connection opens.
    void RunShowWindow(ShowContext& show) override;
    // frmPrev: runs the show inside PreviewParent until that window goes, a
    // close message reaches the drawing box, or SIGTERM, SIGINT or SIGHUP
    // comes.
    void RunPreviewWindow(ShowContext& show) override;

    // Told right before and right after every frame's copy to the window (the
    // first monitor's, in the full-screen window), for measurements.
    void SetFrameObserver(FrameObserver observer) { frameObserver_ = std::move(observer); }

private:
    void Connect();

    ScreenSaverSystem& system_;
    PointerDisplayCount& pointer_;
    ShowWindowMemory& memory_;
    std::shared_ptr<X11Display> display_;
    std::unique_ptr<X11EventPump> pump_;
    FrameObserver frameObserver_;
};

} // namespace nimbolo
