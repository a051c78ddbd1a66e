// How a show that covers the whole screen is laid out over the monitors: one
// scene per monitor, of that monitor's size and centred on it, and the parts
// of the screen no monitor shows, which stay black.
#pragma once

#include "platform/Monitors.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

struct MonitorScene {
    // The scene's place in the window that covers the root window.
    ScreenRect place;
    // Its centre, where the flight starts.
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
};

struct MonitorLayout {
    std::vector<MonitorScene> scenes;
    // Disjoint rectangles that together cover every pixel of the root window
    // outside every monitor, in rows from the top.
    std::vector<ScreenRect> black;
};

// The layout for a root window of the given size and the monitors as
// ChooseMonitors gives them (inside the root, no repeats). Monitors may
// overlap; each keeps its whole scene.
MonitorLayout LayOutMonitors(std::int32_t rootWidth, std::int32_t rootHeight,
                             const std::vector<ScreenRect>& monitors);

} // namespace nimbolo
