// Whether the show can draw into a window: frames go out as TrueColor
// pixels, so a window that takes no output (InputOnly) or whose visual maps
// pixels through a colour map (PseudoColor, DirectColor and the rest) cannot
// show them.
#pragma once

#include "platform/x11/X11Display.h"

#include <string>

namespace nimbolo {

enum class DrawableCheck { Drawable, Missing, Refused };

struct DrawableVerdict {
    DrawableCheck check = DrawableCheck::Missing;
    // With Refused: why, in words that follow the window's name ("is an
    // InputOnly window", ...).
    std::string reason;
};

DrawableVerdict CheckDrawable(X11Display& display, unsigned long window);

} // namespace nimbolo
