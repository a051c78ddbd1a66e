// BitBlt, TransparentBitBlt and StretchBlt: clip once, then run a row loop.
// Every format pair and operation of BitBlt has a fast path (a table, first
// match wins): colour rows combine directly, monochrome rows a byte at a time,
// and a row in the other format is first converted into a scratch row. The
// general path, one pixel at a time, remains for anything the table lacks.
// All must agree with the plain reference in ReferenceRaster.cpp.
#include "platform/raster/RasterOps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbolo {

namespace {

struct ClippedCopy {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceX = 0;
    int sourceY = 0;
};

bool KnownOp(RasterOp op) {
    switch (op) {
    case RasterOp::SRCCOPY:
    case RasterOp::SRCPAINT:
    case RasterOp::SRCAND:
    case RasterOp::NOTSRCCOPY:
    case RasterOp::BLACKNESS:
        return true;
    }
    return false;
}

// The part of the destination rectangle that lies inside the destination and
// whose source pixels (when there is a source) lie inside the source. 64-bit
// arithmetic keeps extreme positions from overflowing.
bool Clip(const PixelBuffer& dest, const PixelBuffer* source, int x, int y, int width, int height,
          int sourceX, int sourceY, ClippedCopy& out) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    std::int64_t x0 = x;
    std::int64_t y0 = y;
    std::int64_t x1 = x0 + width;
    std::int64_t y1 = y0 + height;
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, dest.width);
    y1 = std::min<std::int64_t>(y1, dest.height);
    std::int64_t offsetX = std::int64_t{sourceX} - x;
    std::int64_t offsetY = std::int64_t{sourceY} - y;
    if (source != nullptr) {
        x0 = std::max(x0, -offsetX);
        y0 = std::max(y0, -offsetY);
        x1 = std::min(x1, source->width - offsetX);
        y1 = std::min(y1, source->height - offsetY);
    }
    if (x0 >= x1 || y0 >= y1) {
        return false;
    }
    out.x = static_cast<int>(x0);
    out.y = static_cast<int>(y0);
    out.width = static_cast<int>(x1 - x0);
    out.height = static_cast<int>(y1 - y0);
    out.sourceX = static_cast<int>(x0 + offsetX);
    out.sourceY = static_cast<int>(y0 + offsetY);
    return true;
}

// Row order that never reads a source row after it was overwritten when the
// source and destination share pixels: bottom-up when copying downwards.
bool BottomUp(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    return dest.data == source.data && copy.y > copy.sourceY;
}

// --- Fast paths -------------------------------------------------------------

template <RasterOp Op> inline void CombinePixel(Xrgb& dest, Xrgb source) {
    if constexpr (Op == RasterOp::SRCCOPY) {
        dest = source;
    } else if constexpr (Op == RasterOp::SRCAND) {
        dest &= source;
    } else if constexpr (Op == RasterOp::SRCPAINT) {
        dest |= source;
    } else if constexpr (Op == RasterOp::NOTSRCCOPY) {
        dest = ~source;
    }
}

// Blocks of a fixed count let the compiler's cheapest vectoriser (the one -O2
// runs) turn the inner loop into vector instructions; the tail goes one by one.
template <RasterOp Op> void CombineRow(Xrgb* __restrict dest, const Xrgb* __restrict source, int count) {
    constexpr int Block = 8;
    int i = 0;
    for (; i + Block <= count; i += Block) {
        for (int k = 0; k < Block; ++k) {
            CombinePixel<Op>(dest[i + k], source[i + k]);
        }
    }
    for (; i < count; ++i) {
        CombinePixel<Op>(dest[i], source[i]);
    }
}

using FastBlit = void (*)(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy);

void CopyColour(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    auto bytes = static_cast<std::size_t>(copy.width) * sizeof(Xrgb);
    bool wholeRows = copy.x == 0 && copy.sourceX == 0 && copy.width == dest.width &&
                     dest.pitch == source.pitch && dest.pitch == static_cast<std::ptrdiff_t>(bytes);
    if (wholeRows && dest.data != source.data) {
        std::memcpy(dest.ColourRow(copy.y), source.ColourRow(copy.sourceY), bytes * copy.height);
        return;
    }
    bool bottomUp = BottomUp(dest, source, copy);
    for (int row = 0; row < copy.height; ++row) {
        int r = bottomUp ? copy.height - 1 - row : row;
        // memmove: the rows may overlap when a surface copies onto itself.
        std::memmove(dest.ColourRow(copy.y + r) + copy.x, source.ColourRow(copy.sourceY + r) + copy.sourceX,
                     bytes);
    }
}

