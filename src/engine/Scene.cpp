// Creation of the scene, and SpawnPic and SpawnStar over the placement rule.
#include "engine/Scene.h"

#include "common/CommonRoutines.h"
#include "engine/CheckedMath.h"
#include "engine/Placement.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"

#include <algorithm>

namespace nimbolo {

// Integer halves give the centre: an 801 x 600 scene has its centre at (400, 300).
void SetSceneSize(ShowState& state, std::int32_t width, std::int32_t height) {
    state.SceneWidth = width;
    state.SceneHeight = height;
    state.CentreX = width / 2;
    state.CentreY = height / 2;
}

namespace {

// X is placed before Y and both share one retries counter. Depth and speed factors are set only
// after both coordinates are new.
template <typename Entry> void Place(ShowContext& show, Entry& entry) {
    const ShowState& state = show.state;
    std::int16_t retries = 0;
    PlaceCoordinate(entry.X, state.SceneWidth, state.CentreX, retries,
                    [&] { return RandomPick(show.random, show.services, state.SceneWidth, state.CentreX); });
    PlaceCoordinate(entry.Y, state.SceneHeight, state.CentreY, retries,
                    [&] { return RandomPick(show.random, show.services, state.SceneHeight, state.CentreY); });
    entry.Depth = 0.0F;
    SetSpeedFactors(entry, state.CentreX, state.CentreY);
}

// Takes a 1-based index, so index 1 is element 0. An index of 0, a negative one or one past the
// list's size goes to Raise(9) instead of reading out of range.
template <typename Entry> Entry& EntryAt(std::vector<Entry>& list, std::int16_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > list.size()) {
        Raise(9);
    }
    return list[static_cast<std::size_t>(index - 1)];
}

} // namespace

std::int16_t ScenePicCount(const Settings& settings) {
    return std::clamp<std::int16_t>(settings.NumPics, 0, MaxScenePics);
}

std::int16_t SceneStarCount(const Settings& settings) {
    return std::clamp<std::int16_t>(settings.NumStars, 0, MaxSceneStars);
}

void InitScene(ShowContext& show) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;
    // A new scene starts its steps and its clock afresh.
    show.steps = SceneSteps{};
    // The list is refilled with fresh records before any spawn, because SpawnPic finds each entry
    // through EntryAt and would raise for an index beyond the old size.
    if (state.PicsEnabled != 0) {
        const std::int16_t count = ScenePicCount(settings);
        state.Pics.assign(static_cast<std::size_t>(count), PicRecord{});
        // Counts from 1 to match the 1-based indices; a count of 0 spawns nothing.
        for (std::int32_t i = 1; i <= count; ++i) {
            SpawnPic(show, static_cast<std::int16_t>(i));
        }
    }
    if (settings.StarEnabl != 0) {
        const std::int16_t count = SceneStarCount(settings);
        state.Stars.assign(static_cast<std::size_t>(count), StarRecord{});
        for (std::int32_t i = 1; i <= count; ++i) {
            SpawnStar(show, static_cast<std::int16_t>(i));
        }
    }
}

void SpawnPic(ShowContext& show, std::int16_t index) {
    ShowState& state = show.state;
    PicRecord& pic = EntryAt(state.Pics, index);
    Place(show, pic);
    // The previous spawn's colour is passed to the pick. If the pick fails, the picture keeps its
    // old colour, and that colour still becomes LastColourIndex for the next spawn.
    if (show.settings.RandColor != 0) {
        SkipOnFailure(
            [&] { pic.ColourIndex = RandomPick(show.random, show.services, 5, state.LastColourIndex); });
        state.LastColourIndex = pic.ColourIndex;
    }
}

// The same placement as a picture's, without a colour.
void SpawnStar(ShowContext& show, std::int16_t index) {
    Place(show, EntryAt(show.state.Stars, index));
}

} // namespace nimbolo
