// What sprite preparation makes for the frames to draw from: the strips as
// sprites (pixels, how they combine and their plans, all decided once), and
// which strip a picture is drawn from. Made once and then only read, so the
// shows of one window share it.
#pragma once

#include "platform/raster/Sprite.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbolo {

struct PreparedSprites {
    // Strip 0, or strips 0 to 4 (one per colour) in random-colour message
    // mode. A sprite's regions are the size levels: region L - 1 is level L.
    std::vector<Sprite> strips;
    // Whether a picture is drawn from the strip of its colour index.
    bool byColour = false;

    // The strip a picture of that colour index is drawn from; null when there
    // is none.
    const Sprite* For(std::int16_t colourIndex) const {
        if (!byColour) {
            return strips.empty() ? nullptr : &strips.front();
        }
        const auto index = static_cast<std::size_t>(colourIndex);
        return colourIndex >= 0 && index < strips.size() ? &strips[index] : nullptr;
    }
};

} // namespace nimbolo
