// A show that runs without a display: its own settings (the settings file's
// defaults), state, seeded generator and scripted system services.
#pragma once

#include "common/RowName.h"
#include "support/PrintRow.h"
#include "engine/ShowContext.h"
#include "engine/Scene.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "common/Random.h"
#include "support/FakeSystemServices.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nimbolo::test {

// The values a missing settings file gives (no program folder), with a
// starfield of 10.
inline Settings DefaultSettings() {
    Settings settings = nimbolo::DefaultSettings("");
    settings.NumStars = 10;
    return settings;
}

struct TestShow {
    explicit TestShow(std::uint64_t seed = 1) : random(seed) {}

    // Scene geometry as a saver window's load sets it.
    void SetScene(std::int32_t width, std::int32_t height) {
        SetSceneSize(state, width, height);
    }

    Settings settings = DefaultSettings();
    ShowState state;
    Random random;
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
};

} // namespace nimbolo::test
