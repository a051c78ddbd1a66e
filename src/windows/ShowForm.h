// frmShow, the full-screen show window: its load, resize and activation, the
// exit rules for keys, clicks and mouse moves, and the close with its password
// check. The window system side (an X window, or a test double) is reached
// through ShowFormWindow.
#pragma once

#include "engine/ShowContext.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "platform/Monitors.h"
#include "platform/ScreenSaverSystem.h"
#include "platform/ShowVisibility.h"
#include "platform/SystemServices.h"
#include "platform/raster/Colour.h"
#include "windows/FormDrawingArea.h"
#include "windows/ShowWindowRoutines.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nimbolo {

class FrameSink;
class PictureBox;
class PointerDisplayCount;
class Surface;

// Twips per pixel at 96 dots per inch.
inline constexpr std::int32_t ScreenTwipsPerPixel = 15;

// What frmShow asks of its window, besides the drawing area.
class ShowFormWindow : public FormDrawingArea {
public:
    virtual ~ShowFormWindow() = default;

    // The window's handle, for the password prompt it owns.
    virtual WindowId Handle() const = 0;
    // The whole screen (every monitor) in pixels.
    virtual std::int32_t ScreenWidthPixels() = 0;
    virtual std::int32_t ScreenHeightPixels() = 0;
    // Places the window at (left, top) of the screen with the given
    // outer size, in pixels. Sizes below 1 pixel fail with error 5.
    virtual void Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
    // The inside of the window in pixels (ScaleWidth, ScaleHeight).
    virtual std::int32_t InnerWidth() const = 0;
    virtual std::int32_t InnerHeight() const = 0;
    // The window's own mouse pointer (shown only while the display count
    // allows the pointer at all).
    virtual void SetMousePointer(MousePointer pointer) = 0;
    // Draws the last frame again.
    virtual void Repaint() = 0;
    // Takes the window off the screen and gives back the input it held.
    virtual void Hide() = 0;
    // The monitors as rectangles of the window, which covers the screen; by
    // default the window is one monitor.
    virtual std::vector<ScreenRect> MonitorRects() { return {ScreenRect{0, 0, InnerWidth(), InnerHeight()}}; }
    // Gives each monitor a drawing area at its place in the window, in the
    // order given; the rest of the window stays black.
    virtual void PlaceMonitors(const std::vector<ScreenRect>&) {}
    // The drawing area of the monitor at `index` of the last PlaceMonitors.
    virtual FrameSink& MonitorTarget(std::size_t) { return DrawingTarget(); }
    // Whether the monitors may have changed since the last call.
    virtual bool TakeMonitorChange() { return false; }
};

class ShowForm {
public:
    ShowForm(ShowContext& show, ShowFormWindow& window, ScreenSaverSystem& system,
             PointerDisplayCount& pointer, ShowWindowMemory& memory);

    // Load: password option and platform, covering the screen, the scene, the
    // sprites and the hidden pointer. A failing step is reported through
    // ShowLoadErrorFilter ("Show - Load") and loading goes on.
    void Load();
    // The window's size changed: scene size and centre follow its inside.
    void Resize();
    // The window has been shown and holds the focus. The first activation
    // runs the show loop and returns when it ends.
    void Activate();

    // The exit rules. Positions are in pixels inside the window. A handler
    // only records that the window must close (and sets StopRequested); the
    // close itself happens at the next safe point, ActOnRequests.
    void KeyDown(int keyCode, int shift);
    void KeyPress(int character);
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);

    // A close that asks nothing (the process is being stopped, or the window
    // is gone): recorded like the exit rules' closes, and acted on at the
    // next safe point.
    void RequestUnload();
    // The safe point: between two frames of the show loop, after the load,
    // and in the window's modal wait, where nothing uses the shows. A
    // requested unload unloads the window; a requested close runs QueryUnload
    // and then Unload, unless the password check withdrew the stop.
    void ActOnRequests();

    bool Unloaded() const { return unloaded_; }
    bool Activated() const { return Activated_ != 0; }

private:
    // StopRequested set and a close recorded for the safe point.
    void RequestClose();
    // A close request: QueryUnload, then Unload unless the close was
    // cancelled.
    void Close();
    // QueryUnload: true when the close may go on.
    bool QueryUnload();
    void Unload();
    void MoveTwips(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    bool InSensitiveArea(float x, float y) const;
    void HidePointer();
    void ShowPointer();
    void SetScreenSaverRunning(bool running);
    // One show per monitor at the monitors' places; `follow` keeps the shows
    // of monitors whose size stayed and lays out only the others.
    void LayOutShows(bool follow);
    // A show's scene at its monitor's size, with the sprites prepared anew
    // or (`share`) those of the first show.
    void PrepareShow(ShowContext& show, const ScreenRect& place, FrameSink& frames, bool share);
    // The screen changed: the window covers it again and the shows follow.
    void FollowMonitors();
    std::vector<ShowOnScreen> ShowsOnScreen();

    // A show on a monitor after the first: its own state, begun as a copy of
    // the show's parameters before the first scene was made.
    struct MonitorShow {
        MonitorShow(const ShowState& start, ShowContext& first)
            : state(start), context(first.settings, state, first.random, first.services) {}
        ShowState state;
        ShowContext context;
    };

    ShowContext& show_;
    ShowFormWindow& window_;
    ScreenSaverSystem& system_;
    PointerDisplayCount& pointer_;
    ShowWindowMemory& memory_;

    ShowState startState_;
    std::vector<ScreenRect> places_;
    std::vector<std::unique_ptr<MonitorShow>> extraShows_;

    std::int16_t Activated_ = 0;
    std::int32_t PlatformId_ = 0;
    bool unloaded_ = false;
    // What the handlers recorded for the next safe point.
    bool closeRequested_ = false;
    bool unloadRequested_ = false;
};

} // namespace nimbolo
