// What each saver window gives its form to draw a show with: the hidden work
// surface of sprite preparation, where the frames go, whether anybody can see
// them, and the form's fore colour. One seam for the full-screen window, the
// preview and the hosted window.
#pragma once

#include "platform/ShowVisibility.h"
#include "platform/raster/Colour.h"

namespace nimbolo {

class FrameSink;
class PictureBox;

class FormDrawingArea {
public:
    virtual ~FormDrawingArea() = default;

    // The form's foreground colour. Nothing on the saver windows draws in it;
    // a window that shows it says so here.
    virtual void SetForeColor(ColorRef) {}
    // The hidden work surface of sprite preparation.
    virtual PictureBox& picName() = 0;
    // Where the show's frames go; it makes the back buffer.
    virtual FrameSink& DrawingTarget() = 0;
    // Whether anybody can see the window; the show draws only then.
    virtual VisibilityWatch& Visibility() { return AlwaysSeen(); }
};

} // namespace nimbolo
