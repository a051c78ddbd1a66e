// Bitmaps of the raster layer: 32-bit colour (XRGB) or 1-bit monochrome pixel
// memory, owned by us or wrapped from outside (an X shared-memory image, a QImage).
#pragma once

#include "platform/raster/Colour.h"
#include "platform/raster/Rect.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace nimbolo {

enum class PixelFormat : std::uint8_t {
    Mono1,  // one bit per pixel, most significant bit leftmost; 1 shows as white
    Xrgb32, // one Xrgb per pixel
};

// The largest bitmap the layer makes or accepts: each side at most 65,535
// pixels and at most 2^28 pixels in all. Anything larger is a failed creation.
inline constexpr int MaxBitmapSide = 65535;
inline constexpr std::int64_t MaxBitmapPixels = std::int64_t{1} << 28;

// Where a bitmap's pixels lie: `height` rows `pitch` bytes apart.
struct PixelBuffer {
    PixelFormat format = PixelFormat::Xrgb32;
    int width = 0;
    int height = 0;
    std::ptrdiff_t pitch = 0;
    std::byte* data = nullptr;

    bool IsEmpty() const { return data == nullptr; }
    // Rows and pixels are addressed inside the buffer only; a debug build
    // checks every address (the copies clip once, before their loops).
    Xrgb* ColourRow(int y) const {
        assert(format == PixelFormat::Xrgb32 && HasRow(y));
        return reinterpret_cast<Xrgb*>(data + y * pitch);
    }
    std::uint8_t* MonoRow(int y) const {
        assert(format == PixelFormat::Mono1 && HasRow(y));
        return reinterpret_cast<std::uint8_t*>(data + y * pitch);
    }
    bool MonoBit(int x, int y) const {
        assert(HasColumn(x));
        return (MonoRow(y)[x >> 3] >> (7 - (x & 7))) & 1u;
    }
    void SetMonoBit(int x, int y, bool on) const {
        assert(HasColumn(x));
        auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
        std::uint8_t& byte = MonoRow(y)[x >> 3];
        byte = static_cast<std::uint8_t>(on ? (byte | mask) : (byte & ~mask));
    }
    bool HasRow(int y) const { return data != nullptr && y >= 0 && y < height; }
    bool HasColumn(int x) const { return x >= 0 && x < width; }
};

namespace detail {
struct FreeMemory {
    void operator()(std::byte* memory) const noexcept;
};

// The shared pixel store behind bitmap handles and surface selections: it lives
// as long as a handle or a surface refers to it.
struct BitmapStore {
    PixelBuffer pixels;
    // Zeroed memory from calloc: large blocks come straight from the system,
    // already zero, so a new bitmap costs no clearing pass of its own.
    std::unique_ptr<std::byte, FreeMemory> owned;
    std::function<void()> onDestroy;

    BitmapStore() = default;
    BitmapStore(const BitmapStore&) = delete;
    BitmapStore& operator=(const BitmapStore&) = delete;
    ~BitmapStore();
};
} // namespace detail

// A handle to a bitmap. Move-only; the pixels are freed when the last handle
// is gone and no surface has the bitmap selected. A default-constructed (or
// moved-from, or deleted) handle is absent, and every operation ignores it.
class Bitmap {
public:
    Bitmap() noexcept = default;
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // New pixels, cleared to 0 (black). Absent when the size is negative,
    // larger than the limits above, or the memory cannot be had. A width or
    // height of 0 gives a bitmap without pixels, which every operation treats
    // like an absent one (a picture box can be 0 pixels wide).
    static Bitmap Create(PixelFormat format, int width, int height);

    // The one way memory from outside becomes a bitmap. `pixels` must stay
    // valid until `onDestroy` runs, which happens once, when the bitmap is
    // freed. Absent (and `onDestroy` run at once) when the arguments do not
    // describe a usable buffer.
    static Bitmap Wrap(PixelFormat format, int width, int height, std::ptrdiff_t pitch, void* pixels,
                       std::function<void()> onDestroy);

    // The rectangle `part` of this bitmap as a bitmap of its own that shares
    // these pixels (they live while either handle, or a surface holding
    // either, does): drawing on it draws on that rectangle, and nothing
    // outside it. Absent when this one is absent, `part` is empty or does not
    // lie inside, or it starts inside a byte of a monochrome row.
    Bitmap Part(const Rect& part) const;
    // The first `height` rows (all of them: another handle to the same
    // pixels).
    Bitmap TopRows(int height) const { return Part(Rect{0, 0, Width(), height}); }

    explicit operator bool() const noexcept { return store_ != nullptr; }
    bool IsAbsent() const noexcept { return store_ == nullptr; }

    int Width() const { return Pixels().width; }
    int Height() const { return Pixels().height; }
    PixelFormat Format() const { return Pixels().format; }
    // Empty when absent.
    const PixelBuffer& Pixels() const;

private:
    friend class Surface;
    explicit Bitmap(std::shared_ptr<detail::BitmapStore> store) noexcept : store_(std::move(store)) {}
    std::shared_ptr<detail::BitmapStore> store_;
};

// CreateBitmap(width, height, 1, 1): a monochrome bitmap, all 0 (black);
// (width, height, 1, 32): a colour bitmap. Other formats are not offered and,
// like a bad size, give an absent bitmap.
Bitmap CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel);

// Frees this handle (the pixels stay while a surface has them selected).
// False for an absent handle.
bool DeleteObject(Bitmap& bitmap);

} // namespace nimbolo
