// Compositing a sprite's region: clipped once, then the row loop the table
// below holds for the sprite's kind.
#include "platform/raster/Sprite.h"

#include "platform/raster/Clipping.h"
#include "platform/raster/RowCombine.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace nimbolo {
namespace {

using raster::ClippedCopy;

// What a row loop reads: the sprite's pixels and the plan of the region being
// composited, whose corner lies at `region` of the pixels.
struct CompositeSource {
    const PixelBuffer& colour;
    const PixelBuffer& keyBits;
    const AlphaPlane& alpha;
    // Null unless the sprite is keyed, because Make fills keyPlans_ only for that kind; only
    // KeyedRows dereferences it.
    const TransparentRuns* keyPlan;
    // Null unless the sprite is blended, because Make fills alphaPlans_ only for that kind; only
    // BlendedRows dereferences it.
    const AlphaRuns* alphaPlan;
    // The region's place in the sprite's pixels: plan rows count from region.y and run starts from
    // region.x, so each use of the plan adds or subtracts this corner.
    Rect region;
};

// The rows of `copy` by the region's plan: each run, cut to the copy's
// columns, is copied straight from the colour when it is of the kind that
// overwrites, and handed to `mix` (the destination row as if it started at
// source column 0, the source row, the first and end source column)
// otherwise.
template <typename Plan, typename Mix>
void PlannedRows(const PixelBuffer& dest, const Plan& plan, const CompositeSource& source,
                 const ClippedCopy& copy, Mix&& mix) {
    const std::int32_t first = copy.sourceX;
    const std::int32_t end = copy.sourceX + copy.width;
    // Offsetting the destination row lets the loop index it by source column. With copy.x 100 and
    // copy.sourceX 20, source column 25 writes destination column 105.
    const std::int32_t shift = copy.x - copy.sourceX;
    for (std::int32_t r = 0; r < copy.height; ++r) {
        const std::int32_t sourceY = copy.sourceY + r;
        Xrgb* to = dest.ColourRow(copy.y + r) + shift;
        const Xrgb* colour = source.colour.ColourRow(sourceY);
        // Plan rows count from the region's top, hence the subtraction. A row outside the plan
        // yields no runs and leaves the destination row untouched.
        for (const auto& run : plan.Row(sourceY - source.region.y)) {
            const std::int32_t from = std::max(source.region.x + run.start, first);
            const std::int32_t until = std::min(source.region.x + run.start + run.length, end);
            if (from >= until) {
                // Runs lie left to right without overlapping, so once one starts at or past the
                // copy's end column every later one does too, and the row is done. A run that ends
                // before the first column is only skipped.
                if (from >= end) {
                    break;
                }
                continue;
            }
            // An overwriting run never needs the destination's old pixels, so one memcpy of the
            // clipped span replaces them.
            if (run.kind == Plan::Overwrites) {
                std::memcpy(to + from, colour + from, static_cast<std::size_t>(until - from) * sizeof(Xrgb));
            } else {
                mix(to, colour, sourceY, from, until);
            }
        }
    }
}

// With no plan to consult, each clipped row is copied whole with one memcpy.
void OpaqueRows(const PixelBuffer& dest, const CompositeSource& source, const ClippedCopy& copy) {
    const auto bytes = static_cast<std::size_t>(copy.width) * sizeof(Xrgb);
    for (std::int32_t r = 0; r < copy.height; ++r) {
        std::memcpy(dest.ColourRow(copy.y + r) + copy.x,
                    source.colour.ColourRow(copy.sourceY + r) + copy.sourceX, bytes);
    }
}

// Each row is ORed into the destination, so black source pixels leave the destination unchanged.
void OredRows(const PixelBuffer& dest, const CompositeSource& source, const ClippedCopy& copy) {
    for (std::int32_t r = 0; r < copy.height; ++r) {
        raster::CombineRow<RasterOp::SRCPAINT>(dest.ColourRow(copy.y + r) + copy.x,
                                               source.colour.ColourRow(copy.sourceY + r) + copy.sourceX,
                                               copy.width);
    }
}

// (dest AND mask) OR colour over source columns [from, to), the mask's bits
// read as white (1) and black (0).
void MaskBitsPaintRow(Xrgb* dest, const std::uint8_t* mask, const Xrgb* colour, std::int32_t from,
                      std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i) {
        // Bit i sits in byte i / 8 with the leftmost pixel in the top bit, so column 10 reads bit
        // 5 of byte 1. A set bit keeps the destination pixel (AND with white), and a clear bit
        // zeroes it before the colour is ORed in.
        const Xrgb keep = ((mask[i >> 3] >> (7 - (i & 7))) & 1U) != 0 ? XrgbWhite : XrgbBlack;
        dest[i] = (dest[i] & keep) | colour[i];
    }
}

