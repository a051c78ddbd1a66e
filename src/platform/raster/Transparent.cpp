// The transparent copies, (dest AND mask) OR source in one pass, and the
// split of a strip into its key-colour bits and the picture around them.
#include "platform/raster/Clipping.h"
#include "platform/raster/RasterOps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbolo {

namespace {

using raster::ClippedCopy;
using raster::Colour;
using raster::Mono;

// dest = (dest AND mask) OR source, the two copies of a transparent sprite
// in one pass over the destination.
void MaskPaintRow(Xrgb* __restrict dest, const Xrgb* __restrict mask, const Xrgb* __restrict source,
                  int count) {
    constexpr int Block = 8;
    int i = 0;
    for (; i + Block <= count; i += Block) {
        for (int k = 0; k < Block; ++k) {
            dest[i + k] = (dest[i + k] & mask[i + k]) | source[i + k];
        }
    }
    for (; i < count; ++i) {
        dest[i] = (dest[i] & mask[i]) | source[i];
    }
}

// The same for a monochrome mask (1 white, 0 black), pixels [from, to) of
// rows that all start at column 0.
void MaskBitsPaintRow(Xrgb* dest, const std::uint8_t* mask, const Xrgb* source, int from, int to) {
    for (int i = from; i < to; ++i) {
        const Xrgb keep = ((mask[i >> 3] >> (7 - (i & 7))) & 1u) != 0 ? XrgbWhite : XrgbBlack;
        dest[i] = (dest[i] & keep) | source[i];
    }
}

// Asks for a destination row before it is needed. A sprite's rows are short
// and a whole frame's width apart, too far apart for the processor to guess
// the next one; the mask and strip rows lie one after another and need no
// help.
void PrefetchForWriting(const Xrgb* row, int count) {
#if defined(__GNUC__)
    constexpr int PixelsPerLine = 64 / sizeof(Xrgb);
    for (int i = 0; i < count; i += PixelsPerLine) {
        __builtin_prefetch(row + i, 1);
    }
#else
    static_cast<void>(row);
    static_cast<void>(count);
#endif
}

// One row of SplitOffKeyColour: eight pixels make one byte of bits, the
// leftmost in the top bit, and only groups that hold the key are written
// back.
void SplitRow(Xrgb* row, int width, Xrgb key, std::uint8_t* bits) {
    int x = 0;
#if defined(__SSE2__)
    // movemask gives the first pixel in the lowest bit: reversed per byte.
    static const std::array<std::uint8_t, 256> reversed = [] {
        std::array<std::uint8_t, 256> table{};
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (((value >> bit) & 1u) != 0) {
                    table[value] = static_cast<std::uint8_t>(table[value] | (0x80u >> bit));
                }
            }
        }
        return table;
    }();
    const __m128i colour = _mm_set1_epi32(static_cast<int>(XrgbMask));
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(key));
    for (; x + 8 <= width; x += 8) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i low = _mm_loadu_si128(at);
        const __m128i high = _mm_loadu_si128(at + 1);
        const __m128i lowKey = _mm_cmpeq_epi32(_mm_and_si128(low, colour), wanted);
        const __m128i highKey = _mm_cmpeq_epi32(_mm_and_si128(high, colour), wanted);
        const int found =
            _mm_movemask_ps(_mm_castsi128_ps(lowKey)) | (_mm_movemask_ps(_mm_castsi128_ps(highKey)) << 4);
        bits[x >> 3] = reversed[static_cast<std::size_t>(found)];
        if (found != 0) {
            _mm_storeu_si128(at, _mm_andnot_si128(lowKey, low));
            _mm_storeu_si128(at + 1, _mm_andnot_si128(highKey, high));
        }
    }
#endif
    for (; x < width; x += 8) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8 && x + k < width; ++k) {
            if ((row[x + k] & XrgbMask) == key) {
                byte = static_cast<std::uint8_t>(byte | (0x80u >> k));
                row[x + k] = XrgbBlack;
            }
        }
        bits[x >> 3] = byte;
    }
}

// Where a transparent copy can be made in one pass: all three are colour,
// the destination shares no memory with what it reads, and both copies clip
// to the same rectangle (as a mask and the strip it was made for always do).
// `nothing` tells when neither copy draws anything.
bool ClipTransparentCopy(const PixelBuffer& target, const PixelBuffer& holes, const PixelBuffer& paint, int x,
                         int y, int width, int height, int sourceX, int sourceY, ClippedCopy& copy,
                         bool& nothing, bool monoMask = false) {
    nothing = false;
    bool fused = !target.IsEmpty() && !holes.IsEmpty() && !paint.IsEmpty() && target.format == Colour &&
                 (holes.format == Colour || (monoMask && holes.format == Mono)) && paint.format == Colour &&
                 !raster::SharesMemory(target, holes) && !raster::SharesMemory(target, paint);
    if (!fused) {
        return false;
    }
    ClippedCopy paintCopy;
    bool maskDraws = raster::Clip(target, &holes, x, y, width, height, sourceX, sourceY, copy);
    bool paintDraws = raster::Clip(target, &paint, x, y, width, height, sourceX, sourceY, paintCopy);
    nothing = !maskDraws && !paintDraws;
    return maskDraws && paintDraws && copy == paintCopy;
}

} // namespace

