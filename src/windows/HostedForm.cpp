// The hosted show's life: prepare at the window's size, run, and prepare
// again after a resize; each step skipped on failure.
#include "windows/HostedForm.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "settings/Settings.h"

namespace nimbolo {

HostedForm::HostedForm(ShowContext& show, HostedFormWindow& window) : show_(show), window_(window) {}

// Each pass reads the host size, prepares the scene and sprites at that size, then runs the loop.
// A resize ends the pass and starts another. A Stop, a vanished window, or a failed size query
// ends the whole run.
void HostedForm::Run() {
    ShowState& state = show_.state;
    while (!stopping_) {
        // A resize from here on, also one during the preparation, prepares
        // the show once more.
        resizePending_ = false;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool exists = false;
        // If HostSize throws, the step is skipped and exists stays false, so the run ends just as
        // it does when the window is gone.
        SkipOnFailure([&] { exists = window_.HostSize(width, height); });
        if (!exists) {
            break;
        }
        SkipOnFailure([&] { SetSceneSize(state, width, height); });
        SkipOnFailure([&] { window_.SetForeColor(static_cast<ColorRef>(show_.settings.UserColor.Get())); });
        SkipOnFailure([&] { InitScene(show_); });
        SkipOnFailure([&] { PrepareSprites(show_, window_.picName(), window_.DrawingTarget()); });
        // Clears the stop that ended the previous pass. It stays set if Stop or HostConfigured
        // came during the preparation, so that loop ends at once.
        state.StopRequested = stopping_ || resizePending_;
        SkipOnFailure([&] { RunShowLoop(show_, window_.DrawingTarget(), window_.Visibility()); });
        SkipOnFailure([&] { ReleaseSprites(show_); });
    }
}

void HostedForm::HostConfigured(std::int32_t width, std::int32_t height) {
    const ShowState& state = show_.state;
    // A configure at the scene's own size, such as the host reporting 640x480 again, leaves the
    // running show alone.
    if (width == state.SceneWidth && height == state.SceneHeight) {
        return;
    }
    resizePending_ = true;
    show_.state.StopRequested = true;
}

void HostedForm::HostDestroyed() {
    Stop();
}

void HostedForm::Stop() {
    stopping_ = true;
    show_.state.StopRequested = true;
}

void HostedSaverWindows::RunShowWindow(ShowContext& show) {
    HostedForm form(show, window_);
    // The form is attached only while it lives, so size changes and the window's end reach it
    // during Run and never after it returns.
    window_.Attach(&form);
    form.Run();
    window_.Attach(nullptr);
}

void HostedSaverWindows::RunPreviewWindow(ShowContext& show) {
    // The preview uses the same host window and life as the show.
    RunShowWindow(show);
}

} // namespace nimbolo
