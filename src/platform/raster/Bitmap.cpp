// Bitmap handles: owned or wrapped pixel stores with their size limits.
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace nimbolo {

namespace detail {
// Pairs with the calloc in Create: the store's owned block is handed back to the C library when
// the store dies.
void FreeMemory::operator()(std::byte* memory) const noexcept {
    std::free(memory);
}

// Runs once, when the last shared owner of the store lets go; for a Part this drops the parent's
// store that the callback holds.
BitmapStore::~BitmapStore() {
    if (onDestroy) {
        onDestroy();
    }
}
} // namespace detail

namespace {

// Example: a monochrome row 33 pixels wide needs (33 + 31) / 32 = 2 words, 8 bytes; a colour row
// of 33 needs 132.
std::ptrdiff_t MinimumPitch(PixelFormat format, int width) {
    if (format == PixelFormat::Mono1) {
        // Rows padded to 32 bits, as X11 and QImage::Format_Mono expect.
        return static_cast<std::ptrdiff_t>((width + 31) / 32) * 4;
    }
    return static_cast<std::ptrdiff_t>(width) * 4;
}

// The product is taken in 64 bits so that 65535 x 65535 cannot overflow; 65535 x 4096
// (268,431,360) passes, 65535 x 4097 (268,496,895) exceeds 2^28 and fails.
bool UsableSize(int width, int height) {
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide &&
           std::int64_t{width} * height <= MaxBitmapPixels;
}

// A picture's strip is hundreds of megabytes, written once from end to end:
// in 2 MB pages it costs a few hundred page faults instead of tens of
// thousands. Only the whole large pages inside the block are asked for; the
// system may decline, which changes nothing but the speed.
void AskForLargePages(std::byte* memory, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;
    // Blocks under 8 MB are left alone.
    if (bytes < 4 * LargePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    // Example: a 9 MB block at 1 MB gives first = 2 MB and last = 10 MB, so 8 MB is advised;
    // madvise's result is ignored.
    const std::uintptr_t first = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(LargePage - 1);
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    static_cast<void>(memory);
    static_cast<void>(bytes);
#endif
}

bool KnownFormat(PixelFormat format) {
    return format == PixelFormat::Mono1 || format == PixelFormat::Xrgb32;
}

} // namespace

Bitmap Bitmap::Create(PixelFormat format, int width, int height) {
    // A zero side with no negative or oversized other side is the pixel-less case; negative sizes
    // fall to UsableSize and fail.
    bool empty = (width == 0 || height == 0) && width >= 0 && height >= 0 && width <= MaxBitmapSide &&
                 height <= MaxBitmapSide;
    if (!KnownFormat(format) || (!empty && !UsableSize(width, height))) {
        return {};
    }
    try {
        auto store = std::make_shared<detail::BitmapStore>();
        if (empty) {
            // Null data makes IsEmpty true, so every operation treats this bitmap as holding
            // nothing.
            store->pixels = PixelBuffer{format, width, height, 0, nullptr};
            return Bitmap(std::move(store));
        }
        std::ptrdiff_t pitch = MinimumPitch(format, width);
        const auto bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
        store->owned.reset(static_cast<std::byte*>(std::calloc(bytes, 1)));
        if (!store->owned) {
            return {};
        }
        AskForLargePages(store->owned.get(), bytes);
        store->pixels = PixelBuffer{format, width, height, pitch, store->owned.get()};
        return Bitmap(std::move(store));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Bitmap Bitmap::Wrap(PixelFormat format, int width, int height, std::ptrdiff_t pitch, void* pixels,
                    std::function<void()> onDestroy) {
    // Colour pitches must be whole pixels apart so that ColourRow lands on an Xrgb; a monochrome
    // pitch may be any byte count at least the minimum.
    bool usable = KnownFormat(format) && UsableSize(width, height) && pixels != nullptr &&
                  pitch >= MinimumPitch(format, width) && (format == PixelFormat::Mono1 || pitch % 4 == 0);
    if (!usable) {
        // Rejected memory is still released through the caller's callback, so it runs exactly once
        // on every path.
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

Bitmap Bitmap::Part(const Rect& part) const {
    if (!store_ || part.IsEmpty()) {
        return {};
    }
    const PixelBuffer& pixels = store_->pixels;
    const bool mono = pixels.format == PixelFormat::Mono1;
    // A monochrome row pointer can only start at a byte, so x must be a multiple of 8: x = 12 is
    // refused.
    if (Intersect(part, Rect{0, 0, pixels.width, pixels.height}) != part || (mono && part.x % 8 != 0)) {
        return {};
    }
    std::byte* first =
        pixels.data + part.y * pixels.pitch +
        (mono ? part.x / 8 : static_cast<std::ptrdiff_t>(part.x) * std::ptrdiff_t{sizeof(Xrgb)});
    // The part keeps the parent's pitch, so its rows step through the parent's rows; the
    // callback's shared_ptr copy keeps the parent store alive until this part's store dies.
    return Wrap(pixels.format, part.width, part.height, pixels.pitch, first,
                [keep = store_]() mutable { keep.reset(); });
}

const PixelBuffer& Bitmap::Pixels() const {
    // A static so the returned reference stays valid for absent handles.
    static const PixelBuffer empty{};
    return store_ ? store_->pixels : empty;
}

Bitmap CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel) {
    // Unlike Create, a zero width or height is refused here.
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
    // Dropping this handle's reference; the store survives while any other shared owner holds it.
    bitmap = Bitmap{};
    return true;
}

} // namespace nimbolo