bool TransparentBitBlt(Surface& dest, int x, int y, int width, int height, const Surface& mask,
                       const Surface& source, int sourceX, int sourceY) {
    const PixelBuffer& target = dest.Pixels();
    const PixelBuffer& holes = mask.Pixels();
    const PixelBuffer& paint = source.Pixels();
    ClippedCopy copy;
    bool nothing = false;
    if (ClipTransparentCopy(target, holes, paint, x, y, width, height, sourceX, sourceY, copy, nothing)) {
        for (int r = 0; r < copy.height; ++r) {
            if (r + 1 < copy.height) {
                PrefetchForWriting(target.ColourRow(copy.y + r + 1) + copy.x, copy.width);
            }
            MaskPaintRow(target.ColourRow(copy.y + r) + copy.x,
                         holes.ColourRow(copy.sourceY + r) + copy.sourceX,
                         paint.ColourRow(copy.sourceY + r) + copy.sourceX, copy.width);
        }
        return true;
    }
    if (nothing) {
        return true;
    }
    bool anded = BitBlt(dest, x, y, width, height, mask, sourceX, sourceY, RasterOp::SRCAND);
    bool painted = BitBlt(dest, x, y, width, height, source, sourceX, sourceY, RasterOp::SRCPAINT);
    return anded && painted;
}

bool TransparentBitBlt(Surface& dest, int x, int y, int width, int height, const Surface& mask,
                       const Surface& source, int sourceX, int sourceY, const TransparentRuns& runs) {
    const PixelBuffer& target = dest.Pixels();
    const PixelBuffer& holes = mask.Pixels();
    const PixelBuffer& paint = source.Pixels();
    ClippedCopy copy;
    bool nothing = false;
    if (runs.IsEmpty() || runs.Width() != holes.width || runs.Height() != holes.height ||
        !ClipTransparentCopy(target, holes, paint, x, y, width, height, sourceX, sourceY, copy, nothing,
                             true)) {
        return TransparentBitBlt(dest, x, y, width, height, mask, source, sourceX, sourceY);
    }
    const bool monoMask = holes.format == Mono;
    // Each run is cut to the copied columns [sourceX, sourceEnd).
    const int sourceEnd = copy.sourceX + copy.width;
    const int shift = copy.x - copy.sourceX;
    for (int r = 0; r < copy.height; ++r) {
        const int sourceRow = copy.sourceY + r;
        Xrgb* targetRow = target.ColourRow(copy.y + r) + shift;
        const Xrgb* maskRow = monoMask ? nullptr : holes.ColourRow(sourceRow);
        const std::uint8_t* maskBits = monoMask ? holes.MonoRow(sourceRow) : nullptr;
        const Xrgb* paintRow = paint.ColourRow(sourceRow);
        for (const TransparentRuns::Run& run : runs.Row(sourceRow)) {
            const int from = std::max(run.start, copy.sourceX);
            const int to = std::min(run.start + run.length, sourceEnd);
            if (from >= to) {
                continue;
            }
            if (run.kind == TransparentRuns::Kind::Copy) {
                std::memcpy(targetRow + from, paintRow + from,
                            static_cast<std::size_t>(to - from) * sizeof(Xrgb));
            } else if (monoMask) {
                MaskBitsPaintRow(targetRow, maskBits, paintRow, from, to);
            } else {
                MaskPaintRow(targetRow + from, maskRow + from, paintRow + from, to - from);
            }
        }
    }
    return true;
}

bool SplitOffKeyColour(Surface& source, Surface& keyBits, ColorRef key) {
    return SplitOffKeyColour(source, keyBits, key, 0, source.Pixels().height);
}

bool SplitOffKeyColour(Surface& source, Surface& keyBits, ColorRef key, int firstRow, int rowCount) {
    const PixelBuffer& colour = source.Pixels();
    const PixelBuffer& bits = keyBits.Pixels();
    if (colour.IsEmpty() || bits.IsEmpty() || colour.format != Colour || bits.format != Mono ||
        colour.width != bits.width || colour.height != bits.height || raster::SharesMemory(colour, bits)) {
        return false;
    }
    const Xrgb wanted = ToXrgb(key) & XrgbMask;
    const auto first = static_cast<int>(std::clamp<std::int64_t>(firstRow, 0, colour.height));
    const auto end = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{firstRow} + std::max(rowCount, 0), first, colour.height));
    for (int y = first; y < end; ++y) {
        SplitRow(colour.ColourRow(y), colour.width, wanted, bits.MonoRow(y));
    }
    return true;
}

} // namespace nimbolo
