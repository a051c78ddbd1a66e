// One show: what the engine's routines work on. The settings, the show's
// state, the random generator and the platform's services are the caller's;
// the buffers the show draws with are its own. Passed by reference, so that
// several shows can run side by side in one process.
#pragma once

#include "engine/SceneBuffers.h"
#include "engine/SceneSteps.h"

namespace nimbolo {

struct Settings;
struct ShowState;
class Random;
class SystemServices;

struct ShowContext {
    ShowContext(Settings& settings_, ShowState& state_, Random& random_, SystemServices& services_)
        : settings(settings_), state(state_), random(random_), services(services_) {}
    ShowContext(const ShowContext&) = delete;
    ShowContext& operator=(const ShowContext&) = delete;
    ShowContext(ShowContext&&) = default;

    Settings& settings;
    ShowState& state;
    Random& random;
    SystemServices& services;
    SceneBuffers buffers;
    // The scene's steps on its clock; begun anew with every scene.
    SceneSteps steps;
};

} // namespace nimbolo