// Runs that the keyed plan does not mark as overwriting are mixed through keyBits. Make has
// checked that keyBits is monochrome and the colour's size, so the source row index fits both.
void KeyedRows(const PixelBuffer& dest, const CompositeSource& source, const ClippedCopy& copy) {
    PlannedRows(
        dest, *source.keyPlan, source, copy,
        [&](Xrgb* to, const Xrgb* colour, std::int32_t sourceY, std::int32_t from, std::int32_t until) {
            MaskBitsPaintRow(to, source.keyBits.MonoRow(sourceY), colour, from, until);
        });
}

void BlendedRows(const PixelBuffer& dest, const CompositeSource& source, const ClippedCopy& copy) {
    PlannedRows(
        dest, *source.alphaPlan, source, copy,
        [&](Xrgb* to, const Xrgb* colour, std::int32_t sourceY, std::int32_t from, std::int32_t until) {
            // The pointers are advanced to `from` because AlphaBlendRow takes a start and a count.
            // The alpha plane has the colour's size and is indexed by the same source column.
            AlphaBlendRow(to + from, colour + from, source.alpha.Row(sourceY) + from, until - from,
                          AlphaKind::Premultiplied);
        });
}

using CompositeRows = void (*)(const PixelBuffer& dest, const CompositeSource& source,
                               const ClippedCopy& copy);

// Pairs a kind with its row loop. The index built from these pairs turns a kind into an array
// slot, so CompositeAt dispatches with one indexed call.
struct CompositePath {
    SpriteKind kind;
    CompositeRows rows;
};

// One row per kind.
constexpr CompositePath CompositePaths[] = {
    {SpriteKind::Opaque, &OpaqueRows},
    {SpriteKind::Ored, &OredRows},
    {SpriteKind::Keyed, &KeyedRows},
    {SpriteKind::Blended, &BlendedRows},
};

using CompositeIndex = std::array<CompositeRows, SpriteKinds.size()>;

// Puts each row loop at the slot numbered by its kind's value. A kind with no pair would leave a
// null slot, which the check below rejects when compiling.
constexpr CompositeIndex MakeCompositeIndex() {
    CompositeIndex index{};
    for (const CompositePath& path : CompositePaths) {
        index[static_cast<std::size_t>(path.kind)] = path.rows;
    }
    return index;
}
constexpr CompositeIndex CompositeIndexTable = MakeCompositeIndex();

// Every kind once, each in its own place of the index.
constexpr bool TableCoversEveryKind() {
    for (std::size_t i = 0; i < SpriteKinds.size(); ++i) {
        int rows = 0;
        for (const CompositePath& path : CompositePaths) {
            rows += path.kind == SpriteKinds[i] ? 1 : 0;
        }
        // Fails when a kind is listed twice or not at all, when a kind's value differs from its
        // position in SpriteKinds, or when its slot is empty. The size comparison then rules out
        // pairs for kinds outside SpriteKinds.
        if (rows != 1 || static_cast<std::size_t>(SpriteKinds[i]) != i || CompositeIndexTable[i] == nullptr) {
            return false;
        }
    }
    return std::size(CompositePaths) == SpriteKinds.size();
}
static_assert(TableCoversEveryKind(), "the composite table needs one row per sprite kind");

bool SameSize(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width == b.width && a.height == b.height;
}

} // namespace

