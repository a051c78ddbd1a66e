// The monitors of the display as rectangles of the root window, and the rule
// that picks them from what the server reports. No Qt, no X11: the show's
// layout and the tests use it as it is.
#pragma once

#include "platform/raster/Rect.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

// A rectangle of the root window, in pixels.
using ScreenRect = Rect;

// The monitors to show on, from the two lists the server can give: RandR's
// monitors and Xinerama's heads. Each list is first clipped to the root
// window, rectangles left empty are dropped and repeats (cloned outputs)
// kept once. RandR wins unless Xinerama has more heads (a server that keeps
// RandR at one screen while Xinerama splits it); with neither, the whole root
// window is one monitor. The order within a list is the server's.
std::vector<ScreenRect> ChooseMonitors(const std::vector<ScreenRect>& randrMonitors,
                                       const std::vector<ScreenRect>& xineramaHeads, std::int32_t rootWidth,
                                       std::int32_t rootHeight);

// Reads the display's monitors; the X11 implementation asks the server, tests
// give fixed lists.
class MonitorSource {
public:
    virtual ~MonitorSource() = default;
    virtual std::vector<ScreenRect> Monitors() = 0;
};

} // namespace nimbolo
