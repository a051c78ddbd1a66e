// The pixels of real windows, read back from the X server, for tests that
// judge what a program shows on the screen.
#pragma once

#include "platform/raster/Rect.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace nimbolo::test {

// The whole of a window, at its own origin; empty when the window is gone.
inline Rect WindowArea(Display* x, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0) {
        return Rect{};
    }
    return Rect{0, 0, attributes.width, attributes.height};
}

// Hands each pixel of the window's area (0xRRGGBB) to `visit`, row by row;
// false when the area cannot be read.
inline bool ForEachScreenPixel(Display* x, Window window, const Rect& area,
                               const std::function<void(unsigned long)>& visit) {
    if (area.IsEmpty()) {
        return false;
    }
    XImage* image = XGetImage(x, window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) {
            visit(XGetPixel(image, column, row) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return true;
}

// How many pixels of the area `wanted` holds for; -1 when it cannot be read.
inline int CountScreenPixels(Display* x, Window window, const Rect& area,
                             const std::function<bool(unsigned long)>& wanted) {
    int count = 0;
    const bool read =
        ForEachScreenPixel(x, window, area, [&](unsigned long pixel) { count += wanted(pixel) ? 1 : 0; });
    return read ? count : -1;
}

} // namespace nimbolo::test
