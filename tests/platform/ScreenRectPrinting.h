// Screen rectangles as WIDTHxHEIGHT+X+Y in test failures, as xrandr writes them.
#pragma once

#include "platform/Monitors.h"

#include <ostream>

namespace nimbolo {

inline void PrintTo(const ScreenRect& r, std::ostream* out) {
    *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

} // namespace nimbolo
