// What a show draws with: the back buffer its frames are composed in, the
// prepared sprites, the records of what the frames drew and changed, and the
// per-frame work lists. One movable value per show,
// freed as a whole when it goes, so that several shows can draw side by side.
#pragma once

#include "engine/ChangedArea.h"
#include "engine/DirtyRegion.h"
#include "engine/PreparedSprites.h"
#include "platform/FrameSink.h"
#include "platform/raster/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbolo {

// A drawable memory surface with its own bitmap selected; both are freed with
// it. A surface never made holds absent handles.
struct MemorySurface {
    nimbolo::Surface Surface;
    nimbolo::Bitmap Bitmap;

    // A new memory surface with `bitmap` selected; when the bitmap is absent
    // the surface keeps the 1 x 1 bitmap a fresh surface has.
    static MemorySurface Holding(nimbolo::Bitmap bitmap) {
        MemorySurface memory;
        memory.Surface = CreateCompatibleDC(nimbolo::Surface{});
        SelectObject(memory.Surface, bitmap);
        memory.Bitmap = std::move(bitmap);
        return memory;
    }
};

// Whom a draw shows: the star's or picture's index in its list (from 0), how
// often that entry had started anew before, and its unrounded place (a
// picture's centre). An in-between frame moves a draw towards the same
// entry's draw of the next step, never to another life's.
struct DrawnEntry {
    std::int32_t index = -1;
    std::uint32_t life = 0;
    float x = 0.0F;
    float y = 0.0F;
};

// A star as the motion step left it: a point, or a disc in a box whose
// corners may come in either order.
struct StarDraw {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    ColorRef colour;
    bool disc;
    DrawnEntry entry;
};

// A picture's size level, place and colour when it was drawn.
struct PictureDraw {
    std::int16_t level;
    std::int32_t x;
    std::int32_t y;
    std::int16_t colourIndex;
    DrawnEntry entry;
};

struct SceneBuffers {
    // Frames are composed here, SceneWidth x SceneHeight; made by the frame
    // sink, so that it can show the pixels without another copy.
    MemorySurface BackBuffer;
    // The prepared sizes, shared read-only with the other shows of the
    // window that fly the same sprites; freed with the last of them. Empty
    // until a preparation.
    std::shared_ptr<const PreparedSprites> Sprites;

    // What the last frame drew into the BackBuffer: the next frame blackens
    // just that. Clean after every preparation (the sink's new buffer is
    // black), whole after a release.
    DirtyRegion BackBufferDirty;
    // The tiles the frame being composed overwrites whole.
    TileCover BackBufferCover;
    // What the frame being sent changes in the window.
    ChangedArea FrameChanges;
    // What the motion step of the frame being composed will paint, in order.
    std::vector<StarDraw> StarDraws;
    std::vector<PictureDraw> PictureDraws;
};

} // namespace nimbolo
