// RenderFrame: one frame of the warp field. Stars, then the depth order, then
// the pictures, each in the stock or the enhanced motion model, composed in
// the back buffer; what changed goes to the frame sink.
#include "engine/RenderFrame.h"

#include "engine/ChangedArea.h"
#include "engine/FrameComposer.h"
#include "engine/ShowState.h"
#include "platform/FrameSink.h"
#include "settings/Settings.h"

namespace nimbolo {

FrameComposer::FrameComposer(ShowContext& show)
    : show_(show), settings_(show.settings), state_(show.state), buffers_(show.buffers),
      back_(show.buffers.BackBuffer.Surface), zoom_(show.state.ZoomDivisor), top_(TopSizeLevel(show)) {}

void FrameComposer::Move() {
    // The work lists keep their memory from frame to frame.
    buffers_.StarDraws.clear();
    buffers_.PictureDraws.clear();
    const bool stock = settings_.StockField != 0;
    if (stock) {
        driftX_ = StockDrift(state_.WarpSpeed, state_.CentreX);
        driftY_ = StockDrift(state_.WarpSpeed, state_.CentreY);
    }
    if (settings_.StarEnabl != 0) {
        stock ? StockStars() : EnhancedStars();
    }
    if (state_.PicsEnabled != 0) {
        // The pictures far to near; equal depths keep the last frame's order.
        SortDrawOrder(state_.DrawOrder, state_.Pics);
        stock ? StockPictures() : EnhancedPictures();
    }
}

void FrameComposer::DrawDisc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                             const DrawnEntry& entry) {
    buffers_.StarDraws.push_back({x1, y1, x2, y2, StarWhite, true, entry});
}

DrawnEntry FrameComposer::Drawn(const std::vector<std::uint32_t>& lives, std::int32_t index, double x,
                                double y) {
    const auto at = static_cast<std::size_t>(index);
    return {index, at < lives.size() ? lives[at] : 0U, static_cast<float>(x), static_cast<float>(y)};
}

void FrameComposer::StartsAnew(std::vector<std::uint32_t>& lives, std::int32_t index) {
    const auto at = static_cast<std::size_t>(index);
    if (at >= lives.size()) {
        lives.resize(at + 1, 0U);
    }
    ++lives[at];
}

void MoveScene(ShowContext& show) {
    FrameComposer(show).Move();
}

void ComposeFrame(ShowContext& show) {
    FrameComposer composer(show);
    composer.Move();
    composer.Paint();
}

void RenderFrame(ShowContext& show, FrameSink& frames) {
    MoveScene(show);
    PaintFrame(show, frames);
}

void PaintFrame(ShowContext& show, FrameSink& frames) {
    ShowState& state = show.state;
    SceneBuffers& buffers = show.buffers;
    const DirtyRegion& drawn = buffers.BackBufferDirty;
    // What the last frame drew is black after the compose: it changes too.
    // Without a record of it, the whole frame goes.
    const bool parts = !drawn.Whole();
    ChangedArea& changed = buffers.FrameChanges;
    const auto addDrawn = [&] {
        for (const DirtyRegion::Rect& rect : drawn.Rects()) {
            changed.Add(rect);
        }
    };
    if (parts) {
        changed.Reset(state.SceneWidth, state.SceneHeight);
        addDrawn();
    }
    FrameComposer(show).Paint();
    const Bitmap& frame = buffers.BackBuffer.Bitmap;
    if (!parts || drawn.Whole()) {
        frames.PutFrame(frame, state.SceneWidth, state.SceneHeight);
        return;
    }
    addDrawn();
    frames.PutFrameParts(frame, state.SceneWidth, state.SceneHeight, changed.Rects());
}

} // namespace nimbolo
