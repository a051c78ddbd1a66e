// Planning an alpha plane into runs, and the copy that follows the plan.
#include "platform/raster/AlphaRuns.h"

#include <algorithm>
#include <cstring>

namespace nimbolo {

namespace {

// Opaque stretches shorter than this are blended with their neighbours
// rather than cut into runs of their own: a run costs more than the blend of
// a few opaque pixels.
constexpr std::int32_t ShortestOpaqueRun = 8;

constexpr std::uint64_t AllOpaque = ~std::uint64_t{0};

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first x from `x` on whose alpha is not `value` (0 to pass over
// see-through pixels, 255 to pass over opaque ones), eight at a time.
std::int32_t SkipWhile(const std::uint8_t* row, std::int32_t x, std::int32_t width, std::uint8_t value) {
    const std::uint64_t word = value == 0 ? 0 : AllOpaque;
    while (x + 8 <= width && LoadEight(row + x) == word) {
        x += 8;
    }
    while (x < width && row[x] == value) {
        ++x;
    }
    return x;
}

} // namespace

AlphaRuns::AlphaRuns(const AlphaPlane& plane) {
    if (plane.IsEmpty() || plane.width <= 0 || plane.height <= 0) {
        return;
    }
    const std::int32_t width = plane.width;
    Start(width, plane.height);
    for (std::int32_t y = 0; y < plane.height; ++y) {
        BeginRow();
        const std::uint8_t* row = plane.Row(y);
        std::int32_t x = SkipWhile(row, 0, width, 0);
        while (x < width) {
            // A stretch of pixels that are not see-through, from x to end.
            std::int32_t end = x;
            while (end < width && row[end] != 0) {
                ++end;
            }
            // Within it, opaque stretches long enough become copies and the
            // rest is blended.
            std::int32_t blendFrom = x;
            std::int32_t at = x;
            while (at < end) {
                if (row[at] != 255) {
                    ++at;
                    continue;
                }
                const std::int32_t opaqueEnd = std::min(SkipWhile(row, at, width, 255), end);
                if (opaqueEnd - at >= ShortestOpaqueRun) {
                    if (at > blendFrom) {
                        Add({blendFrom, at - blendFrom, Kind::Blend});
                    }
                    Add({at, opaqueEnd - at, Kind::Opaque});
                    blendFrom = opaqueEnd;
                }
                at = opaqueEnd;
            }
            if (end > blendFrom) {
                Add({blendFrom, end - blendFrom, Kind::Blend});
            }
            x = SkipWhile(row, end, width, 0);
        }
    }
    Finish();
}

bool AlphaBlendCopy(const PixelBuffer& destination, int destX, int destY, int width, int height,
                    const PixelBuffer& source, const AlphaPlane& alpha, int sourceX, int sourceY,
                    AlphaKind kind, const AlphaRuns& runs) {
    if (runs.IsEmpty() || runs.Width() != alpha.width || runs.Height() != alpha.height) {
        return AlphaBlendCopy(destination, destX, destY, width, height, source, alpha, sourceX, sourceY,
                              kind);
    }
    if (destination.IsEmpty() || source.IsEmpty() || destination.format != PixelFormat::Xrgb32 ||
        source.format != PixelFormat::Xrgb32 || alpha.width != source.width ||
        alpha.height != source.height) {
        return false;
    }
    // The block clipped to the source, then to the destination, in 64 bits.
    const std::int64_t left = std::max<std::int64_t>({0, -std::int64_t{sourceX}, -std::int64_t{destX}});
    const std::int64_t top = std::max<std::int64_t>({0, -std::int64_t{sourceY}, -std::int64_t{destY}});
    const std::int64_t right = std::min<std::int64_t>(
        {width, std::int64_t{source.width} - sourceX, std::int64_t{destination.width} - destX});
    const std::int64_t bottom = std::min<std::int64_t>(
        {height, std::int64_t{source.height} - sourceY, std::int64_t{destination.height} - destY});
    if (left >= right || top >= bottom) {
        return true;
    }
    // In source columns.
    const std::int64_t columnFirst = sourceX + left;
    const std::int64_t columnEnd = sourceX + right;
    const std::int64_t shift = std::int64_t{destX} - sourceX;
    // The first pixels of a row's runs are asked for a few rows ahead: each
    // row lies a page or more from the last, where the processor's own
    // prefetching starts afresh.
    constexpr std::int64_t rowsAhead = 4;
    const auto prefetchRow = [&](std::int64_t row) {
        if (row >= bottom) {
            return;
        }
        const auto sy = static_cast<std::int32_t>(sourceY + row);
        for (const AlphaRuns::Run& run : runs.Row(sy)) {
            const std::int64_t x = std::max<std::int64_t>(run.start, columnFirst);
            if (x >= columnEnd) {
                break;
            }
            __builtin_prefetch(source.ColourRow(sy) + x);
            __builtin_prefetch(destination.ColourRow(static_cast<int>(destY + row)) + x + shift, 1);
            __builtin_prefetch(alpha.Row(sy) + x);
        }
    };
    for (std::int64_t row = top; row < std::min(bottom, top + rowsAhead); ++row) {
        prefetchRow(row);
    }
    for (std::int64_t row = top; row < bottom; ++row) {
        prefetchRow(row + rowsAhead);
        const auto sy = static_cast<std::int32_t>(sourceY + row);
        const Xrgb* from = source.ColourRow(sy);
        const std::uint8_t* opacity = alpha.Row(sy);
        Xrgb* to = destination.ColourRow(static_cast<int>(destY + row));
        for (const AlphaRuns::Run& run : runs.Row(sy)) {
            const std::int64_t first = std::max<std::int64_t>(run.start, columnFirst);
            const std::int64_t end = std::min<std::int64_t>(std::int64_t{run.start} + run.length, columnEnd);
            if (first >= end) {
                if (run.start >= columnEnd) {
                    break;
                }
                continue;
            }
            const auto count = static_cast<int>(end - first);
            if (run.kind == AlphaRuns::Kind::Opaque) {
                std::memcpy(to + (first + shift), from + first,
                            static_cast<std::size_t>(count) * sizeof(Xrgb));
            } else {
                AlphaBlendRow(to + (first + shift), from + first, opacity + first, count, kind);
            }
        }
    }
    return true;
}

} // namespace nimbolo