template <RasterOp Op>
void CombineColour(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    bool bottomUp = BottomUp(dest, source, copy);
    bool sameRows = dest.data == source.data && copy.y == copy.sourceY;
    std::vector<Xrgb> scratch;
    for (int row = 0; row < copy.height; ++row) {
        int r = bottomUp ? copy.height - 1 - row : row;
        Xrgb* d = dest.ColourRow(copy.y + r) + copy.x;
        const Xrgb* s = source.ColourRow(copy.sourceY + r) + copy.sourceX;
        if (sameRows) {
            // Within one row the two spans may overlap; read the source first.
            scratch.assign(s, s + copy.width);
            s = scratch.data();
        }
        CombineRow<Op>(d, s, copy.width);
    }
}

// Rows at least this wide are blackened with stores that bypass the cache:
// a wide fill is a frame being cleared, too large to stay cached, and plain
// stores would first read every line they write.
constexpr std::size_t StreamingRowBytes = 1024;

void BlackenRow(std::byte* row, std::size_t bytes) {
#if defined(__SSE2__)
    if (bytes >= StreamingRowBytes) {
        std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(row) & 15u)) & 15u;
        std::size_t body = (bytes - head) & ~std::size_t{15};
        std::memset(row, 0, head);
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t i = head; i < head + body; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + i), zero);
        }
        std::memset(row + head + body, 0, bytes - head - body);
        return;
    }
#endif
    std::memset(row, 0, bytes);
}

void FillColourBlack(const PixelBuffer& dest, const PixelBuffer&, const ClippedCopy& copy) {
    auto bytes = static_cast<std::size_t>(copy.width) * sizeof(Xrgb);
    if (copy.x == 0 && dest.pitch == static_cast<std::ptrdiff_t>(bytes)) {
        // One block: memset streams it without reading.
        std::memset(dest.ColourRow(copy.y), 0, bytes * copy.height);
        return;
    }
    for (int r = 0; r < copy.height; ++r) {
        BlackenRow(reinterpret_cast<std::byte*>(dest.ColourRow(copy.y + r) + copy.x), bytes);
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; later reads must see the black.
    _mm_sfence();
#endif
}

// --- Mixed formats and monochrome rows ------------------------------------------
// Each destination row is worked in two steps, as the general path does: the
// whole source span is read into a scratch row of destination values, then
// combined with the destination row. Rows run in the general path's order.

// The colour values of the eight pixels of every monochrome byte, leftmost
// first: 1 white, 0 black.
using EightPixels = std::array<Xrgb, 8>;
constexpr std::array<EightPixels, 256> MakeMonoExpansion() {
    std::array<EightPixels, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            table[byte][bit] = ((byte >> (7 - bit)) & 1u) != 0 ? XrgbWhite : XrgbBlack;
        }
    }
    return table;
}
constexpr std::array<EightPixels, 256> MonoExpansion = MakeMonoExpansion();

// Source pixels [first, first + count) of a monochrome row as colour values.
void ExpandMonoRow(const std::uint8_t* row, int first, int count, Xrgb* out) {
    auto bit = [&](int x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1u) != 0 ? XrgbWhite : XrgbBlack; };
    int i = 0;
    for (; i < count && ((first + i) & 7) != 0; ++i) {
        out[i] = bit(first + i);
    }
    for (; i + 8 <= count; i += 8) {
        std::memcpy(out + i, MonoExpansion[row[(first + i) >> 3]].data(), sizeof(EightPixels));
    }
    for (; i < count; ++i) {
        out[i] = bit(first + i);
    }
}

template <RasterOp Op>
void MonoToColour(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    std::vector<Xrgb> scratch(static_cast<std::size_t>(copy.width));
    bool bottomUp = BottomUp(dest, source, copy);
    for (int row = 0; row < copy.height; ++row) {
        int r = bottomUp ? copy.height - 1 - row : row;
        ExpandMonoRow(source.MonoRow(copy.sourceY + r), copy.sourceX, copy.width, scratch.data());
        CombineRow<Op>(dest.ColourRow(copy.y + r) + copy.x, scratch.data(), copy.width);
    }
}

