// The composition of one frame, shared by the renderer's files: the motion
// models (StockMotion.cpp, EnhancedMotion.cpp) move the scene and record what
// to draw in the show's work lists; painting (FramePainting.cpp) blackens
// what the last frame drew and paints the records into the back buffer.
#pragma once

#include "engine/CheckedMath.h"
#include "engine/SceneBuffers.h"
#include "engine/SceneSteps.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/SizeTable.h"

#include <cstdint>
#include <optional>

namespace nimbolo {

struct Settings;

// Enhanced stars are white points and discs.
inline constexpr ColorRef StarWhite = 0xFFFFFF;

// The stock model's per-frame drift along one axis; empty when it cannot be
// computed, which keeps that coordinate still for the frame.
std::optional<std::int32_t> StockDrift(std::int16_t warpSpeed, std::int32_t centre);

// The working values of one frame. They start at 0 with every frame and carry
// over from one entry to the next within it, so a step that fails leaves the
// value the previous entry computed.
struct FrameValues {
    float F = 0.0F;
    float DX = 0.0F;
    float DY = 0.0F;
    std::int16_t OX = 0;
    std::int16_t OY = 0;
    std::int32_t SX = 0;
    std::int32_t SY = 0;
    std::int16_t L = 0;
    std::int16_t HW = 0;
    std::int16_t HH = 0;
    std::int32_t PX = 0;
    std::int32_t PY = 0;
};

class FrameComposer {
public:
    explicit FrameComposer(ShowContext& show);

    // One step of the scene: everything moves and what to draw is recorded
    // in the show's work lists.
    void Move();
    // Blackens the buffer (except where a picture will overwrite
    // everything), then paints the stars and pictures of the work lists in
    // the order they were recorded.
    void Paint();

private:
    // Recording, during the motion step.
    void DrawPoint(std::int32_t x, std::int32_t y, ColorRef colour, const DrawnEntry& entry) {
        buffers_.StarDraws.push_back({x, y, x, y, colour, false, entry});
    }
    void DrawDisc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  const DrawnEntry& entry);
    // The picture at (PX, PY) in the size level L, in its colour; centred on
    // (x, y).
    void DrawPicture(std::int16_t index, const PicRecord& pic, double x, double y) {
        buffers_.PictureDraws.push_back({values_.L, values_.PX, values_.PY, pic.ColourIndex,
                                         Drawn(show_.steps.PicLives, index - 1, x, y)});
    }
    // The draw's entry, with the lives it has had so far.
    static DrawnEntry Drawn(const std::vector<std::uint32_t>& lives, std::int32_t index, double x, double y);
    // The entry starts anew: its next draw belongs to another life.
    static void StartsAnew(std::vector<std::uint32_t>& lives, std::int32_t index);

    // Steps both models share.
    void Deepen(float& depth, double increment);
    void ChooseLevel(float depth);
    PicRecord& Pic(std::int16_t index) { return state_.Pics[static_cast<std::size_t>(index - 1)]; }

    // The stock model.
    void StockMove(float& coordinate, const std::optional<std::int32_t>& drift);
    bool OutsideStockField(float x, float y) const;
    void StockRecycle(float& x, float& y);
    void StockStars();
    void StockPictures();

    // The enhanced model.
    template <typename Entry>
    void EnhancedAxis(Entry& entry, float& coordinate, std::int32_t speedFactor, std::int32_t centre,
                      float& step, std::int32_t* boxSize, double boxDivisor, std::int16_t& offset);
    void EnhancedStars();
    void EnhancedPictures();

    // Painting.
    const Sprite* SpriteFor(const PictureDraw& picture) const;
    void Blacken();
    void CoverPicture(TileCover& cover, const PictureDraw& picture) const;
    void MarkDrawn(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    void MarkChanged(const Sprite& sprite, std::size_t index, const PictureDraw& picture);
    void PaintStar(const StarDraw& star);
    void PaintPicture(const PictureDraw& picture);

    ShowContext& show_;
    const Settings& settings_;
    ShowState& state_;
    SceneBuffers& buffers_;
    Surface& back_;
    const std::int16_t zoom_;
    const std::int16_t top_;
    FrameValues values_;
    std::optional<std::int32_t> driftX_;
    std::optional<std::int32_t> driftY_;
};

// The two steps below run for every star or picture of a frame: defined
// here, so that the motion models inline them.

// Depth grows by a share of itself plus a constant; a zero ZoomDivisor
// fails the division, and the step is skipped without raising.
inline void FrameComposer::Deepen(float& depth, double increment) {
    if (zoom_ != 0) {
        SkipOnFailure([&] { depth = CheckedSingle(depth + static_cast<double>(depth) / zoom_ + increment); });
    }
}

// L from the depth, clamped to 1 and the top level; HW and HH from it.
inline void FrameComposer::ChooseLevel(float depth) {
    // A level beyond 16 bits (a stock picture hovering for hundreds of
    // frames) fails, and L keeps the previous picture's value.
    if (const std::optional<std::int16_t> level = SizeLevelForDepth(depth, state_.SizeLevels)) {
        values_.L = *level;
    }
    if (values_.L > top_) {
        values_.L = top_;
    } else if (values_.L < 1) {
        values_.L = 1;
    }
    const SizeEntry& entry = state_.SizeTable.Level(values_.L);
    SkipOnFailure([&] { values_.HW = CheckedInteger<std::int16_t>(entry.Width / 2); });
    SkipOnFailure([&] { values_.HH = CheckedInteger<std::int16_t>(entry.Height / 2); });
}

} // namespace nimbolo
