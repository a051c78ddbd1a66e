// The steps that the message and the image preparation share: memory
// surfaces for strips and masks, 16-bit copies, size table entries.
#pragma once

#include "engine/CheckedMath.h"
#include "engine/SceneBuffers.h"
#include "engine/SizeTable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nimbolo {

class PictureBox;
struct ShowContext;

// A strip wider or taller than this is never drawn: its copies take their
// sizes as 16-bit values.
inline constexpr std::int32_t MaxStripSide = INT16_MAX;

// A memory surface with a colour bitmap like `model`'s.
inline MemorySurface CreateMemorySurface(const Surface& model, std::int32_t width, std::int32_t height) {
    return MemorySurface::Holding(CreateCompatibleBitmap(model, width, height));
}

// A memory surface holding a monochrome bitmap, for the transparency mask.
inline MemorySurface CreateMonoSurface(std::int32_t width, std::int32_t height) {
    return MemorySurface::Holding(CreateBitmap(width, height, 1, 1));
}

// A rectangle copy whose width and height travel as 16-bit values: beyond
// 32,767 pixels the copy fails (error 6) and draws nothing.
inline bool BitBlt16(Surface& dest, std::int32_t width, std::int32_t height, const Surface& source,
                     RasterOp op) {
    return BitBlt(dest, 0, 0, CheckedInteger<std::int16_t>(width), CheckedInteger<std::int16_t>(height),
                  source, 0, 0, op);
}

// A size's rectangle in the strips; a measure that failed leaves its field
// as it was.
inline void WriteEntry(SizeEntry& entry, std::int32_t left, std::int32_t top,
                       std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
    entry.Left = left;
    entry.Top = top;
    if (width) {
        entry.Width = *width;
    }
    if (height) {
        entry.Height = *height;
    }
}

// Loads the picture at `path` into the work surface and prepares the image
// strip, its size table entries and, with transparency, the mask, as the
// show's sprites.
void PrepareImage(ShowContext& show, PictureBox& picName, const std::string& path);

} // namespace nimbolo