// A monochrome destination span: the bytes from the one holding column
// copy.x to the one holding the last column. Scratch rows hold source bits
// at the same bit positions, so that whole bytes combine at once.
struct MonoSpan {
    int firstByte = 0;
    int byteCount = 0;
    int lead = 0; // bit position of column copy.x in the first byte
    std::uint8_t firstMask = 0;
    std::uint8_t lastMask = 0;

    explicit MonoSpan(const ClippedCopy& copy) {
        int last = copy.x + copy.width - 1;
        firstByte = copy.x >> 3;
        byteCount = (last >> 3) - firstByte + 1;
        lead = copy.x & 7;
        firstMask = static_cast<std::uint8_t>(0xFFu >> lead);
        lastMask = static_cast<std::uint8_t>(0xFFu << (7 - (last & 7)));
    }
};

// Eight colour pixels as one monochrome byte, leftmost pixel in the top bit:
// the matches as bytes of 0 or 1 (a loop the compiler vectorises), gathered
// by one multiplication that moves byte k to bit 7 - k without carries.
inline std::uint8_t MatchByte(const Xrgb* source, Xrgb background) {
    std::uint8_t matches[8];
    for (int k = 0; k < 8; ++k) {
        matches[k] = (source[k] & XrgbMask) == background ? 1 : 0;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, matches, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return static_cast<std::uint8_t>((word * 0x8040201008040201ull) >> 56);
}

// A colour row as bits at the span's positions: 1 where the pixel equals the
// background colour.
void ColourRowToBits(const Xrgb* source, int count, Xrgb background, const MonoSpan& span,
                     std::uint8_t* bits) {
    auto match = [&](int i) { return (source[i] & XrgbMask) == background ? 1u : 0u; };
    std::fill_n(bits, span.byteCount, std::uint8_t{0});
    int i = 0;
    // Up to the first byte boundary.
    for (; i < count && ((span.lead + i) & 7) != 0; ++i) {
        bits[0] = static_cast<std::uint8_t>(bits[0] | (match(i) << (7 - (span.lead + i))));
    }
    int byte = (span.lead + i) >> 3;
    for (; i + 8 <= count; i += 8, ++byte) {
        bits[byte] = MatchByte(source + i, background);
    }
    for (int pos = span.lead + i; i < count; ++i, ++pos) {
        bits[pos >> 3] = static_cast<std::uint8_t>(bits[pos >> 3] | (match(i) << (7 - (pos & 7))));
    }
}

// Source bits from column `first` of a monochrome row, shifted to the span's
// positions. `padded` is the row with one zero byte before and after it, so
// that the two bytes each output byte straddles are always there.
void ShiftMonoRow(const std::uint8_t* padded, int first, const MonoSpan& span, std::uint8_t* bits) {
    // Source column of bit 7 of output byte 0, counted from the padding byte;
    // never negative, as the lead is at most 7.
    int position = first - span.lead + 8;
    for (int k = 0; k < span.byteCount; ++k, position += 8) {
        int index = position >> 3;
        unsigned pair = (unsigned{padded[index]} << 8) | padded[index + 1];
        bits[k] = static_cast<std::uint8_t>(pair >> (8 - (position & 7)));
    }
}

template <RasterOp Op> inline std::uint8_t CombineBits(std::uint8_t dest, std::uint8_t source) {
    if constexpr (Op == RasterOp::SRCCOPY) {
        return source;
    } else if constexpr (Op == RasterOp::SRCAND) {
        return static_cast<std::uint8_t>(dest & source);
    } else if constexpr (Op == RasterOp::SRCPAINT) {
        return static_cast<std::uint8_t>(dest | source);
    } else if constexpr (Op == RasterOp::NOTSRCCOPY) {
        return static_cast<std::uint8_t>(~source);
    } else {
        return 0;
    }
}

// Combines the scratch bits into the destination span; the bits of the first
// and last byte outside the span keep their values.
template <RasterOp Op>
void CombineMonoRow(std::uint8_t* dest, const std::uint8_t* bits, const MonoSpan& span) {
    auto merge = [&](int k, std::uint8_t mask) {
        std::uint8_t combined = CombineBits<Op>(dest[k], bits[k]);
        dest[k] = static_cast<std::uint8_t>((dest[k] & ~mask) | (combined & mask));
    };
    if (span.byteCount == 1) {
        merge(0, static_cast<std::uint8_t>(span.firstMask & span.lastMask));
        return;
    }
    merge(0, span.firstMask);
    for (int k = 1; k < span.byteCount - 1; ++k) {
        dest[k] = CombineBits<Op>(dest[k], bits[k]);
    }
    merge(span.byteCount - 1, span.lastMask);
}

template <RasterOp Op>
void ColourToMono(const PixelBuffer& dest, const PixelBuffer& source, Xrgb background,
                  const ClippedCopy& copy) {
    MonoSpan span(copy);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(span.byteCount));
    bool bottomUp = BottomUp(dest, source, copy);
    for (int row = 0; row < copy.height; ++row) {
        int r = bottomUp ? copy.height - 1 - row : row;
        ColourRowToBits(source.ColourRow(copy.sourceY + r) + copy.sourceX, copy.width, background, span,
                        bits.data());
        CombineMonoRow<Op>(dest.MonoRow(copy.y + r) + span.firstByte, bits.data(), span);
    }
}

