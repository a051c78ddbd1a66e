// The parts of the back buffer that the last frame drew on. Only they need
// blackening before the next frame; the rest is still black. Clearing them
// instead of the whole buffer gives the same black frame for far fewer
// pixels when the pictures are small.
#pragma once

#include <cstdint>
#include <vector>

namespace nimbolo {

class DirtyRegion {
public:
    struct Rect {
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
    };

    // Everything may hold drawing (a new back buffer, or one whose history is
    // unknown).
    void MarkWhole() {
        whole_ = true;
        rects_.clear();
        area_ = 0;
    }
    // Nothing is drawn: the buffer was just blackened.
    void MarkClean() {
        whole_ = false;
        rects_.clear();
        area_ = 0;
    }
    bool Whole() const { return whole_; }
    const std::vector<Rect>& Rects() const { return rects_; }

    // Records a drawn rectangle, clipped to the scene. Once the rectangles
    // cover more than half of the scene, clearing it whole is cheaper.
    void Add(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, std::int32_t sceneWidth,
             std::int32_t sceneHeight) {
        if (whole_) {
            return;
        }
        const std::int64_t left = x < 0 ? 0 : x;
        const std::int64_t top = y < 0 ? 0 : y;
        const std::int64_t right = x + width > sceneWidth ? sceneWidth : x + width;
        const std::int64_t bottom = y + height > sceneHeight ? sceneHeight : y + height;
        if (left >= right || top >= bottom) {
            return;
        }
        area_ += (right - left) * (bottom - top);
        if (area_ * 2 > std::int64_t{sceneWidth} * sceneHeight) {
            MarkWhole();
            return;
        }
        rects_.push_back({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)});
    }

private:
    bool whole_ = true;
    std::vector<Rect> rects_;
    std::int64_t area_ = 0;
};

} // namespace nimbolo
