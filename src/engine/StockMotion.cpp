// The stock motion model: every star and picture drifts outwards from the
// centre by a fixed share of its offset plus a constant, and is recycled into
// the middle of the scene once it leaves the field.
#include "common/Random.h"
#include "engine/CheckedMath.h"
#include "engine/FrameComposer.h"
#include "engine/Scene.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace nimbolo {
namespace {

// Grey of a stock star; levels above 255 show as 255.
ColorRef StarGrey(std::int16_t brightness) {
    const int level = std::clamp<int>(brightness, 0, 255);
    return RGB(level, level, level);
}

} // namespace

// The stock model's per-frame drift, (WarpSpeed * 3) \ (centre \ 3) with the
// product in 16 bits; empty when it cannot be computed (a centre below 3),
// which keeps that coordinate still for the frame.
std::optional<std::int32_t> StockDrift(std::int16_t warpSpeed, std::int32_t centre) {
    std::optional<std::int32_t> drift;
    SkipOnFailure([&] {
        const auto product = CheckedInteger<std::int16_t>(std::int32_t{warpSpeed} * 3);
        drift = CheckedInteger<std::int32_t>(CheckedQuotient(product, centre / 3));
    });
    return drift;
}

void FrameComposer::StockMove(float& coordinate, const std::optional<std::int32_t>& drift) {
    if (drift) {
        SkipOnFailure([&] { coordinate = CheckedSingle(coordinate * 1.05 + *drift); });
    }
}

bool FrameComposer::OutsideStockField(float x, float y) const {
    return std::fabs(x) > static_cast<double>(state_.CentreX) ||
           std::fabs(y) > static_cast<double>(state_.CentreY);
}

// New offsets about the middle half of the scene around the centre.
void FrameComposer::StockRecycle(float& x, float& y) {
    const double r1 = show_.random.Next();
    SkipOnFailure([&] { x = CheckedSingle(r1 * state_.CentreX - state_.SceneWidth / 4); });
    const double r2 = show_.random.Next();
    SkipOnFailure([&] { y = CheckedSingle(r2 * state_.CentreY - state_.SceneHeight / 4); });
}

void FrameComposer::StockStars() {
    std::vector<std::uint32_t>& lives = show_.steps.StarLives;
    for (std::size_t k = 0; k < state_.Stars.size(); ++k) {
        StarRecord& star = state_.Stars[k];
        StockMove(star.X, driftX_);
        StockMove(star.Y, driftY_);
        // Beyond 32,767 the step fails and the brightness stays (it shows
        // as 255 anyway).
        TryRound(star.Brightness * 1.2, star.Brightness);
        if (OutsideStockField(star.X, star.Y)) {
            StockRecycle(star.X, star.Y);
            const double r3 = show_.random.Next();
            SkipOnFailure([&] { star.Brightness = CheckedRound<std::int16_t>(r3 * 20 + 50); });
            StartsAnew(lives, static_cast<std::int32_t>(k));
        }
    }
    for (std::size_t k = 0; k < state_.Stars.size(); ++k) {
        const StarRecord& star = state_.Stars[k];
        const double x = state_.SceneWidth / 2 + static_cast<double>(star.X);
        const double y = state_.SceneHeight / 2 + static_cast<double>(star.Y);
        SkipOnFailure([&] {
            DrawPoint(CheckedRound<std::int32_t>(x), CheckedRound<std::int32_t>(y), StarGrey(star.Brightness),
                      Drawn(lives, static_cast<std::int32_t>(k), x, y));
        });
    }
}

void FrameComposer::StockPictures() {
    for (const std::int16_t index : state_.DrawOrder) {
        PicRecord& pic = Pic(index);
        StockMove(pic.X, driftX_);
        StockMove(pic.Y, driftY_);
        Deepen(pic.Depth, 0.2);
        if (OutsideStockField(pic.X, pic.Y)) {
            // Colour and speed factors stay: a stock picture keeps its
            // colour for the whole show.
            StockRecycle(pic.X, pic.Y);
            pic.Depth = 0.0F;
            StartsAnew(show_.steps.PicLives, index - 1);
        }
    }
    for (const std::int16_t index : state_.DrawOrder) {
        const PicRecord& pic = Pic(index);
        ChooseLevel(pic.Depth);
        SkipOnFailure([&] {
            values_.PX =
                CheckedRound<std::int32_t>(state_.SceneWidth / 2 + static_cast<double>(pic.X) - values_.HW);
        });
        SkipOnFailure([&] {
            values_.PY =
                CheckedRound<std::int32_t>(state_.SceneHeight / 2 + static_cast<double>(pic.Y) - values_.HH);
        });
        DrawPicture(index, pic, state_.SceneWidth / 2 + static_cast<double>(pic.X),
                    state_.SceneHeight / 2 + static_cast<double>(pic.Y));
    }
}

} // namespace nimbolo