template <RasterOp Op>
void MonoToMono(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    MonoSpan span(copy);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(span.byteCount));
    auto sourceBytes = static_cast<std::size_t>((source.width + 7) / 8);
    std::vector<std::uint8_t> padded(sourceBytes + 2, 0);
    bool bottomUp = BottomUp(dest, source, copy);
    for (int row = 0; row < copy.height; ++row) {
        int r = bottomUp ? copy.height - 1 - row : row;
        std::memcpy(padded.data() + 1, source.MonoRow(copy.sourceY + r), sourceBytes);
        ShiftMonoRow(padded.data(), copy.sourceX, span, bits.data());
        CombineMonoRow<Op>(dest.MonoRow(copy.y + r) + span.firstByte, bits.data(), span);
    }
}

void FillMonoBlack(const PixelBuffer& dest, const PixelBuffer&, const ClippedCopy& copy) {
    MonoSpan span(copy);
    std::vector<std::uint8_t> none(static_cast<std::size_t>(span.byteCount), 0);
    for (int r = 0; r < copy.height; ++r) {
        CombineMonoRow<RasterOp::BLACKNESS>(dest.MonoRow(copy.y + r) + span.firstByte, none.data(), span);
    }
}

// The fast paths take the source's background colour as a pixel; only a
// colour source copied to monochrome reads it.
using FastBlitWithKey = void (*)(const PixelBuffer& dest, const PixelBuffer& source, Xrgb background,
                                 const ClippedCopy& copy);

template <FastBlit Run>
void IgnoreKey(const PixelBuffer& dest, const PixelBuffer& source, Xrgb, const ClippedCopy& copy) {
    Run(dest, source, copy);
}

struct FastPath {
    PixelFormat source;
    PixelFormat dest;
    RasterOp op;
    FastBlitWithKey run;
};

constexpr PixelFormat Colour = PixelFormat::Xrgb32;
constexpr PixelFormat Mono = PixelFormat::Mono1;

// BLACKNESS ignores the source, so its rows match any source format.
constexpr FastPath FastPaths[] = {
    {Colour, Colour, RasterOp::SRCCOPY, &IgnoreKey<&CopyColour>},
    {Colour, Colour, RasterOp::SRCAND, &IgnoreKey<&CombineColour<RasterOp::SRCAND>>},
    {Colour, Colour, RasterOp::SRCPAINT, &IgnoreKey<&CombineColour<RasterOp::SRCPAINT>>},
    {Colour, Colour, RasterOp::NOTSRCCOPY, &IgnoreKey<&CombineColour<RasterOp::NOTSRCCOPY>>},
    {Mono, Colour, RasterOp::SRCCOPY, &IgnoreKey<&MonoToColour<RasterOp::SRCCOPY>>},
    {Mono, Colour, RasterOp::SRCAND, &IgnoreKey<&MonoToColour<RasterOp::SRCAND>>},
    {Mono, Colour, RasterOp::SRCPAINT, &IgnoreKey<&MonoToColour<RasterOp::SRCPAINT>>},
    {Mono, Colour, RasterOp::NOTSRCCOPY, &IgnoreKey<&MonoToColour<RasterOp::NOTSRCCOPY>>},
    {Colour, Mono, RasterOp::SRCCOPY, &ColourToMono<RasterOp::SRCCOPY>},
    {Colour, Mono, RasterOp::SRCAND, &ColourToMono<RasterOp::SRCAND>},
    {Colour, Mono, RasterOp::SRCPAINT, &ColourToMono<RasterOp::SRCPAINT>},
    {Colour, Mono, RasterOp::NOTSRCCOPY, &ColourToMono<RasterOp::NOTSRCCOPY>},
    {Mono, Mono, RasterOp::SRCCOPY, &IgnoreKey<&MonoToMono<RasterOp::SRCCOPY>>},
    {Mono, Mono, RasterOp::SRCAND, &IgnoreKey<&MonoToMono<RasterOp::SRCAND>>},
    {Mono, Mono, RasterOp::SRCPAINT, &IgnoreKey<&MonoToMono<RasterOp::SRCPAINT>>},
    {Mono, Mono, RasterOp::NOTSRCCOPY, &IgnoreKey<&MonoToMono<RasterOp::NOTSRCCOPY>>},
};

