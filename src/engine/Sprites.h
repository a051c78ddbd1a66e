// Sprite preparation: the message or the picture rendered once in every size
// into memory strips before the show, the transparency mask, the back buffer
// that frames are composed in, and their release when the window unloads.
#pragma once

#include "engine/ShowContext.h"
#include "platform/raster/Gdi.h"

#include <cstdint>

namespace nimbolo {

class FrameSink;
class PictureBox;

// The colours of the five strips in random-colour message mode: blue, red,
// green, purple, yellow.
inline constexpr ColorRef StripColours[5] = {0xFF0000, 0x0000FF, 0x00FF00, 0xC000C0, 0x00FFFF};

// Fills the SizeTable and the show's buffers (strips, mask, the BackBuffer)
// for the window being loaded; every failing step is skipped. `picName` is
// the window's hidden work surface (black background), which the strips are
// made compatible with; `frames` is where the show's frames go (the
// full-screen window, or the preview's drawing box), which makes the back
// buffer. Clears Settings' IsImage when the picture file is missing. Lets
// pending events run after each message strip.
void PrepareSprites(ShowContext& show, PictureBox& picName, FrameSink& frames);

// Gives `show` a back buffer of its own and the sprites `preparedBy` (a show
// of the same window, with the same settings and mode) prepared, with their
// size table: the sprites do not depend on the scene's size, so the show
// flies what its own preparation would make, without the picture being read
// again. `preparedBy` may be `show` itself, after its scene changed size.
void ShareSprites(ShowContext& show, const ShowContext& preparedBy, FrameSink& frames);

// Frees the show's buffers: the back buffer and its hold on the sprites
// (which go with the last show holding them).
void ReleaseSprites(ShowContext& show);

} // namespace nimbolo
