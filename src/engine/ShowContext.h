// What the engine's routines work on: the settings, the show's state, the
// program's random generator and the platform's services. Passed by
// reference, so that two shows can run side by side in one process.
#pragma once

namespace nimbolo {

struct Settings;
struct ShowState;
class Random;
class SystemServices;

struct ShowContext {
    Settings& settings;
    ShowState& state;
    Random& random;
    SystemServices& services;
};

} // namespace nimbolo