FastBlitWithKey FindFastPath(PixelFormat source, PixelFormat dest, RasterOp op) {
    if (op == RasterOp::BLACKNESS) {
        return dest == Colour ? &IgnoreKey<&FillColourBlack> : &IgnoreKey<&FillMonoBlack>;
    }
    for (const FastPath& path : FastPaths) {
        if (path.source == source && path.dest == dest && path.op == op) {
            return path.run;
        }
    }
    return nullptr;
}

// --- Transparent copies -----------------------------------------------------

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

bool SharesMemory(const PixelBuffer& a, const PixelBuffer& b) {
    const std::byte* aEnd = a.data + a.pitch * a.height;
    const std::byte* bEnd = b.data + b.pitch * b.height;
    return a.data < bEnd && b.data < aEnd;
}

bool SameCopy(const ClippedCopy& a, const ClippedCopy& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.sourceX == b.sourceX &&
           a.sourceY == b.sourceY;
}

// --- General path -----------------------------------------------------------
// Works on destination values: an Xrgb for a colour destination, 0 or 1 for a
// monochrome one.

struct SourceReader {
    const PixelBuffer* source;
    PixelFormat destFormat;
    Xrgb background;  // the source surface's background colour as a pixel
    int firstRow = 0; // the source row that row 0 of `source` holds

    std::uint32_t Read(int x, int y) const {
        y -= firstRow;
        if (source->format == PixelFormat::Mono1) {
            bool bit = source->MonoBit(x, y);
            if (destFormat == PixelFormat::Mono1) {
                return bit ? 1u : 0u;
            }
            return bit ? XrgbWhite : XrgbBlack;
        }
        Xrgb pixel = source->ColourRow(y)[x];
        if (destFormat == PixelFormat::Mono1) {
            return (pixel & XrgbMask) == background ? 1u : 0u;
        }
        return pixel;
    }
};

std::uint32_t ReadDest(const PixelBuffer& dest, int x, int y) {
    if (dest.format == PixelFormat::Mono1) {
        return dest.MonoBit(x, y) ? 1u : 0u;
    }
    return dest.ColourRow(y)[x];
}

void WriteDest(const PixelBuffer& dest, int x, int y, std::uint32_t value) {
    if (dest.format == PixelFormat::Mono1) {
        dest.SetMonoBit(x, y, (value & 1u) != 0);
    } else {
        dest.ColourRow(y)[x] = value;
    }
}

std::uint32_t Combine(RasterOp op, std::uint32_t dest, std::uint32_t source) {
    switch (op) {
    case RasterOp::SRCCOPY:
        return source;
    case RasterOp::SRCAND:
        return dest & source;
    case RasterOp::SRCPAINT:
        return dest | source;
    case RasterOp::NOTSRCCOPY:
        return ~source;
    case RasterOp::BLACKNESS:
        return 0;
    }
    return dest;
}

