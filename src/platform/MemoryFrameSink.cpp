// The in-memory drawing area: parts of frames copied row by row.
#include "platform/MemoryFrameSink.h"

#include <algorithm>
#include <cstring>

namespace nimbolo {

MemoryFrameSink::MemoryFrameSink(int width, int height, Xrgb fill)
    : screen_(Bitmap::Create(PixelFormat::Xrgb32, width, height)) {
    const PixelBuffer& screen = screen_.Pixels();
    for (int y = 0; y < screen.height; ++y) {
        std::fill_n(screen.ColourRow(y), screen.width, fill);
    }
}

Bitmap MemoryFrameSink::MakeBackBuffer(int width, int height) {
    return Bitmap::Create(PixelFormat::Xrgb32, width, height);
}

bool MemoryFrameSink::Show(const PixelBuffer& pixels, int width, int height,
                           const std::vector<FramePart>& parts) {
    ++frames_;
    const PixelBuffer& screen = screen_.Pixels();
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return false;
    }
    const std::vector<FramePart> inside = ClipFrameParts(parts, std::min({width, pixels.width, screen.width}),
                                                         std::min({height, pixels.height, screen.height}));
    for (const FramePart& part : inside) {
        for (int y = part.y; y < part.y + part.height; ++y) {
            std::memcpy(screen.ColourRow(y) + part.x, pixels.ColourRow(y) + part.x,
                        static_cast<std::size_t>(part.width) * sizeof(Xrgb));
        }
    }
    return !inside.empty();
}

} // namespace nimbolo
