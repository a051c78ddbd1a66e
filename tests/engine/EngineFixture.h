// A show that runs without a display: its own settings (the settings file's
// defaults), state, seeded generator and scripted system services.
#pragma once

#include "common/RowName.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "common/Random.h"
#include "support/FakeSystemServices.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nimbolo::test {

// The values a missing settings file gives, with a starfield of 10.
inline Settings DefaultSettings() {
    Settings settings;
    settings.Playspeed = 70;
    settings.NumPics = 15;
    settings.UserText = "ZEB";
    settings.UserColor = "16711680";
    settings.UserFntNm = "Arial";
    settings.UserFntBd = "-1";
    settings.UserFntIt = "-1";
    settings.UserFntSz = 24;
    settings.StarEnabl = -1;
    settings.NumStars = 10;
    return settings;
}


// Parameter rows print as their name rather than as raw bytes (which would
// include their padding). Test files bring it into their own namespace with
// `using test::PrintTo;` so that GoogleTest finds it.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

struct TestShow {
    explicit TestShow(std::uint64_t seed = 1) : random(seed) {}

    // Scene geometry as a saver window's load sets it.
    void SetScene(std::int32_t width, std::int32_t height) {
        state.SceneWidth = width;
        state.SceneHeight = height;
        state.CentreX = width / 2;
        state.CentreY = height / 2;
    }

    Settings settings = DefaultSettings();
    ShowState state;
    Random random;
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
};

} // namespace nimbolo::test