void GeneralBlit(const PixelBuffer& dest, const PixelBuffer* source, Xrgb background, RasterOp op,
                 const ClippedCopy& copy) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(copy.width));
    bool bottomUp = source != nullptr && BottomUp(dest, *source, copy);
    for (int step = 0; step < copy.height; ++step) {
        int r = bottomUp ? copy.height - 1 - step : step;
        if (source != nullptr) {
            // The whole source span is read before any of it is written.
            SourceReader reader{source, dest.format, background};
            for (int i = 0; i < copy.width; ++i) {
                row[i] = reader.Read(copy.sourceX + i, copy.sourceY + r);
            }
        }
        for (int i = 0; i < copy.width; ++i) {
            int dx = copy.x + i;
            int dy = copy.y + r;
            WriteDest(dest, dx, dy, Combine(op, ReadDest(dest, dx, dy), row[i]));
        }
    }
}

// --- Stretching -------------------------------------------------------------

// Which source pixels along one axis feed destination pixel i: the pixel under
// its centre, or when shrinking with merging, every pixel that maps onto it.
struct Span {
    std::int64_t first = 0;
    std::int64_t end = 0; // one past the last
};

Span SourceSpan(std::int64_t i, std::int64_t destLength, std::int64_t sourceLength, bool merge) {
    if (merge && sourceLength > destLength) {
        return {i * sourceLength / destLength, (i + 1) * sourceLength / destLength};
    }
    std::int64_t centre = (2 * i + 1) * sourceLength / (2 * destLength);
    return {centre, centre + 1};
}

// A copy of the source rows a stretch reads, taken when the destination
// overlaps them, so that a stretch within one surface reads the picture as it
// was before the call.
struct SourceSnapshot {
    PixelBuffer pixels;
    std::vector<std::byte> storage;
};

bool Overlaps(std::int64_t first1, std::int64_t end1, std::int64_t first2, std::int64_t end2) {
    return first1 < end2 && first2 < end1;
}

// Colour to colour: the source rows of each destination row are merged
// first, whole rows at a time, then the columns of each destination pixel.
// The merge (OR or AND) and the operation are compile-time parameters, so the
// inner loops hold no decisions.
template <RasterOp Merge, RasterOp Op>
void StretchColourRows(const PixelBuffer& target, const PixelBuffer& source, int firstRow,
                       const ClippedCopy& area, const std::vector<Span>& rows,
                       const std::vector<Span>& columns) {
    std::int64_t columnFirst = columns.front().first;
    std::int64_t columnEnd = columns.back().end;
    if (columnFirst >= columnEnd) {
        return;
    }
    // Each destination column as an offset into the merged row and a count.
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(area.width));
    std::vector<std::int32_t> counts(static_cast<std::size_t>(area.width));
    bool single = true;
    std::int32_t fewest = INT32_MAX;
    std::int32_t most = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        offsets[i] = static_cast<std::int32_t>(columns[i].first - columnFirst);
        counts[i] = static_cast<std::int32_t>(std::max<std::int64_t>(columns[i].end - columns[i].first, 0));
        single = single && counts[i] == 1;
        fewest = std::min(fewest, counts[i]);
        most = std::max(most, counts[i]);
    }
    // Shrinking by less than 2 (or 4) merges one to two (four) columns into
    // each pixel: merging the first, the last and those between, each read
    // once or more, gives the same value without a loop per pixel.
    const int fixedReads = fewest >= 1 && most <= 2 ? 2 : fewest >= 1 && most <= 4 ? 4 : 0;
    std::vector<Xrgb> merged(static_cast<std::size_t>(columnEnd - columnFirst));
    for (int j = 0; j < area.height; ++j) {
        const Span& rowSpan = rows[static_cast<std::size_t>(j)];
        if (rowSpan.first >= rowSpan.end) {
            continue;
        }
        auto sourceRow = [&](std::int64_t y) {
            return source.ColourRow(static_cast<int>(y - firstRow)) + columnFirst;
        };
        // A single source row is read in place.
        const Xrgb* row = sourceRow(rowSpan.first);
        if (rowSpan.end - rowSpan.first > 1) {
            std::memcpy(merged.data(), row, merged.size() * sizeof(Xrgb));
            for (auto y = rowSpan.first + 1; y < rowSpan.end; ++y) {
                CombineRow<Merge>(merged.data(), sourceRow(y), static_cast<int>(merged.size()));
            }
            row = merged.data();
        }
        Xrgb* dest = target.ColourRow(area.y + j) + area.x;
        if (single) {
            for (int i = 0; i < area.width; ++i) {
                CombinePixel<Op>(dest[i], row[offsets[static_cast<std::size_t>(i)]]);
            }
            continue;
        }
        if (fixedReads == 2) {
            for (int i = 0; i < area.width; ++i) {
                const Xrgb* from = row + offsets[static_cast<std::size_t>(i)];
                Xrgb value = from[0];
                CombinePixel<Merge>(value, from[counts[static_cast<std::size_t>(i)] - 1]);
                CombinePixel<Op>(dest[i], value);
            }
            continue;
        }
        if (fixedReads == 4) {
            for (int i = 0; i < area.width; ++i) {
                const Xrgb* from = row + offsets[static_cast<std::size_t>(i)];
                const std::int32_t last = counts[static_cast<std::size_t>(i)] - 1;
                Xrgb value = from[0];
                CombinePixel<Merge>(value, from[std::min(1, last)]);
                CombinePixel<Merge>(value, from[std::min(2, last)]);
                CombinePixel<Merge>(value, from[last]);
                CombinePixel<Op>(dest[i], value);
            }
            continue;
        }
        for (int i = 0; i < area.width; ++i) {
            std::int32_t count = counts[static_cast<std::size_t>(i)];
            if (count == 0) {
                // Outside the source: the destination pixel stays.
                continue;
            }
            const Xrgb* from = row + offsets[static_cast<std::size_t>(i)];
            Xrgb value = from[0];
            for (std::int32_t k = 1; k < count; ++k) {
                CombinePixel<Merge>(value, from[k]);
            }
            CombinePixel<Op>(dest[i], value);
        }
    }
}

