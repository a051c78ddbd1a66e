// frmPrev's load, message event and unload, each step skipped on failure.
#include "windows/PreviewForm.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "settings/Settings.h"

namespace nimbolo {

PreviewForm::PreviewForm(ShowContext& show, PreviewFormWindow& window) : show_(show), window_(window) {}

void PreviewForm::Load() {
    ShowState& state = show_.state;
    SkipOnFailure([&] { window_.HookCloseMessage(); });
    Rect rect;
    // When GetClientRect fails or throws, rect stays as constructed, and Picture1 and the scene
    // take its sizes.
    SkipOnFailure([&] { window_.GetClientRect(state.PreviewParent, rect); });
    const std::int32_t width = rect.width;
    const std::int32_t height = rect.height;
    SkipOnFailure([&] { window_.MovePicture1(0, 0, width, height); });
    SkipOnFailure([&] { window_.SetParentOfPicture1(state.PreviewParent); });
    SkipOnFailure([&] { SetSceneSize(state, width, height); });
    SkipOnFailure([&] { window_.SetForeColor(static_cast<ColorRef>(show_.settings.UserColor.Get())); });
    SkipOnFailure([&] { InitScene(show_); });
    SkipOnFailure([&] { PrepareSprites(show_, window_.picName(), window_.DrawingTarget()); });
    // A close or a stop that came while the sprites were prepared is kept.
    if (!stopRequestedEarly_) {
        state.StopRequested = false;
    }
    SkipOnFailure([&] { window_.SetMousePointer(MousePointer::Default); });
    SkipOnFailure([&] { show_.services.SetMousePointer(MousePointer::Default); });
    SkipOnFailure(
        [&] { RunPreviewLoop(show_, window_.DrawingTarget(), window_.Windows(), window_.Visibility()); });
    // Reached however the loop ended, including when it threw.
    Unload();
}

void PreviewForm::MessageEvent(std::int32_t message) {
    // Closes after Unload are dropped, and every message other than WM_CLOSE (16) is ignored.
    if (message != WM_CLOSE || unloaded_) {
        return;
    }
    SkipOnFailure([&] { window_.ReturnPicture1ToForm(); });
    // Sets stopRequestedEarly_ too, so a close before the loop starts survives Load's clearing and
    // the loop ends at once.
    RequestStop();
}

void PreviewForm::RequestStop() {
    // Never reset, so a stop asked for at any point before the clearing in Load stays in force.
    stopRequestedEarly_ = true;
    show_.state.StopRequested = true;
}

void PreviewForm::Unload() {
    // Set before the sprites are released, so a close arriving meanwhile is ignored.
    unloaded_ = true;
    SkipOnFailure([&] { ReleaseSprites(show_); });
}

} // namespace nimbolo
