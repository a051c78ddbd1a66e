// The headless stand-in for the saver windows.
#include "HeadlessShow.h"

#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "platform/WindowSystem.h"
#include "platform/raster/QtBridge.h"
#include "settings/Settings.h"

namespace nimbolo::test {
namespace {

// The preview's host window exists for as long as the show runs.
class EverPresentHost final : public WindowSystem {
public:
    std::optional<WindowId> FindWindowByTitle(std::string_view) override { return std::nullopt; }
    bool ActivateWindow(WindowId) override { return true; }
    bool IsWindow(WindowId) override { return true; }
};

} // namespace

HeadlessShow::HeadlessShow(int width, int height, FrameHandler handler)
    : width_(width), height_(height), handler_(std::move(handler)),
      // Refreshed so often that every step of the show gets a frame of its own.
      area_(width, height, 0, 1e6) {
    area_.SetFrameObserver([this](FrameCopy copy) {
        if (copy == FrameCopy::Done) {
            Shown();
        }
    });
    picName_.SetBackColor(0);
    picName_.SetForeColor(0);
}

void HeadlessShow::Run(ShowContext& show) {
    StartShow(show, *this);
}

void HeadlessShow::Load(ShowContext& show) {
    ShowState& state = show.state;
    // Frame n is step n: whole steps only.
    show.settings.SmoothMot = 0;
    SetSceneSize(state, width_, height_);
    InitScene(show);
    PrepareSprites(show, picName_, area_);
    state.StopRequested = false;
    show_ = &show;
}

void HeadlessShow::RunShowWindow(ShowContext& show) {
    Load(show);
    RunShowLoop(show, area_);
    ReleaseSprites(show);
}

void HeadlessShow::RunPreviewWindow(ShowContext& show) {
    Load(show);
    EverPresentHost host;
    RunPreviewLoop(show, area_, host);
    ReleaseSprites(show);
}

void HeadlessShow::Shown() {
    ++frames_;
    if (!handler_(frames_, ImageView(area_.Screen()))) {
        // Stops before the idle rounds, as a key pressed during them would.
        show_->state.StopRequested = true;
    }
}

} // namespace nimbolo::test
