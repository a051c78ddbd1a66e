// The reference rectangle copies: every destination pixel is worked out on
// its own from a copy of the source taken before the call.
#include "support/ReferenceRaster.h"

#include <vector>

namespace nimbolo::reference {

namespace {

// The whole source as destination values, read before anything is written.
class SourceCopy {
public:
    // The conversion follows the destination's format: a mono source gives 1 or 0 into mono and
    // 0x00FFFFFF or 0 into colour, and a colour source into mono gives 1 only where its low 24
    // bits equal the background colour. Taking the copy first means a call whose source and
    // destination overlap reads only the old pixels.
    SourceCopy(const Surface& source, PixelFormat destFormat) {
        const PixelBuffer& pixels = source.Pixels();
        width_ = pixels.width;
        height_ = pixels.height;
        Xrgb key = ToXrgb(source.BkColor());
        values_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                std::uint32_t value;
                if (pixels.format == PixelFormat::Mono1) {
                    bool white = pixels.MonoBit(x, y);
                    value = destFormat == PixelFormat::Mono1 ? (white ? 1u : 0u) : (white ? 0x00FFFFFFu : 0u);
                } else {
                    Xrgb pixel = pixels.ColourRow(y)[x];
                    value =
                        destFormat == PixelFormat::Mono1 ? ((pixel & 0x00FFFFFFu) == key ? 1u : 0u) : pixel;
                }
                values_.push_back(value);
            }
        }
    }

