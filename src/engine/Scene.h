// The scene of a show: creating the flying pictures and the stars, and giving
// one of them a new start position.
#pragma once

#include "engine/ShowContext.h"

#include <cstdint>

namespace nimbolo {

struct Settings;

// The setup dialog keeps NumPics in 5 to 75 and NumStars in 10 to 200; a
// hand-edited file may hold anything up to 32,767. A scene holds at most these
// many pictures and stars (larger counts are cut to them, counts below 1 give
// none), so that a hand-edited count cannot stall the start or the frames. The
// file itself keeps what the user wrote.
inline constexpr std::int16_t MaxScenePics = 4800;
inline constexpr std::int16_t MaxSceneStars = 4800;

// NumPics and NumStars within 0 to the caps above.
std::int16_t ScenePicCount(const Settings& settings);
std::int16_t SceneStarCount(const Settings& settings);

// The scene is width x height and its flights start from its centre.
void SetSceneSize(ShowState& state, std::int32_t width, std::int32_t height);

// Allocates and places ScenePicCount pictures (when PicsEnabled) and
// SceneStarCount stars (when StarEnabl) afresh; a list whose flag is off is left as it was. Needs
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
