// Small routines the whole program shares: joining paths, testing for a file,
// drawing a random integer that avoids one value and centring a dialog on the
// screen.
#pragma once

#include "common/Random.h"
#include "platform/SystemServices.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbolo {

// directory + name with exactly one '/' between them when the directory does
// not already end in one; an empty name gives the directory with one trailing '/'.
std::string JoinPath(std::string_view directory, std::string_view name);

// -1 when the pattern names at least one regular, non-hidden file; 0
// otherwise, also for a malformed path. Wildcards (* and ? only) count in the
// file name alone: a folder part holding one matches nothing, so at most one
// folder is read. Never fails.
std::int16_t FileExists(std::string_view path);

// A random integer in 0 to n - 1 that differs from avoid where it can. The
// generator is reseeded from the clock on every call; see CommonRoutines.cpp
// for the exact distribution.
std::int16_t RandomPick(Random& random, SystemServices& clock, std::int32_t n, std::int32_t avoid);

enum class FormWindowState : std::int16_t { Normal = 0, Minimized = 1, Maximized = 2 };

// A dialog's outer geometry in twips, as the forms toolkit gives it.
struct FormGeometry {
    double Left = 0.0;
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    FormWindowState WindowState = FormWindowState::Normal;
};

// Centres the form on a screen of the given size (twips), never above or left
// of the screen's corner. A minimised or maximised form stays where it is. An
// offset beyond 16 bits raises error 6 before anything moves.
void CentreForm(FormGeometry& form, double screenWidth, double screenHeight);

} // namespace nimbolo
