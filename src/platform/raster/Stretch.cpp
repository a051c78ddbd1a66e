// StretchBlt: each destination row and column reads a range of source rows
// and columns. Colour to colour merges whole source rows, then the columns of
// each pixel; any other pair of formats merges the source pixels of a row
// into a scratch row of destination values and hands it to the copy's row
// loop for the operation.
#include "platform/raster/CopyPaths.h"
#include "platform/raster/RowCombine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nimbolo {

namespace {

using raster::ClippedCopy;
using raster::CombinePixel;
using raster::CombineRow;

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

// A source pixel as a destination value: an Xrgb for a colour destination,
// 0 or 1 for a monochrome one.
struct SourceReader {
    const PixelBuffer* source;
    PixelFormat destFormat;
    Xrgb background;  // the source surface's background colour as a pixel
    int firstRow = 0; // the source row that row 0 of `source` holds

    std::uint32_t Read(std::int64_t x, std::int64_t y) const {
        const int column = static_cast<int>(x);
        const int row = static_cast<int>(y) - firstRow;
        if (source->format == PixelFormat::Mono1) {
            const bool bit = source->MonoBit(column, row);
            if (destFormat == PixelFormat::Mono1) {
                return bit ? 1u : 0u;
            }
            return bit ? XrgbWhite : XrgbBlack;
        }
        const Xrgb pixel = source->ColourRow(row)[column];
        if (destFormat == PixelFormat::Mono1) {
            return (pixel & XrgbMask) == background ? 1u : 0u;
        }
        return pixel;
    }
};

// Any pair with a monochrome side: row by row, the merged source values of
// the columns that read the source go into a one-row scratch bitmap of the
// destination's format, which the copy's row loop then combines with the
// destination. Columns (and rows) that read nothing form a prefix and a
// suffix, as the ranges only grow along an axis.
void StretchMixed(const PixelBuffer& target, const SourceReader& reader, const ClippedCopy& area,
                  const std::vector<Span>& rows, const std::vector<Span>& columns, bool orMerge,
                  RasterOp op) {
    const auto reads = [](const Span& span) { return span.first < span.end; };
    const auto firstColumn = std::find_if(columns.begin(), columns.end(), reads);
    if (firstColumn == columns.end()) {
        return;
    }
    const auto endColumn = std::find_if_not(firstColumn, columns.end(), reads);
    const auto skipped = static_cast<int>(firstColumn - columns.begin());
    const auto count = static_cast<int>(endColumn - firstColumn);

    const bool mono = target.format == PixelFormat::Mono1;
    const std::ptrdiff_t pitch = mono ? (count + 7) / 8 : std::ptrdiff_t{count} * sizeof(Xrgb);
    std::vector<std::byte> storage(static_cast<std::size_t>(pitch));
    const PixelBuffer scratch{target.format, count, 1, pitch, storage.data()};
    const raster::CopyRows combine = raster::FindCopyRows(target.format, target.format, op);

    for (int j = 0; j < area.height; ++j) {
        const Span& rowSpan = rows[static_cast<std::size_t>(j)];
        if (!reads(rowSpan)) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const Span& columnSpan = *(firstColumn + i);
            std::uint32_t value = reader.Read(columnSpan.first, rowSpan.first);
            for (auto sy = rowSpan.first; sy < rowSpan.end; ++sy) {
                for (auto sx = columnSpan.first; sx < columnSpan.end; ++sx) {
                    const std::uint32_t next = reader.Read(sx, sy);
                    value = orMerge ? (value | next) : (value & next);
                }
            }
            if (mono) {
                scratch.SetMonoBit(i, 0, (value & 1u) != 0);
            } else {
                scratch.ColourRow(0)[i] = value;
            }
        }
        ClippedCopy row;
        row.x = area.x + skipped;
        row.y = area.y + j;
        row.width = count;
        row.height = 1;
        combine(target, scratch, XrgbWhite, row);
    }
}

} // namespace

bool StretchBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op) {
    const PixelBuffer& target = dest.Pixels();
    const bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !raster::KnownOp(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
        return false;
    }
    if (!needsSource) {
        ClippedCopy fill;
        if (raster::Clip(target, nullptr, x, y, width, height, 0, 0, fill)) {
            raster::FindCopyRows(target.format, target.format, op)(target, target, XrgbWhite, fill);
        }
        return true;
    }
    ClippedCopy area;
    if (sourceWidth == 0 || sourceHeight == 0 ||
        !raster::Clip(target, nullptr, x, y, width, height, 0, 0, area)) {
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
    } else {
        StretchMixed(target, reader, area, rows, columns, orMerge, op);
    }
    return true;
}

} // namespace nimbolo
