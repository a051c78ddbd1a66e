// The limits on a picture's size, the size a picture is, and the size a caller
// needs of it: a JPEG may then be decoded at a half, a quarter or an eighth
// of its size, as long as that still covers what is needed.
#pragma once

#include <cstdint>
#include <functional>

namespace nimbolo {

// Pictures larger than this on a side, or in all, are refused before decoding.
inline constexpr int MaxPictureSide = 32767;
inline constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 26;

// Whether a picture of this size is within those limits (and not empty).
constexpr bool WithinPictureLimits(int width, int height) {
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
           std::int64_t{width} * height <= MaxPicturePixels;
}

struct PictureSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Told a picture's upright size (before any reduced decoding), says the
// least size the caller will make of it.
using PictureSizeNeed = std::function<PictureSize(PictureSize)>;

} // namespace nimbolo
