// The enhanced motion model: every star and picture moves away from the
// centre with its own speed factors, faster as it comes nearer; stars near
// enough become discs; what leaves the scene or comes too near starts anew.
#include "common/Random.h"
#include "engine/CheckedMath.h"
#include "engine/FrameComposer.h"
#include "engine/Scene.h"
#include "settings/Settings.h"

#include <cstdlib>

namespace nimbolo {

// One axis of the enhanced model: the outward step DX (or DY) of speed factor
// times F, the signed box size SX (or SY) of a star, and the offset from the
// centre OX (or OY); then the move. `boxDivisor` is 8 horizontally and 6
// vertically.
template <typename Entry>
void FrameComposer::EnhancedAxis(Entry& entry, float& coordinate, std::int32_t speedFactor,
                                 std::int32_t centre, float& step, std::int32_t* boxSize, double boxDivisor,
                                 std::int16_t& offset) {
    const double depth = entry.Depth;
    if (coordinate < static_cast<double>(centre)) {
        SkipOnFailure([&] { step = CheckedSingle(-static_cast<double>(speedFactor) * values_.F); });
        if (boxSize != nullptr) {
            SkipOnFailure([&] { *boxSize = CheckedRound<std::int32_t>(-2 - (depth - step) / boxDivisor); });
            if (*boxSize > -3) {
                *boxSize = -3;
            }
        }
    } else {
        SkipOnFailure([&] { step = CheckedSingle(static_cast<double>(speedFactor) * values_.F); });
        if (boxSize != nullptr) {
            SkipOnFailure([&] { *boxSize = CheckedRound<std::int32_t>(2 + (depth + step) / boxDivisor); });
            if (*boxSize < 3) {
                *boxSize = 3;
            }
        }
    }
    SkipOnFailure([&] { offset = CheckedRound<std::int16_t>(coordinate - static_cast<double>(centre)); });
    // Divisions by ZoomDivisor; a zero divisor fails the move.
    if (zoom_ != 0) {
        SkipOnFailure([&] {
            coordinate = CheckedSingle(coordinate + static_cast<double>(step) +
                                       offset / static_cast<double>(zoom_) / zoom_);
        });
    }
}

void FrameComposer::EnhancedStars() {
    for (std::size_t k = 0; k < state_.Stars.size(); ++k) {
        StarRecord& star = state_.Stars[k];
        Deepen(star.Depth, 0.25);
        SkipOnFailure([&] { values_.F = CheckedSingle(static_cast<double>(star.Depth) * state_.WarpRamp); });
        EnhancedAxis(star, star.X, star.XStep, state_.CentreX, values_.DX, &values_.SX, 8.0, values_.OX);
        EnhancedAxis(star, star.Y, star.YStep, state_.CentreY, values_.DY, &values_.SY, 6.0, values_.OY);

        // Far stars are single white pixels; near ones discs whose box
        // reaches away from the centre.
        std::vector<std::uint32_t>& lives = show_.steps.StarLives;
        const DrawnEntry entry = Drawn(lives, static_cast<std::int32_t>(k), star.X, star.Y);
        if (std::abs(std::int64_t{values_.SX}) < 4 && std::abs(std::int64_t{values_.SY}) < 4) {
            SkipOnFailure([&] {
                DrawPoint(CheckedRound<std::int32_t>(star.X), CheckedRound<std::int32_t>(star.Y), StarWhite,
                          entry);
            });
        } else {
            SkipOnFailure([&] {
                DrawDisc(CheckedRound<std::int32_t>(star.X), CheckedRound<std::int32_t>(star.Y),
                         CheckedRound<std::int32_t>(static_cast<double>(star.X) + values_.SX),
                         CheckedRound<std::int32_t>(static_cast<double>(star.Y) + values_.SY), entry);
            });
        }

        // Each test sees the star as the test before left it.
        const auto index = static_cast<std::int16_t>(k + 1);
        const auto respawn = [&] {
            SpawnStar(show_, index);
            StartsAnew(lives, static_cast<std::int32_t>(k));
        };
        if (star.X < 0.0F || static_cast<double>(star.X) > state_.SceneWidth) {
            respawn();
        }
        if (star.Y < 0.0F || static_cast<double>(star.Y) > state_.SceneHeight) {
            respawn();
        }
        if (star.Depth > 30.0F) {
            respawn();
        }
    }
}

void FrameComposer::EnhancedPictures() {
    for (const std::int16_t index : state_.DrawOrder) {
        PicRecord& pic = Pic(index);
        Deepen(pic.Depth, 0.2);
        SkipOnFailure([&] { values_.F = CheckedSingle(static_cast<double>(pic.Depth) * state_.WarpRamp); });
        EnhancedAxis(pic, pic.X, pic.XStep, state_.CentreX, values_.DX, nullptr, 1.0, values_.OX);
        EnhancedAxis(pic, pic.Y, pic.YStep, state_.CentreY, values_.DY, nullptr, 1.0, values_.OY);
        ChooseLevel(pic.Depth);
        SkipOnFailure(
            [&] { values_.PX = CheckedRound<std::int32_t>(static_cast<double>(pic.X) - values_.HW); });
        SkipOnFailure(
            [&] { values_.PY = CheckedRound<std::int32_t>(static_cast<double>(pic.Y) - values_.HH); });
        const double x = pic.X;
        const double y = pic.Y;
        DrawPicture(index, pic, x, y);
        // Drawn once more at its old place; it shows at its new one from
        // the next frame on.
        if (x < -values_.HW || x > state_.SceneWidth + static_cast<double>(values_.HW) || y < -values_.HH ||
            y > state_.SceneHeight + static_cast<double>(values_.HH) || pic.Depth > 60.0F) {
            SpawnPic(show_, index);
            StartsAnew(show_.steps.PicLives, index - 1);
        }
    }
}

} // namespace nimbolo
