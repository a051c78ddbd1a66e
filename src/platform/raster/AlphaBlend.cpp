// The alpha copy. A row is walked eight pixels at a time: transparent groups
// are skipped and opaque runs copied with memcpy; mixed groups are blended
// four pixels to a vector register, and the last few pixels one by one (red
// and blue in one multiplication, green in another).
#include "platform/raster/AlphaBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Each sum in a 16-bit lane, then held at 255: a channel above its alpha
    // (left by scaling that combines pixels) brightens, never spills over.
    const std::uint32_t sumRedBlue = (source & 0x00FF00FFu) + redBlue;
    const std::uint32_t sumGreen = ((source >> 8) & 0xFFu) + green;
    const std::uint32_t heldRedBlue =
        (sumRedBlue | (((sumRedBlue >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
    const std::uint32_t heldGreen = (sumGreen | (((sumGreen >> 8) & 1u) * 0xFFu)) & 0xFFu;
    return heldRedBlue | (heldGreen << 8);
}

inline Xrgb BlendStraight(Xrgb source, Xrgb destination, std::uint32_t alpha) {
    const std::uint32_t inverse = 255u - alpha;
    const std::uint32_t redBlue = DivideLanesBy255((source & 0x00FF00FFu) * alpha +
                                                   (destination & 0x00FF00FFu) * inverse + 0x00800080u);
    const std::uint32_t green =
        DivideLanesBy255(((source >> 8) & 0xFFu) * alpha + ((destination >> 8) & 0xFFu) * inverse + 0x80u);
    return redBlue | (green << 8);
}

#if defined(__SSE2__)
// round(value / 255) in every 16-bit lane, `lanes` already holding value + 128.
inline __m128i DivideBy255(__m128i lanes) {
    return _mm_srli_epi16(_mm_add_epi16(lanes, _mm_srli_epi16(lanes, 8)), 8);
}

// Four pixels at once, the same arithmetic as the single pixel: each channel
// widened to 16 bits, both products and the rounding in one register.
inline void BlendFour(Xrgb* destination, const Xrgb* source, const std::uint8_t* alpha, AlphaKind kind) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    // Each pixel's alpha spread over its four channels' lanes.
    std::uint32_t four;
    std::memcpy(&four, alpha, sizeof four);
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(four));
    const __m128i spread =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, bytes), _mm_unpacklo_epi8(bytes, bytes));
    const __m128i alphaLow = _mm_unpacklo_epi8(spread, zero);
    const __m128i alphaHigh = _mm_unpackhi_epi8(spread, zero);
    const __m128i toLow = _mm_mullo_epi16(_mm_unpacklo_epi8(to, zero), _mm_sub_epi16(full, alphaLow));
    const __m128i toHigh = _mm_mullo_epi16(_mm_unpackhi_epi8(to, zero), _mm_sub_epi16(full, alphaHigh));
    __m128i result;
    if (kind == AlphaKind::Premultiplied) {
        result = _mm_adds_epu8(_mm_packus_epi16(DivideBy255(_mm_add_epi16(toLow, half)),
                                                DivideBy255(_mm_add_epi16(toHigh, half))),
                               from);
    } else {
        const __m128i fromLow = _mm_mullo_epi16(_mm_unpacklo_epi8(from, zero), alphaLow);
        const __m128i fromHigh = _mm_mullo_epi16(_mm_unpackhi_epi8(from, zero), alphaHigh);
        result = _mm_packus_epi16(DivideBy255(_mm_add_epi16(_mm_add_epi16(fromLow, toLow), half)),
                                  DivideBy255(_mm_add_epi16(_mm_add_epi16(fromHigh, toHigh), half)));
    }
    // Transparent pixels keep the destination whatever their colour says.
    const __m128i transparent = _mm_cmpeq_epi8(spread, zero);
    result = _mm_or_si128(_mm_andnot_si128(transparent, result), _mm_and_si128(transparent, to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), result);
}
#endif

inline std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

void AlphaBlendRow(Xrgb* destination, const Xrgb* source, const std::uint8_t* alpha, int count,
                   AlphaKind kind) {
    int x = 0;
    while (x < count) {
        // Transparent stretches are passed over 32 pixels at a time, then 8.
        while (x + 32 <= count && (LoadEight(alpha + x) | LoadEight(alpha + x + 8) |
                                   LoadEight(alpha + x + 16) | LoadEight(alpha + x + 24)) == 0) {
            x += 32;
        }
        while (x + 8 <= count && LoadEight(alpha + x) == 0) {
            x += 8;
        }
        // Eight pixels that are all opaque, or a mixed group, at a time.
        if (x + 8 <= count) {
            const std::uint64_t eight = LoadEight(alpha + x);
            if (eight == AllOpaque) {
                int end = x + 8;
                while (end + 8 <= count && LoadEight(alpha + end) == AllOpaque) {
                    end += 8;
                }
                std::memcpy(destination + x, source + x, static_cast<std::size_t>(end - x) * sizeof(Xrgb));
                x = end;
                continue;
            }
#if defined(__SSE2__)
            // A mixed group: blended whole (a transparent pixel keeps its
            // destination and an opaque one takes its source exactly).
            BlendFour(destination + x, source + x, alpha + x, kind);
            BlendFour(destination + x + 4, source + x + 4, alpha + x + 4, kind);
            x += 8;
            continue;
#endif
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
