// The scene of a show: creating the flying pictures and the stars, and giving
// one of them a new start position.
#pragma once

#include "engine/ShowContext.h"

#include <cstdint>

namespace nimbolo {

// Allocates and places the pictures (when PicsEnabled) and the stars (when
// StarEnabl) afresh; a list whose flag is off is left as it was. Needs
// PicsEnabled from StartShow and the scene geometry from the window. Has no
// failure handling of its own: a failure ends it and reaches the caller.
void InitScene(ShowContext& show);

// Gives picture `index` (1-based) a new start position and depth 0, and a
// colour different from the previous picture's when RandColor is set. Each
// failing step is skipped.
void SpawnPic(ShowContext& show, std::int16_t index);

// Gives star `index` (1-based) a new start position and depth 0; Brightness
// is left alone.
void SpawnStar(ShowContext& show, std::int16_t index);

} // namespace nimbolo
