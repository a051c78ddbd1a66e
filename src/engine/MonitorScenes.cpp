// Lays out one scene per monitor and finds the screen's uncovered parts.
#include "engine/MonitorScenes.h"

#include <algorithm>
#include <utility>

namespace nimbolo {
namespace {

std::int64_t Right(const ScreenRect& r) {
    return std::int64_t{r.x} + r.width;
}
std::int64_t Bottom(const ScreenRect& r) {
    return std::int64_t{r.y} + r.height;
}

// The parts of the root outside every monitor: the screen is cut into bands
// at every monitor's top and bottom; in each band the monitors' spans are
// merged and the gaps between them are black. A gap that continues one of
// the band above (same columns) grows that rectangle instead.
std::vector<ScreenRect> Uncovered(std::int32_t rootWidth, std::int32_t rootHeight,
                                  const std::vector<ScreenRect>& monitors) {
    std::vector<std::int64_t> cuts{0, rootHeight};
    for (const ScreenRect& m : monitors) {
        cuts.push_back(std::clamp<std::int64_t>(m.y, 0, rootHeight));
        cuts.push_back(std::clamp<std::int64_t>(Bottom(m), 0, rootHeight));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<ScreenRect> black;
    std::vector<std::size_t> open; // black rectangles that reach the current band's top
    for (std::size_t band = 0; band + 1 < cuts.size(); ++band) {
        const std::int64_t top = cuts[band];
        const std::int64_t bottom = cuts[band + 1];
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
        for (const ScreenRect& m : monitors) {
            if (m.y <= top && Bottom(m) >= bottom) {
                spans.emplace_back(std::clamp<std::int64_t>(m.x, 0, rootWidth),
                                   std::clamp<std::int64_t>(Right(m), 0, rootWidth));
            }
        }
        std::sort(spans.begin(), spans.end());
        std::vector<std::size_t> nextOpen;
        const auto addGap = [&](std::int64_t left, std::int64_t right) {
            if (right <= left) {
                return;
            }
            for (std::size_t index : open) {
                ScreenRect& above = black[index];
                if (above.x == left && Right(above) == right) {
                    above.height = static_cast<std::int32_t>(bottom - above.y);
                    nextOpen.push_back(index);
                    return;
                }
            }
            black.push_back({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                             static_cast<std::int32_t>(right - left),
                             static_cast<std::int32_t>(bottom - top)});
            nextOpen.push_back(black.size() - 1);
        };
        std::int64_t covered = 0;
        for (const auto& [left, right] : spans) {
            addGap(covered, left);
            covered = std::max(covered, right);
        }
        addGap(covered, rootWidth);
        open = std::move(nextOpen);
    }
    return black;
}

} // namespace

MonitorLayout LayOutMonitors(std::int32_t rootWidth, std::int32_t rootHeight,
                             const std::vector<ScreenRect>& monitors) {
    MonitorLayout layout;
    rootWidth = std::max(rootWidth, 0);
    rootHeight = std::max(rootHeight, 0);
    for (const ScreenRect& m : monitors) {
        layout.scenes.push_back({m, static_cast<std::int32_t>(std::int64_t{m.x} + m.width / 2),
                                 static_cast<std::int32_t>(std::int64_t{m.y} + m.height / 2)});
    }
    layout.black = Uncovered(rootWidth, rootHeight, monitors);
    return layout;
}

} // namespace nimbolo