    // 64-bit coordinates, so sourceX + i cannot overflow an int near its limits.
    bool Has(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint32_t At(std::int64_t x, std::int64_t y) const {
        // Row-major index, worked out in 64 bits; callers check Has first.
        return values_[static_cast<std::size_t>(y * width_ + x)];
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> values_;
};

// Only the five ops Valid accepts reach here; BLACKNESS falls through to 0.
std::uint32_t Apply(RasterOp op, std::uint32_t dest, std::uint32_t source) {
    if (op == RasterOp::SRCCOPY) {
        return source;
    }
    if (op == RasterOp::SRCAND) {
        return dest & source;
    }
    if (op == RasterOp::SRCPAINT) {
        return dest | source;
    }
    if (op == RasterOp::NOTSRCCOPY) {
        return ~source;
    }
    return 0; // BLACKNESS
}

bool Valid(RasterOp op) {
    return op == RasterOp::SRCCOPY || op == RasterOp::SRCAND || op == RasterOp::SRCPAINT ||
           op == RasterOp::NOTSRCCOPY || op == RasterOp::BLACKNESS;
}

// Callers check InDest first, so the narrowing casts keep the value.
void Store(const PixelBuffer& dest, std::int64_t x, std::int64_t y, RasterOp op, std::uint32_t source) {
    int px = static_cast<int>(x);
    int py = static_cast<int>(y);
    if (dest.format == PixelFormat::Mono1) {
        std::uint32_t old = dest.MonoBit(px, py) ? 1u : 0u;
        // Mono pixels keep only the result's low bit: SRCPAINT with old 0 and source 1 stores 1,
        // and NOTSRCCOPY of 1 stores 0.
        dest.SetMonoBit(px, py, (Apply(op, old, source) & 1u) != 0);
    } else {
        Xrgb& pixel = dest.ColourRow(py)[px];
        pixel = Apply(op, pixel, source);
    }
}

bool InDest(const PixelBuffer& dest, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < dest.width && y < dest.height;
}

} // namespace

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
            int sourceY, RasterOp op) {
    const PixelBuffer& target = dest.Pixels();
    // BLACKNESS ignores its source, so an empty source is accepted for it.
    bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !Valid(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    if (!needsSource) {
        // A zero or negative width or height runs no iterations, and the call still succeeds.
        for (std::int64_t j = 0; j < height; ++j) {
            for (std::int64_t i = 0; i < width; ++i) {
                if (InDest(target, x + i, y + j)) {
                    Store(target, x + i, y + j, op, 0);
                }
            }
        }
        return true;
    }
    SourceCopy from(source, target.format);
    for (std::int64_t j = 0; j < height; ++j) {
        for (std::int64_t i = 0; i < width; ++i) {
            // Pixels outside the destination or the source are skipped one by one and stay as they
            // were, with no failure.
            if (InDest(target, x + i, y + j) && from.Has(sourceX + i, sourceY + j)) {
                Store(target, x + i, y + j, op, from.At(sourceX + i, sourceY + j));
            }
        }
    }
    return true;
}

bool TransparentBitBlt(Surface& dest, int x, int y, int width, int height, const Surface& mask,
                       const Surface& source, int sourceX, int sourceY) {
    // Both copies run even if the first fails: AND with the mask first, so white mask pixels keep
    // the destination and black ones clear it, then OR in the source.
    bool anded = reference::BitBlt(dest, x, y, width, height, mask, sourceX, sourceY, RasterOp::SRCAND);
    bool painted = reference::BitBlt(dest, x, y, width, height, source, sourceX, sourceY, RasterOp::SRCPAINT);
    return anded && painted;
}

bool StretchBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op) {
    const PixelBuffer& target = dest.Pixels();
    bool needsSource = op != RasterOp::BLACKNESS;
    if (target.IsEmpty() || !Valid(op) || (needsSource && source.Pixels().IsEmpty())) {
        return false;
    }
    // Unlike BitBlt, a negative size is refused here.
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
        return false;
    }
    if (!needsSource) {
        // BLACKNESS fills the destination rectangle as BitBlt does, with no scaling.
        return reference::BitBlt(dest, x, y, width, height, source, 0, 0, op);
    }
    // An empty source rectangle draws nothing but still counts as success.
    if (sourceWidth == 0 || sourceHeight == 0) {
        return true;
    }
    StretchMode mode = dest.StretchBltMode();
    SourceCopy from(source, target.format);
    // Destination pixel i along an axis reads the source pixel under its
    // centre, or every source pixel from floor(i * s / d) to before
    // floor((i + 1) * s / d) when the axis shrinks and the mode merges.
    auto first = [&](std::int64_t i, std::int64_t d, std::int64_t s) {
        // Shrinking 10 source pixels onto 4 in a merging mode: destination 1 reads from 1 * 10 / 4
        // = 2 to before 2 * 10 / 4 = 5, that is 2, 3 and 4.
        if (s > d && mode != StretchMode::COLORONCOLOR) {
            return i * s / d;
        }
        // Otherwise only the pixel under the centre: for 10 onto 4, destination 1 reads 3 * 10 / 8
        // = 3, and for 2 onto 4, destination 2 reads 5 * 2 / 8 = 1.
        return (2 * i + 1) * s / (2 * d);
    };
    auto end = [&](std::int64_t i, std::int64_t d, std::int64_t s) {
        if (s > d && mode != StretchMode::COLORONCOLOR) {
            return (i + 1) * s / d;
        }
        return (2 * i + 1) * s / (2 * d) + 1;
    };
    for (std::int64_t j = 0; j < height; ++j) {
        for (std::int64_t i = 0; i < width; ++i) {
            if (!InDest(target, x + i, y + j)) {
                continue;
            }
            bool any = false;
            std::uint32_t merged = 0;
            for (std::int64_t sy = first(j, height, sourceHeight); sy < end(j, height, sourceHeight); ++sy) {
                for (std::int64_t sx = first(i, width, sourceWidth); sx < end(i, width, sourceWidth); ++sx) {
                    if (!from.Has(sourceX + sx, sourceY + sy)) {
                        continue;
                    }
                    std::uint32_t value = from.At(sourceX + sx, sourceY + sy);
                    if (!any) {
                        merged = value;
                    } else if (mode == StretchMode::WHITEONBLACK) {
                        merged |= value;
                    } else {
                        merged &= value;
                    }
                    any = true;
                }
            }
            // When every source pixel in range lies off the source, the destination pixel is left
            // unchanged.
            if (any) {
                Store(target, x + i, y + j, op, merged);
            }
        }
    }
    return true;
}

} // namespace nimbolo::reference
