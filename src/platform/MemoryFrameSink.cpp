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
    lastWidth_ = width;
    lastHeight_ = height;
    const bool whole = parts.size() == 1 && parts.front().x == 0 && parts.front().y == 0 &&
                       parts.front().width == width && parts.front().height == height;
    partFrames_ += whole ? 0 : 1;
    lastParts_.clear();
    const PixelBuffer& screen = screen_.Pixels();
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return false;
    }
    lastParts_ = ClipFrameParts(parts, std::min({width, pixels.width, screen.width}),
                                std::min({height, pixels.height, screen.height}));
    for (const FramePart& part : lastParts_) {
        for (int y = part.y; y < part.y + part.height; ++y) {
            std::memcpy(screen.ColourRow(y) + part.x, pixels.ColourRow(y) + part.x,
                        static_cast<std::size_t>(part.width) * sizeof(Xrgb));
        }
        sentPixels_ += std::int64_t{part.width} * part.height;
    }
    return !lastParts_.empty();
}

} // namespace nimbolo
