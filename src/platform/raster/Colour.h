// Colours as the program passes them around (red in the low byte, 0x00BBGGRR)
// and their conversion to and from the pixel layout of our colour bitmaps.
#pragma once

#include <cstdint>

namespace nimbolo {

// A colour with red in the low byte, green in the next and blue in the third:
// 0x00FF0000 is blue.
using ColorRef = std::uint32_t;

// What GetPixel and SetBkColor give back when they cannot answer.
inline constexpr ColorRef CLR_INVALID = 0xFFFFFFFFu;

constexpr ColorRef RGB(int red, int green, int blue) {
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// A colour pixel is 0x00RRGGBB in a uint32_t: the layout of a 24/32-bit X11
// ZPixmap on little-endian machines and of QImage::Format_RGB32. The top byte
// is never read (Qt writes 0xFF there, our operations may write anything).
using Xrgb = std::uint32_t;

inline constexpr Xrgb XrgbMask = 0x00FFFFFFu;
inline constexpr Xrgb XrgbWhite = 0x00FFFFFFu;
inline constexpr Xrgb XrgbBlack = 0x00000000u;

// Swapping red and blue is its own inverse.
constexpr Xrgb ToXrgb(ColorRef colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

constexpr ColorRef FromXrgb(Xrgb pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

} // namespace nimbolo
