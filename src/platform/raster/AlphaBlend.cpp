// The alpha copy. A row is walked in runs: transparent runs are skipped and
// opaque runs copied with memcpy, eight alpha bytes at a time where they
// agree; only partly transparent pixels are blended, red and blue in one
// multiplication and green in another.
#include "platform/raster/AlphaBlend.h"

#include <algorithm>
#include <cstring>

namespace nimbolo {

namespace {

constexpr std::uint64_t AllOpaque = ~std::uint64_t{0};

// round(value / 255) for each 16-bit lane holding at most 255 * 255 + 128:
// value / 255 = (value + value / 256) / 256 within the lane's range.
constexpr std::uint32_t DivideLanesBy255(std::uint32_t lanes) {
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline Xrgb BlendPremultiplied(Xrgb source, Xrgb destination, std::uint32_t alpha) {
    const std::uint32_t inverse = 255u - alpha;
    const std::uint32_t redBlue = DivideLanesBy255((destination & 0x00FF00FFu) * inverse + 0x00800080u);
    const std::uint32_t green = DivideLanesBy255(((destination >> 8) & 0x000000FFu) * inverse + 0x00000080u);
    // A premultiplied channel never exceeds its alpha, so the sums stay in 8 bits.
    return ((source & XrgbMask) + (redBlue | (green << 8))) & XrgbMask;
}

inline Xrgb BlendStraight(Xrgb source, Xrgb destination, std::uint32_t alpha) {
    const std::uint32_t inverse = 255u - alpha;
    const std::uint32_t redBlue = DivideLanesBy255((source & 0x00FF00FFu) * alpha +
                                                   (destination & 0x00FF00FFu) * inverse + 0x00800080u);
    const std::uint32_t green =
        DivideLanesBy255(((source >> 8) & 0xFFu) * alpha + ((destination >> 8) & 0xFFu) * inverse + 0x80u);
    return redBlue | (green << 8);
}

inline std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

std::uint8_t BlendChannel(std::uint8_t source, std::uint8_t destination, std::uint8_t alpha, AlphaKind kind) {
    const unsigned inverse = 255u - alpha;
    const unsigned scaled = kind == AlphaKind::Premultiplied
                                ? source * 255u + destination * inverse
                                : source * unsigned{alpha} + destination * inverse;
    // Halves round up.
    return static_cast<std::uint8_t>(std::min(255u, (2u * scaled + 255u) / 510u));
}

Xrgb BlendPixel(Xrgb source, Xrgb destination, std::uint8_t alpha, AlphaKind kind) {
    Xrgb result = 0;
    for (const int shift : {0, 8, 16}) {
        const auto s = static_cast<std::uint8_t>(source >> shift);
        const auto d = static_cast<std::uint8_t>(destination >> shift);
        result |= Xrgb{BlendChannel(s, d, alpha, kind)} << shift;
    }
    return result;
}

void AlphaBlendRow(Xrgb* destination, const Xrgb* source, const std::uint8_t* alpha, int count,
                   AlphaKind kind) {
    int x = 0;
    while (x < count) {
        // Eight pixels that are all transparent or all opaque at a time.
        if (x + 8 <= count) {
            const std::uint64_t eight = LoadEight(alpha + x);
            if (eight == 0) {
                x += 8;
                continue;
            }
            if (eight == AllOpaque) {
                int end = x + 8;
                while (end + 8 <= count && LoadEight(alpha + end) == AllOpaque) {
                    end += 8;
                }
                std::memcpy(destination + x, source + x, static_cast<std::size_t>(end - x) * sizeof(Xrgb));
                x = end;
                continue;
            }
        }
        const int stop = std::min(count, x + 8);
        for (; x < stop; ++x) {
            const std::uint32_t a = alpha[x];
            if (a == 0) {
                continue;
            }
            if (a == 255) {
                destination[x] = source[x] & XrgbMask;
            } else if (kind == AlphaKind::Premultiplied) {
                destination[x] = BlendPremultiplied(source[x], destination[x], a);
            } else {
                destination[x] = BlendStraight(source[x], destination[x], a);
            }
        }
    }
}

bool AlphaBlendCopy(const PixelBuffer& destination, int destX, int destY, int width, int height,
                    const PixelBuffer& source, const AlphaPlane& alpha, int sourceX, int sourceY,
                    AlphaKind kind) {
    if (destination.IsEmpty() || source.IsEmpty() || destination.format != PixelFormat::Xrgb32 ||
        source.format != PixelFormat::Xrgb32 || alpha.width != source.width ||
        alpha.height != source.height || alpha.IsEmpty()) {
        return false;
    }
    // Clip the block to the source (and its alpha), then to the destination,
    // in 64 bits so that no coordinate overflows.
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = width;
    std::int64_t bottom = height;
    auto clip = [&](std::int64_t originX, std::int64_t originY, int limitWidth, int limitHeight) {
        left = std::max(left, -originX);
        top = std::max(top, -originY);
        right = std::min(right, std::int64_t{limitWidth} - originX);
        bottom = std::min(bottom, std::int64_t{limitHeight} - originY);
    };
    clip(sourceX, sourceY, source.width, source.height);
    clip(destX, destY, destination.width, destination.height);
    if (left >= right || top >= bottom) {
        return true;
    }
    const auto count = static_cast<int>(right - left);
    for (std::int64_t row = top; row < bottom; ++row) {
        const auto sy = static_cast<int>(sourceY + row);
        const auto sx = static_cast<int>(sourceX + left);
        AlphaBlendRow(destination.ColourRow(static_cast<int>(destY + row)) + (destX + left),
                      source.ColourRow(sy) + sx, alpha.Row(sy) + sx, count, kind);
    }
    return true;
}

} // namespace nimbolo