// Falls back rather than failing. A keyed sprite without monochrome key bits of the colour's size
// becomes Ored, and a blended sprite without an alpha plane of that size becomes Opaque. A colour
// bitmap that is empty or not Xrgb32 gives a default-constructed sprite.
Sprite Sprite::Make(SpriteKind kind, Bitmap colour, std::vector<Rect> regions, Bitmap keyBits,
                    AlphaPlane alpha) {
    Sprite sprite;
    const PixelBuffer& pixels = colour.Pixels();
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return sprite;
    }
    if (kind == SpriteKind::Keyed && (keyBits.Pixels().IsEmpty() || keyBits.Format() != PixelFormat::Mono1 ||
                                      !SameSize(keyBits.Pixels(), pixels))) {
        kind = SpriteKind::Ored;
    }
    if (kind == SpriteKind::Blended &&
        (alpha.IsEmpty() || alpha.width != pixels.width || alpha.height != pixels.height)) {
        kind = SpriteKind::Opaque;
    }
    sprite.kind_ = kind;
    sprite.colour_ = std::move(colour);
    sprite.regions_ = std::move(regions);
    sprite.insides_.reserve(sprite.regions_.size());
    for (const Rect& region : sprite.regions_) {
        // Keeps the part of each region that lies in the bitmap, relative to the region's corner.
        // A region at x -5 and 20 wide, in a bitmap 100 wide, gives x 5 and width 15. Covered and
        // Changed work in these coordinates.
        const Rect inside = Intersect(region, Rect{0, 0, pixels.width, pixels.height});
        sprite.insides_.push_back(
            inside.IsEmpty() ? Rect{}
                             : Rect{inside.x - region.x, inside.y - region.y, inside.width, inside.height});
    }
    if (kind == SpriteKind::Keyed) {
        sprite.keyBits_ = std::move(keyBits);
        sprite.keyPlans_.reserve(sprite.regions_.size());
        for (const Rect& region : sprite.regions_) {
            // One plan per region, in the order of regions_, so one index selects both a region
            // and its plan.
            sprite.keyPlans_.push_back(TransparentRuns::FromKeyBits(sprite.keyBits_.Pixels(), region));
        }
    } else if (kind == SpriteKind::Blended) {
        sprite.alpha_ = std::move(alpha);
        sprite.alphaPlans_.reserve(sprite.regions_.size());
        for (const Rect& region : sprite.regions_) {
            sprite.alphaPlans_.emplace_back(sprite.alpha_, region);
        }
    }
    return sprite;
}

// False only for a bad index, an absent sprite or an unusable destination; a draw that clipping
// leaves empty still returns true.
bool Sprite::CompositeAt(const PixelBuffer& dest, std::int32_t x, std::int32_t y, std::size_t index) const {
    if (IsAbsent() || index >= regions_.size() || dest.IsEmpty() || dest.format != PixelFormat::Xrgb32) {
        return false;
    }
    const Rect& region = regions_[index];
    ClippedCopy copy;
    if (!raster::Clip(dest, &colour_.Pixels(), x, y, region.width, region.height, region.x, region.y, copy)) {
        return true;
    }
    const CompositeSource source{colour_.Pixels(),
                                 keyBits_.Pixels(),
                                 alpha_,
                                 keyPlans_.empty() ? nullptr : &keyPlans_[index],
                                 alphaPlans_.empty() ? nullptr : &alphaPlans_[index],
                                 region};
    // The static_assert above ensures that the slot for each listed kind holds its row loop.
    CompositeIndexTable[static_cast<std::size_t>(kind_)](dest, source, copy);
    return true;
}

// Gives the columns of one region row that a composite surely covers completely: the whole inside
// span for Opaque, and the widest overwriting run for Keyed and Blended. Ored gets none, because
// OR keeps part of what lies beneath.
ColumnSpan Sprite::Covered(std::size_t index, std::int32_t row) const {
    if (IsAbsent() || index >= regions_.size()) {
        return {};
    }
    switch (kind_) {
    case SpriteKind::Opaque: {
        const Rect& inside = insides_[index];
        return row >= inside.y && row < inside.Bottom() ? ColumnSpan{inside.x, inside.width} : ColumnSpan{};
    }
    case SpriteKind::Keyed: {
        const TransparentRuns::Run run = keyPlans_[index].Widest(row);
        return {run.start, run.length};
    }
    case SpriteKind::Blended: {
        const AlphaRuns::Run run = alphaPlans_[index].Widest(row);
        return {run.start, run.length};
    }
    case SpriteKind::Ored:
        break;
    }
    return {};
}

// First clamps the area to the region's in-bitmap part, then for planned kinds narrows it to the
// pixels that some run touches. Opaque and Ored report the whole clamped area.
Rect Sprite::Changed(std::size_t index, const Rect& area) const {
    if (IsAbsent() || index >= regions_.size()) {
        return {};
    }
    const Rect inside = Intersect(area, insides_[index]);
    if (inside.IsEmpty()) {
        return {};
    }
    if (kind_ == SpriteKind::Keyed) {
        return keyPlans_[index].ChangedWithin(inside);
    }
    if (kind_ == SpriteKind::Blended) {
        return alphaPlans_[index].ChangedWithin(inside);
    }
    return inside;
}

} // namespace nimbolo
