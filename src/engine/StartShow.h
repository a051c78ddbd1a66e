// Starting a show: the show parameters derived from the settings, and the
// saver window (full screen or preview) opened modally through a seam that
// the windows area implements.
#pragma once

#include "engine/ShowContext.h"

namespace nimbolo {

// The two saver windows. Each call opens its window modally and returns when
// the window has unloaded. While loading, the window sets SceneWidth,
// SceneHeight, CentreX and CentreY, calls InitScene and PrepareSprites, and
// then runs the show loop (RunShowLoop or RunPreviewLoop); its unload calls
// ReleaseSprites.
class SaverWindows {
public:
    virtual ~SaverWindows() = default;
    // frmShow: covers the screen; started with MouseMoveCount 0 and the
    // application's pointer set to the hourglass.
    virtual void RunShowWindow(ShowContext& show) = 0;
    // frmPrev: draws inside the window PreviewParent.
    virtual void RunPreviewWindow(ShowContext& show) = 0;
};

// Sets SizeLevels, StopRequested, ZoomDivisor, DrawOrder, WarpRamp, WarpSpeed
// and PicsEnabled from the settings, in that order, each step
// skipped when it fails; then opens the preview window in preview mode, or
// else the full-screen window. Returns when that window has unloaded.
void StartShow(ShowContext& show, SaverWindows& windows);

} // namespace nimbolo
