// Bitmap handles: owned or wrapped pixel stores with their size limits.
#include "platform/raster/Bitmap.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace nimbolo {

namespace detail {
void FreeMemory::operator()(std::byte* memory) const noexcept {
    std::free(memory);
}

BitmapStore::~BitmapStore() {
    if (onDestroy) {
        onDestroy();
    }
}
} // namespace detail

namespace {

std::ptrdiff_t MinimumPitch(PixelFormat format, int width) {
    if (format == PixelFormat::Mono1) {
        // Rows padded to 32 bits, as X11 and QImage::Format_Mono expect.
        return static_cast<std::ptrdiff_t>((width + 31) / 32) * 4;
    }
    return static_cast<std::ptrdiff_t>(width) * 4;
}

bool UsableSize(int width, int height) {
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide &&
           std::int64_t{width} * height <= MaxBitmapPixels;
}

bool KnownFormat(PixelFormat format) {
    return format == PixelFormat::Mono1 || format == PixelFormat::Xrgb32;
}

} // namespace

Bitmap Bitmap::Create(PixelFormat format, int width, int height) {
    bool empty = (width == 0 || height == 0) && width >= 0 && height >= 0 && width <= MaxBitmapSide &&
                 height <= MaxBitmapSide;
    if (!KnownFormat(format) || (!empty && !UsableSize(width, height))) {
        return {};
    }
    try {
        auto store = std::make_shared<detail::BitmapStore>();
        if (empty) {
            store->pixels = PixelBuffer{format, width, height, 0, nullptr};
            return Bitmap(std::move(store));
        }
        std::ptrdiff_t pitch = MinimumPitch(format, width);
        store->owned.reset(static_cast<std::byte*>(std::calloc(static_cast<std::size_t>(pitch) * height, 1)));
        if (!store->owned) {
            return {};
        }
        store->pixels = PixelBuffer{format, width, height, pitch, store->owned.get()};
        return Bitmap(std::move(store));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Bitmap Bitmap::Wrap(PixelFormat format, int width, int height, std::ptrdiff_t pitch, void* pixels,
                    std::function<void()> onDestroy) {
    bool usable = KnownFormat(format) && UsableSize(width, height) && pixels != nullptr &&
                  pitch >= MinimumPitch(format, width) && (format == PixelFormat::Mono1 || pitch % 4 == 0);
    if (!usable) {
        if (onDestroy) {
            onDestroy();
        }
        return {};
    }
    try {
        auto store = std::make_shared<detail::BitmapStore>();
        store->pixels = PixelBuffer{format, width, height, pitch, static_cast<std::byte*>(pixels)};
        store->onDestroy = std::move(onDestroy);
        return Bitmap(std::move(store));
    } catch (const std::bad_alloc&) {
        if (onDestroy) {
            onDestroy();
        }
        return {};
    }
}

Bitmap Bitmap::TopRows(int height) const {
    if (!store_ || height < 1 || height > store_->pixels.height) {
        return {};
    }
    const PixelBuffer& pixels = store_->pixels;
    return Wrap(pixels.format, pixels.width, height, pixels.pitch, pixels.data,
                [keep = store_]() mutable { keep.reset(); });
}

const PixelBuffer& Bitmap::Pixels() const {
    static const PixelBuffer empty{};
    return store_ ? store_->pixels : empty;
}

Bitmap CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel) {
    if (planes != 1 || width <= 0 || height <= 0) {
        return {};
    }
    if (bitsPerPixel == 1) {
        return Bitmap::Create(PixelFormat::Mono1, width, height);
    }
    if (bitsPerPixel == 32) {
        return Bitmap::Create(PixelFormat::Xrgb32, width, height);
    }
    return {};
}

bool DeleteObject(Bitmap& bitmap) {
    if (!bitmap) {
        return false;
    }
    bitmap = Bitmap{};
    return true;
}

} // namespace nimbolo
