// frmPrev, the preview window: an invisible form whose drawing box Picture1
// becomes a child of the window given with /P, runs the show in there and
// unloads when that window goes or Picture1 receives a close message. The
// window system side is reached through PreviewFormWindow.
#pragma once

#include "engine/ShowContext.h"
#include "platform/ShowVisibility.h"
#include "platform/SystemServices.h"
#include "platform/WindowSystem.h"
#include "platform/raster/Colour.h"
#include "platform/raster/Rect.h"
#include "windows/FormDrawingArea.h"

#include <cstdint>

namespace nimbolo {

class FrameSink;
class PictureBox;

// The window message that asks a window to close (WM_CLOSE).
inline constexpr std::int32_t WM_CLOSE = 16;

// What frmPrev asks of its windows, besides the drawing area (Picture1).
class PreviewFormWindow : public FormDrawingArea {
public:
    virtual ~PreviewFormWindow() = default;

    // The message hook: from now on a close message arriving at Picture1's
    // window is reported to the form's MessageEvent before the window goes.
    virtual void HookCloseMessage() = 0;
    // GetClientRect: false, and the rectangle untouched, when `window` is not
    // a window.
    virtual bool GetClientRect(WindowId window, Rect& rect) = 0;
    // Moves and sizes Picture1 within its parent, in pixels.
    virtual void MovePicture1(std::int32_t left, std::int32_t top, std::int32_t width,
                              std::int32_t height) = 0;
    // SetParent(Picture1, parent): false when it fails.
    virtual bool SetParentOfPicture1(WindowId parent) = 0;
    // SetParent(Picture1, the form's own window).
    virtual void ReturnPicture1ToForm() = 0;
    virtual void SetMousePointer(MousePointer pointer) = 0;
    // Tells whether PreviewParent still exists, for the preview loop.
    virtual WindowSystem& Windows() = 0;
};

class PreviewForm {
public:
    PreviewForm(ShowContext& show, PreviewFormWindow& window);

    // The form's whole working life: hook, embedding, scene, sprites, the
    // preview loop until the host goes or a close arrives, then Unload.
    // Failing steps are skipped silently.
    void Load();
    // The hook's event: a close message puts Picture1 back under the form and
    // ends the loop; other messages are ignored.
    void MessageEvent(std::int32_t message);

    bool Unloaded() const { return unloaded_; }
    // Stops the loop from outside (the process is being stopped).
    void RequestStop();

private:
    void Unload();

    ShowContext& show_;
    PreviewFormWindow& window_;
    bool unloaded_ = false;
    // A stop asked for before the loop starts; the load's own clearing of
    // StopRequested must not lose it.
    bool stopRequestedEarly_ = false;
};

} // namespace nimbolo
