#include "platform/raster/TransparentRuns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace nimbolo {
namespace {

// Runs shorter than this are not worth their own loop: a short gap between
// two runs, or a short opaque run, joins its neighbours as combined pixels
// (which give the same result, only at the price of reading the mask).
constexpr std::int32_t ShortestRun = 8;

// What a copy does at one pixel, kept as a byte per pixel of a row.
enum PixelKind : std::uint8_t { Keep = 0, Copy = 1, Combine = 2 };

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

TransparentRuns TransparentRuns::FromKeyBits(const PixelBuffer& bits, const Rect& region) {
    TransparentRuns runs;
    if (bits.IsEmpty() || bits.format != PixelFormat::Mono1 || region.IsEmpty()) {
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
    // Pixels of the region outside the bitmap are left alone.
    const Rect inside = Intersect(region, Rect{0, 0, bits.width, bits.height});
    runs.Plan(region.width, region.height, [&](std::int32_t y, std::uint8_t* kinds) {
        std::memset(kinds, Keep, static_cast<std::size_t>(region.width));
        const std::int32_t sourceY = region.y + y;
        if (inside.IsEmpty() || sourceY < inside.y || sourceY >= inside.Bottom()) {
            return;
        }
        const std::uint8_t* row = bits.MonoRow(sourceY);
        std::uint8_t* out = kinds + (inside.x - region.x);
        std::int32_t x = inside.x;
        const auto end = static_cast<std::int32_t>(inside.Right());
        // Eight bits at a time, from whichever byte boundary they straddle.
        for (; x + 8 <= end; x += 8, out += 8) {
            const int shift = x & 7;
            const std::size_t at = static_cast<std::size_t>(x >> 3);
            const unsigned byte =
                shift == 0 ? row[at] : ((unsigned{row[at]} << 8 | row[at + 1]) >> (8 - shift)) & 0xFFU;
            std::memcpy(out, eight[byte].data(), 8);
        }
        for (; x < end; ++x, ++out) {
            *out = bits.MonoBit(x, sourceY) ? Keep : Copy;
        }
    });
    return runs;
}

} // namespace nimbolo
