// Picks the show's monitors from what RandR and Xinerama report.
#include "platform/Monitors.h"

#include <algorithm>

namespace nimbolo {
namespace {

// Negative widths and heights count as zero, so those rectangles clip to nothing and are dropped.
// Repeats are compared after clipping, so two rectangles that differ only outside the root window
// are kept once, at the first one's place.
std::vector<ScreenRect> Cleaned(const std::vector<ScreenRect>& reported, std::int32_t rootWidth,
                                std::int32_t rootHeight) {
    std::vector<ScreenRect> kept;
    for (const ScreenRect& r : reported) {
        // 64-bit sums: a hostile server can report any 32-bit values.
        ScreenRect clipped;
        if (!ClipToArea(r.x, r.y, std::int64_t{r.x} + std::max(r.width, 0),
                        std::int64_t{r.y} + std::max(r.height, 0), rootWidth, rootHeight, clipped)) {
            continue;
        }
        if (std::find(kept.begin(), kept.end(), clipped) == kept.end()) {
            kept.push_back(clipped);
        }
    }
    return kept;
}

} // namespace

std::vector<ScreenRect> ChooseMonitors(const std::vector<ScreenRect>& randrMonitors,
                                       const std::vector<ScreenRect>& xineramaHeads, std::int32_t rootWidth,
                                       std::int32_t rootHeight) {
    std::vector<ScreenRect> randr = Cleaned(randrMonitors, rootWidth, rootHeight);
    std::vector<ScreenRect> xinerama = Cleaned(xineramaHeads, rootWidth, rootHeight);
    // RandR wins ties: 2 monitors against 2 heads gives RandR, while 1 against 3 gives Xinerama.
    if (!randr.empty() && randr.size() >= xinerama.size()) {
        return randr;
    }
    if (!xinerama.empty()) {
        return xinerama;
    }
    // A root window of no size gives no monitors at all rather than an empty one.
    if (rootWidth <= 0 || rootHeight <= 0) {
        return {};
    }
    return {ScreenRect{0, 0, rootWidth, rootHeight}};
}

} // namespace nimbolo
