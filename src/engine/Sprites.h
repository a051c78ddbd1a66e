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

// Turns `stripSurface` into the pair for transparent drawing: `maskSurface`
// becomes white where the strip holds `keyColour` and black elsewhere, and
// those key-colour pixels of the strip become black. Each failing step is
// skipped; a width or height beyond 16 bits makes the copies fail. Returns
// the finished pair's plan for fast transparent copies.
TransparentRuns MakeMask(Surface& maskSurface, std::int32_t width, std::int32_t height, Surface& stripSurface,
                         ColorRef keyColour);

// Frees the show's buffers: the back buffer, the strips and the mask.
void ReleaseSprites(ShowContext& show);

} // namespace nimbolo
