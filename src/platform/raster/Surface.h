// Drawing surfaces (device contexts): a selected bitmap plus the background
// colour and stretch mode that the raster operations read.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/Colour.h"

#include <memory>
#include <utility>

namespace nimbolo {

// How StretchBlt merges the rows and columns it drops when shrinking.
enum class StretchMode : int {
    BLACKONWHITE = 1, // AND of the merged pixels (the default)
    WHITEONBLACK = 2, // OR of the merged pixels
    COLORONCOLOR = 3, // the dropped pixels are discarded
};

// A memory surface. Move-only; a default-constructed (or moved-from, or
// deleted) surface is absent, and every operation given it does nothing and
// returns its failure value. A fresh surface holds a 1 x 1 monochrome bitmap
// of its own, white background colour and the BLACKONWHITE stretch mode.
class Surface {
  public:
    Surface() noexcept;
    ~Surface();
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    explicit operator bool() const noexcept { return state_ != nullptr; }
    bool IsAbsent() const noexcept { return state_ == nullptr; }

    // The selected bitmap's pixels; empty when absent.
    const PixelBuffer& Pixels() const;
    // CLR_INVALID when absent.
    ColorRef BkColor() const;
    // StretchMode{0} when absent.
    StretchMode StretchBltMode() const;

  private:
    struct State;
    std::unique_ptr<State> state_;

    static std::shared_ptr<detail::BitmapStore> StoreOf(const Bitmap& bitmap) { return bitmap.store_; }
    static Bitmap HandleOf(std::shared_ptr<detail::BitmapStore> store) { return Bitmap(std::move(store)); }

    friend Surface CreateCompatibleDC(const Surface& surface);
    friend Bitmap CreateCompatibleBitmap(const Surface& surface, int width, int height);
    friend Bitmap SelectObject(Surface& surface, const Bitmap& bitmap);
    friend bool DeleteDC(Surface& surface);
    friend ColorRef SetBkColor(Surface& surface, ColorRef colour);
    friend StretchMode SetStretchBltMode(Surface& surface, StretchMode mode);
};

// A new memory surface. All our surfaces share one pixel format, so any
// surface, or none (absent), serves as the model.
Surface CreateCompatibleDC(const Surface& surface);

// A colour bitmap (32-bit, cleared to black) for `surface`. Absent when
// `surface` is absent or the size is not usable.
Bitmap CreateCompatibleBitmap(const Surface& surface, int width, int height);

// Selects `bitmap` into `surface` and returns a handle to the bitmap it held
// before, to be selected back before the surface is deleted. Absent result,
// and nothing changed, when either argument is absent.
Bitmap SelectObject(Surface& surface, const Bitmap& bitmap);

// Frees the surface; its selected bitmap lives on while a handle to it exists.
// False for an absent surface.
bool DeleteDC(Surface& surface);

// Sets the background colour (used when a colour source becomes monochrome)
// and returns the previous one; CLR_INVALID for an absent surface.
ColorRef SetBkColor(Surface& surface, ColorRef colour);

// Sets the stretch mode and returns the previous one; StretchMode{0}, and
// nothing changed, for an absent surface or an unknown mode.
StretchMode SetStretchBltMode(Surface& surface, StretchMode mode);

} // namespace nimbolo
