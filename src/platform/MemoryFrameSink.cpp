// The in-memory drawing area: parts of frames copied row by row.
#include "platform/MemoryFrameSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nimbolo {

// A refresh rate that is not above zero, or not a number, falls back to DefaultRefreshRate, so
// RefreshInterval always divides by a positive value.
MemoryFrameSink::MemoryFrameSink(int width, int height, Xrgb fill, double refreshRate)
    : screen_(Bitmap::Create(PixelFormat::Xrgb32, width, height)),
      refreshRate_(refreshRate > 0 ? refreshRate : DefaultRefreshRate) {
    const PixelBuffer& screen = screen_.Pixels();
    for (int y = 0; y < screen.height; ++y) {
        std::fill_n(screen.ColourRow(y), screen.width, fill);
    }
}

Bitmap MemoryFrameSink::MakeBackBuffer(int width, int height) {
    return Bitmap::Create(PixelFormat::Xrgb32, width, height);
}

// Every call counts in Frames, even one that lands nothing on the screen; the result is true only
// when at least one row was copied.
bool MemoryFrameSink::Show(const PixelBuffer& pixels, const std::vector<FramePart>& parts, Copy) {
    ++frames_;
    const PixelBuffer& screen = screen_.Pixels();
    bool copied = false;
    for (const FramePart& part : parts) {
        // What lies beyond a screen smaller than the frame is not shown.
        const auto right = static_cast<int>(std::min<std::int64_t>(part.Right(), screen.width));
        const auto bottom = static_cast<int>(std::min<std::int64_t>(part.Bottom(), screen.height));
        // A part starting at or beyond the screen's right edge copies no row. For example, on a
        // screen 100 wide, a part at x 80 of width 50 gives right 100, so 20 pixels a row.
        for (int y = part.y; y < bottom && part.x < right; ++y) {
            std::memcpy(screen.ColourRow(y) + part.x, pixels.ColourRow(y) + part.x,
                        static_cast<std::size_t>(right - part.x) * sizeof(Xrgb));
            copied = true;
        }
    }
    return copied;
}

} // namespace nimbolo
