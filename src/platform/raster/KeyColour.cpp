// The split of a strip into its key-colour bits and the picture around them,
// the pair transparent sprites are made of.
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

using raster::Colour;
using raster::Mono;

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

} // namespace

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