template <RasterOp Merge>
void StretchColourWith(const PixelBuffer& target, const PixelBuffer& source, int firstRow,
                       const ClippedCopy& area, const std::vector<Span>& rows,
                       const std::vector<Span>& columns, RasterOp op) {
    switch (op) {
    case RasterOp::SRCCOPY:
        return StretchColourRows<Merge, RasterOp::SRCCOPY>(target, source, firstRow, area, rows, columns);
    case RasterOp::SRCAND:
        return StretchColourRows<Merge, RasterOp::SRCAND>(target, source, firstRow, area, rows, columns);
    case RasterOp::SRCPAINT:
        return StretchColourRows<Merge, RasterOp::SRCPAINT>(target, source, firstRow, area, rows, columns);
    case RasterOp::NOTSRCCOPY:
        return StretchColourRows<Merge, RasterOp::NOTSRCCOPY>(target, source, firstRow, area, rows, columns);
    case RasterOp::BLACKNESS:
        break;
    }
}

void StretchColour(const PixelBuffer& target, const PixelBuffer& source, int firstRow,
                   const ClippedCopy& area, const std::vector<Span>& rows, const std::vector<Span>& columns,
                   bool orMerge, RasterOp op) {
    if (orMerge) {
        StretchColourWith<RasterOp::SRCPAINT>(target, source, firstRow, area, rows, columns, op);
    } else {
        StretchColourWith<RasterOp::SRCAND>(target, source, firstRow, area, rows, columns, op);
    }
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

} // namespace

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
            int sourceY, RasterOp op) {
    const PixelBuffer& target = dest.Pixels();
    bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !KnownOp(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    const PixelBuffer* from = needsSource ? &source.Pixels() : nullptr;
    ClippedCopy copy;
    if (!Clip(target, from, x, y, width, height, sourceX, sourceY, copy)) {
        return true;
    }
    PixelFormat sourceFormat = from != nullptr ? from->format : target.format;
    Xrgb background = from != nullptr ? ToXrgb(source.BkColor()) : XrgbWhite;
    if (FastBlitWithKey fast = FindFastPath(sourceFormat, target.format, op)) {
        fast(target, from != nullptr ? *from : target, background, copy);
        return true;
    }
    GeneralBlit(target, from, background, op, copy);
    return true;
}

namespace {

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
                 !SharesMemory(target, holes) && !SharesMemory(target, paint);
    if (!fused) {
        return false;
    }
    ClippedCopy paintCopy;
    bool maskDraws = Clip(target, &holes, x, y, width, height, sourceX, sourceY, copy);
    bool paintDraws = Clip(target, &paint, x, y, width, height, sourceX, sourceY, paintCopy);
    nothing = !maskDraws && !paintDraws;
    return maskDraws && paintDraws && SameCopy(copy, paintCopy);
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
        colour.width != bits.width || colour.height != bits.height || SharesMemory(colour, bits)) {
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

bool StretchBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op) {
    const PixelBuffer& target = dest.Pixels();
    bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !KnownOp(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
        return false;
    }
    if (!needsSource) {
        ClippedCopy fill;
        if (Clip(target, nullptr, x, y, width, height, 0, 0, fill)) {
            if (FastBlitWithKey fast = FindFastPath(target.format, target.format, op)) {
                fast(target, target, XrgbWhite, fill);
            } else {
                GeneralBlit(target, nullptr, XrgbWhite, op, fill);
            }
        }
        return true;
    }
    ClippedCopy area;
    if (sourceWidth == 0 || sourceHeight == 0 || !Clip(target, nullptr, x, y, width, height, 0, 0, area)) {
        return true;
    }
    const PixelBuffer& original = source.Pixels();
    bool merge = dest.StretchBltMode() != StretchMode::COLORONCOLOR;
    bool orMerge = dest.StretchBltMode() == StretchMode::WHITEONBLACK;

    // The source rows and columns each destination row and column reads,
    // limited to the source bitmap.
    auto spans = [&](int firstDest, int count, int destOrigin, int destLength, int sourceOrigin,
                     int sourceLength, int limit) {
        std::vector<Span> result(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Span span = SourceSpan(std::int64_t{firstDest} + i - destOrigin, destLength, sourceLength, merge);
            span.first = std::clamp<std::int64_t>(span.first + sourceOrigin, 0, limit);
            span.end = std::clamp<std::int64_t>(span.end + sourceOrigin, 0, limit);
            result[static_cast<std::size_t>(i)] = span;
        }
        return result;
    };
    std::vector<Span> columns = spans(area.x, area.width, x, width, sourceX, sourceWidth, original.width);
    std::vector<Span> rows = spans(area.y, area.height, y, height, sourceY, sourceHeight, original.height);

    // Spans only grow along an axis, so the first and last bound them all.
    std::int64_t firstRow = rows.front().first;
    std::int64_t endRow = rows.back().end;
    SourceSnapshot snapshot;
    SourceReader reader{&original, target.format, ToXrgb(source.BkColor())};
    if (original.data == target.data && firstRow < endRow &&
        Overlaps(area.y, std::int64_t{area.y} + area.height, firstRow, endRow) &&
        Overlaps(area.x, std::int64_t{area.x} + area.width, columns.front().first, columns.back().end)) {
        const std::byte* begin = original.data + firstRow * original.pitch;
        snapshot.storage.assign(begin, begin + (endRow - firstRow) * original.pitch);
        snapshot.pixels = original;
        snapshot.pixels.height = static_cast<int>(endRow - firstRow);
        snapshot.pixels.data = snapshot.storage.data();
        reader = SourceReader{&snapshot.pixels, target.format, ToXrgb(source.BkColor()),
                              static_cast<int>(firstRow)};
    }
    if (reader.source->format == PixelFormat::Xrgb32 && target.format == PixelFormat::Xrgb32) {
        StretchColour(target, *reader.source, reader.firstRow, area, rows, columns, orMerge, op);
        return true;
    }
    for (int j = 0; j < area.height; ++j) {
        const Span& rowSpan = rows[static_cast<std::size_t>(j)];
        if (rowSpan.first >= rowSpan.end) {
            continue;
        }
        int dy = area.y + j;
        for (int i = 0; i < area.width; ++i) {
            const Span& columnSpan = columns[static_cast<std::size_t>(i)];
            if (columnSpan.first >= columnSpan.end) {
                continue;
            }
            std::uint32_t value =
                reader.Read(static_cast<int>(columnSpan.first), static_cast<int>(rowSpan.first));
            for (auto sy = rowSpan.first; sy < rowSpan.end; ++sy) {
                for (auto sx = columnSpan.first; sx < columnSpan.end; ++sx) {
                    std::uint32_t next = reader.Read(static_cast<int>(sx), static_cast<int>(sy));
                    value = orMerge ? (value | next) : (value & next);
                }
            }
            int dx = area.x + i;
            WriteDest(target, dx, dy, Combine(op, ReadDest(target, dx, dy), value));
        }
    }
    return true;
}

} // namespace nimbolo
