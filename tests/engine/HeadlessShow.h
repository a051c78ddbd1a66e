// A show without a display: stands in for the saver windows (scene size,
// InitScene, PrepareSprites, the show loop, ReleaseSprites) with an
// off-screen drawing area, and hands every finished frame to a callback.
// Used by the engine tests and by the render_show tool.
#pragma once

#include "engine/RenderFrame.h"
#include "engine/ShowContext.h"
#include "engine/StartShow.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/Gdi.h"

#include <QImage>

#include <functional>

namespace nimbolo::test {

class HeadlessShow final : public SaverWindows, public FrameTarget {
public:
    // Each frame arrives as an image that shares the drawing area's pixels;
    // copy it to keep it. Returning false stops the show, as a key would.
    using FrameSink = std::function<bool(int frameNumber, const QImage& frame)>;

    HeadlessShow(int width, int height, FrameSink sink);

    // Runs StartShow with this stand-in for the windows.
    void Run(ShowContext& show);

    // SaverWindows
    void RunShowWindow(ShowContext& show) override;
    void RunPreviewWindow(ShowContext& show) override;

    // FrameTarget
    Surface& WindowSurface() override { return window_; }
    void Present() override;

    int FramesShown() const { return frames_; }

private:
    void Load(ShowContext& show);

    int width_;
    int height_;
    FrameSink sink_;
    Surface window_;
    Bitmap windowBitmap_;
    PictureBox picName_;
    ShowContext* show_ = nullptr;
    int frames_ = 0;
};

} // namespace nimbolo::test
