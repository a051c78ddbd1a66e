// Memory surfaces: which bitmap is selected, the background colour and the
// stretch mode.
#include "platform/raster/Surface.h"

#include <new>
#include <utility>

namespace nimbolo {

struct Surface::State {
    std::shared_ptr<detail::BitmapStore> selected;
    ColorRef backgroundColour = RGB(255, 255, 255);
    StretchMode stretchMode = StretchMode::BLACKONWHITE;
};

Surface::Surface() noexcept = default;
Surface::~Surface() = default;
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;

const PixelBuffer& Surface::Pixels() const {
    // A function-local static gives absent surfaces, and surfaces with no selected store, a
    // lasting empty buffer to return by reference.
    static const PixelBuffer empty{};
    return state_ && state_->selected ? state_->selected->pixels : empty;
}

ColorRef Surface::BkColor() const {
    return state_ ? state_->backgroundColour : CLR_INVALID;
}

StretchMode Surface::StretchBltMode() const {
    return state_ ? state_->stretchMode : StretchMode{0};
}

// The model surface is ignored. State is attached only after the stock bitmap exists, so a failed
// creation or a bad_alloc leaves the returned surface absent.
Surface CreateCompatibleDC(const Surface&) {
    Surface surface;
    try {
        // A fresh memory surface holds a 1 x 1 monochrome bitmap of its own.
        Bitmap stock = Bitmap::Create(PixelFormat::Mono1, 1, 1);
        if (!stock) {
            return surface;
        }
        auto state = std::make_unique<Surface::State>();
        // The surface shares the stock bitmap's store, which SelectObject later hands back as the
        // first previous bitmap.
        state->selected = Surface::StoreOf(stock);
        surface.state_ = std::move(state);
    } catch (const std::bad_alloc&) {
    }
    return surface;
}

Bitmap CreateCompatibleBitmap(const Surface& surface, int width, int height) {
    if (!surface || width <= 0 || height <= 0) {
        return {};
    }
    return Bitmap::Create(PixelFormat::Xrgb32, width, height);
}

Bitmap SelectObject(Surface& surface, const Bitmap& bitmap) {
    if (!surface || !bitmap) {
        return {};
    }
    // The new store is swapped in and the old one returned as a handle, so the caller's handle
    // keeps it alive once it is deselected.
    std::shared_ptr<detail::BitmapStore> previous =
        std::exchange(surface.state_->selected, Surface::StoreOf(bitmap));
    return Surface::HandleOf(std::move(previous));
}

bool DeleteDC(Surface& surface) {
    if (!surface) {
        return false;
    }
    // Assigning an absent surface drops the state; the selected store goes only with its last
    // shared owner.
    surface = Surface{};
    return true;
}

ColorRef SetBkColor(Surface& surface, ColorRef colour) {
    if (!surface) {
        return CLR_INVALID;
    }
    // Only the low 24 bits are stored, so a value of 0xFF123456 is kept as 0x00123456.
    return std::exchange(surface.state_->backgroundColour, colour & 0x00FFFFFFu);
}

StretchMode SetStretchBltMode(Surface& surface, StretchMode mode) {
    bool known = mode == StretchMode::BLACKONWHITE || mode == StretchMode::WHITEONBLACK ||
                 mode == StretchMode::COLORONCOLOR;
    if (!surface || !known) {
        return StretchMode{0};
    }
    return std::exchange(surface.state_->stretchMode, mode);
}

} // namespace nimbolo
