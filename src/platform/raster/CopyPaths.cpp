// BitBlt: clip once, then run the row loop that the table below holds for
// the pair of formats and the operation. Colour rows combine directly,
// monochrome rows a byte at a time, and a row in the other format is first
// converted into a scratch row of destination values, then combined.
#include "platform/raster/CopyPaths.h"
#include "platform/raster/RowCombine.h"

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
namespace raster {

namespace {

// A row loop that has no use for the source's background colour.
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

// Fills at least this large are blackened with stores that bypass the cache:
// such a fill is a frame being cleared, too large to stay cached, and plain
// stores would first read every line they write. Smaller ones (what a
// picture drew, about to be drawn over again) stay in the cache: streaming
// them costs several times a plain fill.
constexpr std::size_t StreamingFillBytes = std::size_t{1} << 20;

void BlackenRow(std::byte* row, std::size_t bytes, bool stream) {
#if defined(__SSE2__)
    if (stream) {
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
#else
    static_cast<void>(stream);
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
    const bool stream = bytes * static_cast<std::size_t>(copy.height) >= StreamingFillBytes;
    for (int r = 0; r < copy.height; ++r) {
        BlackenRow(reinterpret_cast<std::byte*>(dest.ColourRow(copy.y + r) + copy.x), bytes, stream);
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; later reads must see the black.
    _mm_sfence();
#endif
}

// --- Mixed formats and monochrome rows ------------------------------------------
// Each destination row is worked in two steps: the whole source span is read
// into a scratch row of destination values, then combined with the
// destination row, so a copy within one surface never reads what it wrote.
// Rows run bottom-up when copying downwards within one surface.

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

// The row loops that ignore the background colour, in the table's shape.
template <FastBlit Run>
void IgnoreKey(const PixelBuffer& dest, const PixelBuffer& source, Xrgb, const ClippedCopy& copy) {
    Run(dest, source, copy);
}

// The operations a copy may take, in table order.
constexpr std::array<RasterOp, 5> KnownOps = {RasterOp::SRCCOPY, RasterOp::SRCAND, RasterOp::SRCPAINT,
                                              RasterOp::NOTSRCCOPY, RasterOp::BLACKNESS};
constexpr std::array<PixelFormat, 2> KnownFormats = {Colour, Mono};

constexpr int OpIndex(RasterOp op) {
    for (std::size_t i = 0; i < KnownOps.size(); ++i) {
        if (KnownOps[i] == op) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

constexpr int FormatIndex(PixelFormat format) {
    return format == Mono ? 1 : 0;
}

struct CopyPath {
    PixelFormat source;
    PixelFormat dest;
    RasterOp op;
    CopyRows run;
};

// One row per source format, destination format and operation. BLACKNESS
// ignores the source, so its rows are the same for either source format.
constexpr CopyPath CopyPaths[] = {
    {Colour, Colour, RasterOp::SRCCOPY, &IgnoreKey<&CopyColour>},
    {Colour, Colour, RasterOp::SRCAND, &IgnoreKey<&CombineColour<RasterOp::SRCAND>>},
    {Colour, Colour, RasterOp::SRCPAINT, &IgnoreKey<&CombineColour<RasterOp::SRCPAINT>>},
    {Colour, Colour, RasterOp::NOTSRCCOPY, &IgnoreKey<&CombineColour<RasterOp::NOTSRCCOPY>>},
    {Colour, Colour, RasterOp::BLACKNESS, &IgnoreKey<&FillColourBlack>},
    {Mono, Colour, RasterOp::SRCCOPY, &IgnoreKey<&MonoToColour<RasterOp::SRCCOPY>>},
    {Mono, Colour, RasterOp::SRCAND, &IgnoreKey<&MonoToColour<RasterOp::SRCAND>>},
    {Mono, Colour, RasterOp::SRCPAINT, &IgnoreKey<&MonoToColour<RasterOp::SRCPAINT>>},
    {Mono, Colour, RasterOp::NOTSRCCOPY, &IgnoreKey<&MonoToColour<RasterOp::NOTSRCCOPY>>},
    {Mono, Colour, RasterOp::BLACKNESS, &IgnoreKey<&FillColourBlack>},
    {Colour, Mono, RasterOp::SRCCOPY, &ColourToMono<RasterOp::SRCCOPY>},
    {Colour, Mono, RasterOp::SRCAND, &ColourToMono<RasterOp::SRCAND>},
    {Colour, Mono, RasterOp::SRCPAINT, &ColourToMono<RasterOp::SRCPAINT>},
    {Colour, Mono, RasterOp::NOTSRCCOPY, &ColourToMono<RasterOp::NOTSRCCOPY>},
    {Colour, Mono, RasterOp::BLACKNESS, &IgnoreKey<&FillMonoBlack>},
    {Mono, Mono, RasterOp::SRCCOPY, &IgnoreKey<&MonoToMono<RasterOp::SRCCOPY>>},
    {Mono, Mono, RasterOp::SRCAND, &IgnoreKey<&MonoToMono<RasterOp::SRCAND>>},
    {Mono, Mono, RasterOp::SRCPAINT, &IgnoreKey<&MonoToMono<RasterOp::SRCPAINT>>},
    {Mono, Mono, RasterOp::NOTSRCCOPY, &IgnoreKey<&MonoToMono<RasterOp::NOTSRCCOPY>>},
    {Mono, Mono, RasterOp::BLACKNESS, &IgnoreKey<&FillMonoBlack>},
};

using CopyIndex = std::array<std::array<std::array<CopyRows, KnownOps.size()>, 2>, 2>;

// The table by source format, destination format and operation.
constexpr CopyIndex MakeCopyIndex() {
    CopyIndex index{};
    for (const CopyPath& path : CopyPaths) {
        index[FormatIndex(path.source)][FormatIndex(path.dest)][OpIndex(path.op)] = path.run;
    }
    return index;
}
constexpr CopyIndex CopyIndexTable = MakeCopyIndex();

// Every case once: each known operation between each pair of formats has
// exactly one row, and the index holds that row's loop. (The loops are
// compared with each other, not with null: under UBSan's null checks GCC does
// not fold a template function's address compared with null.)
constexpr bool TableCoversEveryCase() {
    for (PixelFormat source : KnownFormats) {
        for (PixelFormat dest : KnownFormats) {
            for (RasterOp op : KnownOps) {
                int rows = 0;
                CopyRows run = nullptr;
                for (const CopyPath& path : CopyPaths) {
                    if (path.source == source && path.dest == dest && path.op == op) {
                        ++rows;
                        run = path.run;
                    }
                }
                if (rows != 1 || CopyIndexTable[FormatIndex(source)][FormatIndex(dest)][OpIndex(op)] != run) {
                    return false;
                }
            }
        }
    }
    return std::size(CopyPaths) == KnownFormats.size() * KnownFormats.size() * KnownOps.size();
}
static_assert(TableCoversEveryCase(), "the copy table needs one row per format pair and operation");

} // namespace

bool KnownOp(RasterOp op) {
    return OpIndex(op) >= 0;
}

CopyRows FindCopyRows(PixelFormat source, PixelFormat dest, RasterOp op) {
    return CopyIndexTable[FormatIndex(source)][FormatIndex(dest)][OpIndex(op)];
}

} // namespace raster

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
            int sourceY, RasterOp op) {
    using namespace raster;
    const PixelBuffer& target = dest.Pixels();
    const bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !KnownOp(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    const PixelBuffer* from = needsSource ? &source.Pixels() : nullptr;
    ClippedCopy copy;
    if (!Clip(target, from, x, y, width, height, sourceX, sourceY, copy)) {
        return true;
    }
    const PixelBuffer& read = from != nullptr ? *from : target;
    const Xrgb background = from != nullptr ? ToXrgb(source.BkColor()) : XrgbWhite;
    FindCopyRows(read.format, target.format, op)(target, read, background, copy);
    return true;
}

} // namespace nimbolo
