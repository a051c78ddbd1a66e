#include "platform/raster/TransparentRuns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbolo {
namespace {

// Runs shorter than this are not worth their own loop: a short gap between
// two runs, or a short opaque run, joins its neighbours as combined pixels
// (which give the same result, only at the price of reading the mask).
constexpr std::int32_t ShortestRun = 8;

// What a copy does at one pixel, kept as a byte per pixel of a row.
enum PixelKind : std::uint8_t { Keep = 0, Copy = 1, Combine = 2 };

// Only the low 24 bits of a pixel are colour; the top byte is never read.
// A picture's strip is millions of pixels, so sixteen are classified at a
// time where the processor allows.
void ClassifyRow(const Xrgb* mask, const Xrgb* source, std::int32_t width, std::uint8_t* kinds) {
    std::int32_t x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(XrgbMask));
    const __m128i zero = _mm_setzero_si128();
    const __m128i combine = _mm_set1_epi32(Combine);
    // Four pixels: Combine (2), less one where the mask is black, less two
    // where a white mask lies over a black source pixel (all-ones lanes are -1).
    const auto four = [&](std::int32_t at) {
        const __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + at)), colour);
        const __m128i s =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)), colour);
        const __m128i copy = _mm_cmpeq_epi32(m, zero);
        const __m128i keep = _mm_and_si128(_mm_cmpeq_epi32(m, colour), _mm_cmpeq_epi32(s, zero));
        return _mm_add_epi32(_mm_add_epi32(combine, copy), _mm_add_epi32(keep, keep));
    };
    for (; x + 16 <= width; x += 16) {
        const __m128i low = _mm_packs_epi32(four(x), four(x + 4));
        const __m128i high = _mm_packs_epi32(four(x + 8), four(x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kinds + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < width; ++x) {
        const Xrgb m = mask[x] & XrgbMask;
        const Xrgb s = source[x] & XrgbMask;
        const unsigned copy = m == XrgbBlack ? 1U : 0U;
        const unsigned keep = (m == XrgbWhite ? 1U : 0U) & (s == XrgbBlack ? 1U : 0U);
        kinds[x] = static_cast<std::uint8_t>(Combine - copy - 2 * keep);
    }
}

// The end of the stretch of pixels of one kind that starts at `begin`,
// comparing eight pixels at a time.
std::int32_t StretchEnd(const std::uint8_t* kinds, std::int32_t begin, std::int32_t width) {
    const std::uint64_t pattern = 0x0101010101010101ULL * kinds[begin];
    std::int32_t end = begin + 1;
    for (; end + 8 <= width; end += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, kinds + end, sizeof word);
        if (const std::uint64_t differs = word ^ pattern; differs != 0) {
            return end + std::countr_zero(differs) / 8;
        }
    }
    while (end < width && kinds[end] == kinds[begin]) {
        ++end;
    }
    return end;
}

struct Stretch {
    std::int32_t begin;
    std::int32_t end;
    std::uint8_t kind;
};

} // namespace

template <typename Classify>
void TransparentRuns::Plan(std::int32_t width, std::int32_t height, Classify&& classify) {
    Start(width, height);
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(width));
    std::vector<Stretch> stretches;
    for (std::int32_t y = 0; y < height; ++y) {
        BeginRow();
        classify(y, kinds.data());
        stretches.clear();
        for (std::int32_t begin = 0; begin < width;) {
            const std::int32_t end = StretchEnd(kinds.data(), begin, width);
            stretches.push_back({begin, end, kinds[static_cast<std::size_t>(begin)]});
            begin = end;
        }
        // Short opaque stretches, and short gaps with runs on both sides,
        // become combined pixels; neighbouring combined stretches make one
        // run.
        for (std::size_t k = 0; k < stretches.size(); ++k) {
            Stretch& stretch = stretches[k];
            const bool shortStretch = stretch.end - stretch.begin < ShortestRun;
            const bool innerGap = stretch.kind == Keep && k > 0 && k + 1 < stretches.size();
            if (shortStretch && (stretch.kind == Copy || innerGap)) {
                stretch.kind = Combine;
            }
            if (stretch.kind == Keep) {
                continue;
            }
            Add({stretch.begin, stretch.end - stretch.begin,
                 stretch.kind == Copy ? Kind::Copy : Kind::Combine});
        }
    }
    Finish();
}

TransparentRuns::TransparentRuns(const Surface& mask, const Surface& source) {
    const PixelBuffer& holes = mask.Pixels();
    const PixelBuffer& paint = source.Pixels();
    if (holes.IsEmpty() || paint.IsEmpty() || paint.format != PixelFormat::Xrgb32 ||
        holes.width != paint.width || holes.height != paint.height) {
        return;
    }
    if (holes.format == PixelFormat::Xrgb32) {
        Plan(holes.width, holes.height, [&](std::int32_t y, std::uint8_t* kinds) {
            ClassifyRow(holes.ColourRow(y), paint.ColourRow(y), holes.width, kinds);
        });
        return;
    }
    // A monochrome mask is read as the colours it shows: 1 white, 0 black.
    std::vector<Xrgb> maskRow(static_cast<std::size_t>(holes.width));
    Plan(holes.width, holes.height, [&](std::int32_t y, std::uint8_t* kinds) {
        for (std::int32_t x = 0; x < holes.width; ++x) {
            maskRow[static_cast<std::size_t>(x)] = holes.MonoBit(x, y) ? XrgbWhite : XrgbBlack;
        }
        ClassifyRow(maskRow.data(), paint.ColourRow(y), holes.width, kinds);
    });
}

TransparentRuns TransparentRuns::FromKeyBits(const Surface& keyBits) {
    TransparentRuns runs;
    const PixelBuffer& bits = keyBits.Pixels();
    if (bits.IsEmpty() || bits.format != PixelFormat::Mono1) {
        return runs;
    }
    // The kinds of the eight pixels of every byte, leftmost (the top bit)
    // first.
    static const std::array<std::array<std::uint8_t, 8>, 256> eight = [] {
        std::array<std::array<std::uint8_t, 8>, 256> table{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                table[byte][bit] = ((byte >> (7 - bit)) & 1U) != 0 ? Keep : Copy;
            }
        }
        return table;
    }();
    runs.Plan(bits.width, bits.height, [&](std::int32_t y, std::uint8_t* kinds) {
        const std::uint8_t* row = bits.MonoRow(y);
        const std::int32_t whole = bits.width / 8;
        for (std::int32_t i = 0; i < whole; ++i) {
            std::memcpy(kinds + 8 * i, eight[row[i]].data(), 8);
        }
        for (std::int32_t x = whole * 8; x < bits.width; ++x) {
            kinds[x] = eight[row[whole]][static_cast<std::size_t>(x - whole * 8)];
        }
    });
    return runs;
}

} // namespace nimbolo
