// A show without a display: stands in for the saver windows (scene size,
// InitScene, PrepareSprites, the show loop, ReleaseSprites) with a drawing
// area in memory that gets the frames as a window would, and hands every
// finished frame to a callback. Frames show whole steps, one frame a step. Used by the engine tests and by
// the render_show tool.
#pragma once

#include "engine/ShowContext.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <QImage>

#include <functional>

namespace nimbolo::test {

class HeadlessShow final : public SaverWindows {
public:
    // Each frame arrives as an image that shares the drawing area's pixels;
    // copy it to keep it. Returning false stops the show, as a key would.
    using FrameHandler = std::function<bool(int frameNumber, const QImage& frame)>;

    HeadlessShow(int width, int height, FrameHandler handler);

    // Runs StartShow with this stand-in for the windows.
    void Run(ShowContext& show);

    // SaverWindows
    void RunShowWindow(ShowContext& show) override;
    void RunPreviewWindow(ShowContext& show) override;

    int FramesShown() const { return frames_; }

private:
    void Load(ShowContext& show);
    void Shown();

    int width_;
    int height_;
    FrameHandler handler_;
    MemoryFrameSink area_;
    PictureBox picName_;
    ShowContext* show_ = nullptr;
    int frames_ = 0;
};

} // namespace nimbolo::test
