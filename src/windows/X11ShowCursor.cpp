// Cursors over Xlib: an empty one from a 1 x 1 bitmap, the themed ones from
// the cursor font.
#include "windows/X11ShowCursor.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace nimbolo {

// Source and mask are the same one-bit zero pixmap, so the mask hides the cursor's only pixel and
// it draws nothing; the black colours never show.
X11ShowCursor::X11ShowCursor(Display* display, unsigned long window) : display_(display), window_(window) {
    char empty = 0;
    const Pixmap blank = XCreateBitmapFromData(display_, window_, &empty, 1, 1);
    XColor black{};
    blank_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display_, blank);
}

X11ShowCursor::~X11ShowCursor() {
    // Zero marks a cursor never made, and the themed ones stay 0 until first shown.
    for (const unsigned long cursor : {blank_, arrow_, watch_}) {
        if (cursor != 0) {
            XFreeCursor(display_, cursor);
        }
    }
}

void X11ShowCursor::Define(bool visible, MousePointer shape) {
    // Creates the font cursor on first use and keeps it in the member, so later calls reuse it.
    const auto themed = [this](unsigned long& cursor, unsigned fontShape) {
        if (cursor == 0) {
            cursor = XCreateFontCursor(display_, fontShape);
        }
        return cursor;
    };
    unsigned long cursor = blank_;
    if (visible) {
        cursor = shape == MousePointer::Hourglass ? themed(watch_, XC_watch) : themed(arrow_, XC_left_ptr);
    }
    XDefineCursor(display_, window_, cursor);
}

} // namespace nimbolo
