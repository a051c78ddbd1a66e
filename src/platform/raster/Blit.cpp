// BitBlt and StretchBlt: clip once, then run a row loop. Colour-to-colour
// copies and the black fill have fast paths (a table, first match wins); every
// other combination takes the general path, converting one source row at a
// time. Both must agree with the plain reference in ReferenceRaster.cpp.
#include "platform/raster/RasterOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    if constexpr (Op == RasterOp::SRCAND) {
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

void FillColourBlack(const PixelBuffer& dest, const PixelBuffer&, const ClippedCopy& copy) {
    auto bytes = static_cast<std::size_t>(copy.width) * sizeof(Xrgb);
    if (copy.x == 0 && dest.pitch == static_cast<std::ptrdiff_t>(bytes)) {
        std::memset(dest.ColourRow(copy.y), 0, bytes * copy.height);
        return;
    }
    for (int r = 0; r < copy.height; ++r) {
        std::memset(dest.ColourRow(copy.y + r) + copy.x, 0, bytes);
    }
}

struct FastPath {
    PixelFormat source;
    PixelFormat dest;
    RasterOp op;
    FastBlit run;
};

// BLACKNESS ignores the source, so its row matches any source format.
constexpr FastPath FastPaths[] = {
    {PixelFormat::Xrgb32, PixelFormat::Xrgb32, RasterOp::SRCCOPY, &CopyColour},
    {PixelFormat::Xrgb32, PixelFormat::Xrgb32, RasterOp::SRCAND, &CombineColour<RasterOp::SRCAND>},
    {PixelFormat::Xrgb32, PixelFormat::Xrgb32, RasterOp::SRCPAINT, &CombineColour<RasterOp::SRCPAINT>},
    {PixelFormat::Xrgb32, PixelFormat::Xrgb32, RasterOp::NOTSRCCOPY, &CombineColour<RasterOp::NOTSRCCOPY>},
};

FastBlit FindFastPath(PixelFormat source, PixelFormat dest, RasterOp op) {
    if (op == RasterOp::BLACKNESS) {
        return dest == PixelFormat::Xrgb32 ? &FillColourBlack : nullptr;
    }
    for (const FastPath& path : FastPaths) {
        if (path.source == source && path.dest == dest && path.op == op) {
            return path.run;
        }
    }
    return nullptr;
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
void StretchColour(const PixelBuffer& target, const PixelBuffer& source, int firstRow,
                   const ClippedCopy& area, const std::vector<Span>& rows, const std::vector<Span>& columns,
                   bool orMerge, RasterOp op) {
    std::int64_t columnFirst = columns.front().first;
    std::int64_t columnEnd = columns.back().end;
    if (columnFirst >= columnEnd) {
        return;
    }
    std::vector<Xrgb> merged(static_cast<std::size_t>(columnEnd - columnFirst));
    for (int j = 0; j < area.height; ++j) {
        const Span& rowSpan = rows[static_cast<std::size_t>(j)];
        if (rowSpan.first >= rowSpan.end) {
            continue;
        }
        auto sourceRow = [&](std::int64_t y) {
            return source.ColourRow(static_cast<int>(y - firstRow)) + columnFirst;
        };
        std::memcpy(merged.data(), sourceRow(rowSpan.first), merged.size() * sizeof(Xrgb));
        for (auto y = rowSpan.first + 1; y < rowSpan.end; ++y) {
            if (orMerge) {
                CombineRow<RasterOp::SRCPAINT>(merged.data(), sourceRow(y), static_cast<int>(merged.size()));
            } else {
                CombineRow<RasterOp::SRCAND>(merged.data(), sourceRow(y), static_cast<int>(merged.size()));
            }
        }
        Xrgb* dest = target.ColourRow(area.y + j) + area.x;
        for (int i = 0; i < area.width; ++i) {
            const Span& columnSpan = columns[static_cast<std::size_t>(i)];
            if (columnSpan.first >= columnSpan.end) {
                continue;
            }
            const Xrgb* from = merged.data() + (columnSpan.first - columnFirst);
            Xrgb value = from[0];
            for (std::int64_t k = 1; k < columnSpan.end - columnSpan.first; ++k) {
                value = orMerge ? (value | from[k]) : (value & from[k]);
            }
            dest[i] = Combine(op, dest[i], value);
        }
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
    if (FastBlit fast = FindFastPath(sourceFormat, target.format, op)) {
        fast(target, from != nullptr ? *from : target, copy);
        return true;
    }
    Xrgb background = from != nullptr ? ToXrgb(source.BkColor()) : XrgbWhite;
    GeneralBlit(target, from, background, op, copy);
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
            FindFastPath(target.format, target.format, op) != nullptr
                ? FillColourBlack(target, target, fill)
                : GeneralBlit(target, nullptr, XrgbWhite, op, fill);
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
