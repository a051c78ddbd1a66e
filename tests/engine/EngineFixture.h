// A show that runs without a display: its own settings (the settings file's
// defaults), state, seeded generator and scripted system services.
#pragma once

#include "common/Random.h"
#include "common/RowName.h"
#include "engine/Scene.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "support/FakeSystemServices.h"
#include "support/PrintRow.h"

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

// Strip k of the show's prepared sprites on a surface of its own (absent
// when there is none), so that tests read its pixels with GetPixel.
inline MemorySurface StripSurface(const ShowContext& show, std::size_t k) {
    if (!show.buffers.Sprites || k >= show.buffers.Sprites->strips.size()) {
        return {};
    }
    const Bitmap& colour = show.buffers.Sprites->strips[k].Colour();
    return colour ? MemorySurface::Holding(colour.TopRows(colour.Height())) : MemorySurface{};
}

// The opacity the prepared picture is blended by; empty when it is not.
inline const AlphaPlane& PreparedAlpha(const ShowContext& show) {
    static const AlphaPlane none;
    return show.buffers.Sprites && !show.buffers.Sprites->strips.empty()
               ? show.buffers.Sprites->strips[0].Alpha()
               : none;
}

struct TestShow {
    explicit TestShow(std::uint64_t seed = 1) : random(seed) {}

    // Scene geometry as a saver window's load sets it.
    void SetScene(std::int32_t width, std::int32_t height) { SetSceneSize(state, width, height); }

    Settings settings = DefaultSettings();
    ShowState state;
    Random random;
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
};

} // namespace nimbolo::test
