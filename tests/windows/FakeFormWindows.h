// In-memory windows for frmShow and frmPrev: they record what the forms do to
// them, count the frames they receive and let a test act after any frame.
#pragma once

#include "common/RuntimeError.h"
#include "engine/RenderFrame.h"
#include "platform/FrameSink.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/Gdi.h"
#include "support/FakeWindowSystem.h"
#include "windows/PreviewForm.h"
#include "windows/ShowForm.h"

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nimbolo::test {

// The drawing area: a frame sink whose frames are counted.
class FakeDrawingArea : public FrameSink {
public:
    // Counts every call, so a test can tell how many times the show was prepared on this sink; the
    // buffer is a fresh Xrgb32 bitmap of the asked size.
    Bitmap MakeBackBuffer(int width, int height) override {
        ++backBuffers;
        return Bitmap::Create(PixelFormat::Xrgb32, width, height);
    }
    // Keeps only the frame's size and whether it held pixels; the parts and copy mode are ignored,
    // and the frame is always accepted.
    bool Show(const PixelBuffer& frame, const std::vector<FramePart>&, Copy) override {
        ++frames;
        lastWidth = frame.width;
        lastHeight = frame.height;
        lastFrameHadPixels = !frame.IsEmpty();
        // The hook gets the count after this frame is added, so the first frame it sees is 1, and
        // it can act mid-show, such as closing the form.
        if (afterFrame) {
            afterFrame(frames);
        }
        return true;
    }

    int frames = 0;
    // Back buffers made: one per preparation of the show drawing here.
    int backBuffers = 0;
    std::int32_t lastWidth = 0;
    std::int32_t lastHeight = 0;
    bool lastFrameHadPixels = false;
    std::function<void(int frame)> afterFrame;
};

class FakeShowWindow : public ShowFormWindow {
public:
    struct Placement {
        std::int32_t left, top, width, height;
        bool operator==(const Placement&) const = default;
    };

    WindowId Handle() const override { return 4242; }
    std::int32_t ScreenWidthPixels() override { return screenWidth; }
    std::int32_t ScreenHeightPixels() override { return screenHeight; }
    // The size check comes before anything is recorded, so a width or height below 1 raises
    // InvalidProcedureCall before a move reaches `moves` or the inner size.
    void Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override {
        if (width < 1 || height < 1) {
            Raise(ErrorNumber::InvalidProcedureCall);
        }
        moves.push_back({left, top, width, height});
        width_ = width;
        height_ = height;
        // The inner size is already updated here, so the hook reads the new InnerWidth and
        // InnerHeight.
        if (onMove) {
            onMove();
        }
    }
    std::int32_t InnerWidth() const override { return width_; }
    std::int32_t InnerHeight() const override { return height_; }
    void SetMousePointer(MousePointer pointer) override { pointers.push_back(pointer); }
    void SetForeColor(ColorRef colour) override { foreColour = colour; }
    void Repaint() override { ++repaints; }
    void Hide() override {
        ++hides;
        if (onHide) {
            onHide();
        }
    }
    PictureBox& picName() override { return picName_; }
    FrameSink& DrawingTarget() override { return area; }
    // With `monitors` set, the window is split into those monitors, the
    // first drawing into `area`, the others into `monitorAreas`.
    std::vector<ScreenRect> MonitorRects() override {
        return monitors.empty() ? ShowFormWindow::MonitorRects() : monitors;
    }
    void PlaceMonitors(const std::vector<ScreenRect>& places) override {
        // Keeps one extra area per place beyond the first and never drops any: three places give
        // two extra areas. A deque keeps references to existing areas valid while it grows.
        while (monitorAreas.size() + 1 < places.size()) {
            monitorAreas.emplace_back();
        }
        if (onPlaceMonitors) {
            onPlaceMonitors();
        }
    }
    FrameSink& MonitorTarget(std::size_t index) override {
        // Index 0 is always `area`; a higher index that no PlaceMonitors call has made room for
        // throws std::out_of_range from at().
        return index == 0 ? static_cast<FrameSink&>(area) : monitorAreas.at(index - 1);
    }
    // Reports a pending monitor change once and clears it, so the next call returns false until a
    // test sets the flag again.
    bool TakeMonitorChange() override { return std::exchange(monitorChange, false); }

    std::int32_t screenWidth = 160;
    std::int32_t screenHeight = 120;
    std::vector<Placement> moves;
    std::vector<MousePointer> pointers;
    std::optional<ColorRef> foreColour;
    int repaints = 0;
    int hides = 0;
    std::function<void()> onMove;
    std::function<void()> onHide;
    FakeDrawingArea area;
    std::vector<ScreenRect> monitors;
    std::deque<FakeDrawingArea> monitorAreas;
    bool monitorChange = false;
    std::function<void()> onPlaceMonitors;

private:
    // The inner size reads as 1 x 1 until the first Move.
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    PictureBox picName_;
};

class FakePreviewWindow final : public PreviewFormWindow {
public:
    // Every call below appends its name to `calls`, so tests can check the order the preview form
    // works in.
    void HookCloseMessage() override { calls.push_back("Hook"); }
    bool GetClientRect(WindowId window, Rect& rect) override {
        calls.push_back("GetClientRect");
        // A window the fake window system does not know fails, leaving `rect` as it was.
        if (!windows.IsWindow(window)) {
            return false;
        }
        rect = Rect{0, 0, clientWidth, clientHeight};
        return true;
    }
    void MovePicture1(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override {
        calls.push_back("MovePicture1");
        picture1 = {left, top, width, height};
    }
    bool SetParentOfPicture1(WindowId parent) override {
        calls.push_back("SetParent");
        // An unknown parent is refused and `picture1Parent` keeps its previous value.
        if (!windows.IsWindow(parent)) {
            return false;
        }
        picture1Parent = parent;
        return true;
    }
    void ReturnPicture1ToForm() override {
        calls.push_back("ReturnPicture1");
        // Zero stands for picture1 sitting on the form itself.
        picture1Parent = 0;
    }
    void SetForeColor(ColorRef colour) override { foreColour = colour; }
    void SetMousePointer(MousePointer pointer) override { pointers.push_back(pointer); }
    PictureBox& picName() override { return picName_; }
    FrameSink& DrawingTarget() override { return area; }
    WindowSystem& Windows() override { return windows; }

    // The client area a host reports; the same as window_host's default window size.
    std::int32_t clientWidth = 152;
    std::int32_t clientHeight = 112;
    std::vector<std::string> calls;
    Rect picture1;
    WindowId picture1Parent = 0;
    std::optional<ColorRef> foreColour;
    std::vector<MousePointer> pointers;
    FakeDrawingArea area;
    FakeWindowSystem windows;

private:
    PictureBox picName_;
};

} // namespace nimbolo::test
