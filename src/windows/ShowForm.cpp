// frmShow's event handlers, step by step. Each handler's steps run under the
// skip-and-continue rule; the load's failures are reported as "Show - Load".
#include "windows/ShowForm.h"

#include "common/Conversions.h"
#include "common/ErrorReporting.h"
#include "common/RuntimeError.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "platform/PointerDisplay.h"
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

namespace nimbolo {
namespace {

constexpr std::string_view PasswordKey = "Control Panel\\Desktop";
constexpr std::string_view PasswordValue = "ScreenSaveUsePassword";

} // namespace

ShowForm::ShowForm(ShowContext& show, ShowFormWindow& window, ScreenSaverSystem& system,
                   PointerDisplayCount& pointer, ShowWindowMemory& memory)
    : show_(show), window_(window), system_(system), pointer_(pointer), memory_(memory) {}

void ShowForm::Load() {
    const ShowLoadErrorFilter filter(show_.services);
    const auto step = [&filter](auto&& body) { SkipOnFailure(body, filter); };
    ShowState& state = show_.state;

    step([&] {
        state.PasswordEnabled = NearestInt16(LeadingNumber(
            ReadRegistryString(system_, Registry::HKEY_CURRENT_USER, PasswordKey, PasswordValue)));
    });
    step([&] { ReadPlatform(system_, PlatformId_); });
    step([&] { SetScreenSaverRunning(true); });
    step([&] { window_.SetMousePointer(MousePointer::Hourglass); });
    step([&] { show_.services.ProcessPendingEvents(); });
    step([&] {
        MoveTwips(0, 0, window_.ScreenWidthPixels() * ScreenTwipsPerPixel,
                  window_.ScreenHeightPixels() * ScreenTwipsPerPixel);
    });
    // The screen's Width and Height, in twips.
    step([&] {
        MoveTwips(0, 0, window_.ScreenWidthPixels() * ScreenTwipsPerPixel,
                  window_.ScreenHeightPixels() * ScreenTwipsPerPixel);
    });
    step([&] { window_.SetForeColor(static_cast<ColorRef>(show_.settings.UserColor.Get())); });
    step([&] { show_.services.ProcessPendingEvents(); });
    step([&] {
        state.MouseMoveCount = 0;
        Activated_ = 0;
    });
    step([&] { LayOutShows(false); });
    step([&] { HidePointer(); });
}

void ShowForm::MoveTwips(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    const std::int32_t oldWidth = window_.InnerWidth();
    const std::int32_t oldHeight = window_.InnerHeight();
    window_.Move(left / ScreenTwipsPerPixel, top / ScreenTwipsPerPixel, width / ScreenTwipsPerPixel,
                 height / ScreenTwipsPerPixel);
    if (window_.InnerWidth() != oldWidth || window_.InnerHeight() != oldHeight) {
        Resize();
    }
}

void ShowForm::Resize() {
    SetSceneSize(show_.state, window_.InnerWidth(), window_.InnerHeight());
}

void ShowForm::PrepareShow(ShowContext& show, const ScreenRect& place, FrameSink& frames, bool share) {
    ShowState& state = show.state;
    if (!share) {
        SkipOnFailure([&] { ReleaseSprites(show); });
    }
    SetSceneSize(state, place.width, place.height);
    SkipOnFailure([&] { InitScene(show); });
    if (share) {
        SkipOnFailure([&] { ShareSprites(show, show_, frames); });
    } else {
        SkipOnFailure([&] { PrepareSprites(show, window_.picName(), frames); });
    }
}

void ShowForm::LayOutShows(bool follow) {
    if (!follow) {
        // The parameters StartShow set, before any scene: each further
        // monitor's show starts from them.
        startState_ = show_.state;
    }
    // One show per monitor, of its size and centred on it; the window's
    // black covers what no monitor shows.
    std::vector<ScreenRect> places;
    SkipOnFailure([&] { places = window_.MonitorRects(); });
    if (places.empty()) {
        places.push_back(ScreenRect{0, 0, window_.InnerWidth(), window_.InnerHeight()});
    }
    SkipOnFailure([&] { window_.PlaceMonitors(places); });
    const auto kept = [&](std::size_t index) {
        return follow && index < places_.size() && places_[index].width == places[index].width &&
               places_[index].height == places[index].height;
    };
    // The sprites do not depend on the scene's size: the first show
    // prepares them when the window loads, and every show of the window flies
    // those, whatever the size of its monitor, so the picture is read once.
    if (!kept(0)) {
        PrepareShow(show_, places[0], window_.MonitorTarget(0), follow);
    }
    extraShows_.resize(std::min(extraShows_.size(), places.size() - 1));
    for (std::size_t index = 1; index < places.size(); ++index) {
        if (index - 1 < extraShows_.size() && kept(index)) {
            continue;
        }
        if (index - 1 >= extraShows_.size()) {
            extraShows_.push_back(std::make_unique<MonitorShow>(startState_, show_));
        }
        MonitorShow& extra = *extraShows_[index - 1];
        // A show prepared anew starts its ramp as the first one did.
        extra.state.WarpRamp = startState_.WarpRamp;
        PrepareShow(extra.context, places[index], window_.MonitorTarget(index), true);
    }
    places_ = places;
}

void ShowForm::FollowMonitors() {
    SkipOnFailure([&] { window_.Move(0, 0, window_.ScreenWidthPixels(), window_.ScreenHeightPixels()); });
    LayOutShows(true);
}

std::vector<ShowOnScreen> ShowForm::ShowsOnScreen() {
    if (window_.TakeMonitorChange()) {
        FollowMonitors();
        // Preparing lets events run: a stop recorded meanwhile ends the loop
        // before another frame.
        if (show_.state.StopRequested) {
            return {};
        }
    }
    std::vector<ShowOnScreen> shows;
    shows.push_back({&show_, &window_.MonitorTarget(0)});
    for (std::size_t index = 0; index < extraShows_.size(); ++index) {
        shows.push_back({&extraShows_[index]->context, &window_.MonitorTarget(index + 1)});
    }
    return shows;
}

void ShowForm::Activate() {
    if (unloaded_) {
        return;
    }
    SkipOnFailure([&] { window_.Repaint(); });
    SkipOnFailure([&] { show_.services.SetMousePointer(MousePointer::Default); });
    if (Activated_ != 0) {
        return;
    }
    Activated_ = -1;
    SkipOnFailure([&] { show_.services.ProcessPendingEvents(); });
    // A close asked for during that round ends it here.
    ActOnRequests();
    if (unloaded_) {
        return;
    }
    show_.state.StopRequested = false;
    SkipOnFailure([&] { window_.SetMousePointer(MousePointer::Default); });
    SkipOnFailure([&] { show_.services.SetMousePointer(MousePointer::Default); });
    // The loop ends at every stop; the form then acts on it between two
    // frames. A close that the password check refused lets the show go on.
    do {
        SkipOnFailure([&] { RunShowsLoop([this] { return ShowsOnScreen(); }, show_, window_.Visibility()); });
        ActOnRequests();
    } while (!unloaded_ && !show_.state.StopRequested);
}

void ShowForm::KeyDown(int, int) {
    RequestClose();
}

void ShowForm::KeyPress(int) {
    RequestClose();
}

void ShowForm::RequestClose() {
    if (unloaded_) {
        return;
    }
    show_.state.StopRequested = true;
    closeRequested_ = true;
}

bool ShowForm::InSensitiveArea(float x, float y) const {
    return x < static_cast<float>(window_.InnerWidth() - 2) &&
           y < static_cast<float>(window_.InnerHeight() - 2);
}

void ShowForm::MouseDown(int, int, float x, float y) {
    if (!InSensitiveArea(x, y)) {
        return;
    }
    RequestClose();
}

void ShowForm::MouseMove(int, int, float x, float y) {
    if (unloaded_) {
        return;
    }
    if (InSensitiveArea(x, y)) {
        SkipOnFailure([&] { TrackMouseMove(show_.state, memory_, show_.services, x, y); });
    }
    if (show_.state.StopRequested) {
        closeRequested_ = true;
    }
}

void ShowForm::RequestUnload() {
    if (unloaded_) {
        return;
    }
    show_.state.StopRequested = true;
    unloadRequested_ = true;
}

void ShowForm::ActOnRequests() {
    if (unloaded_) {
        return;
    }
    if (!unloadRequested_ && std::exchange(closeRequested_, false)) {
        SkipOnFailure([&] { Close(); });
    }
    // Also an unload requested while the password prompt was open.
    if (unloadRequested_ && !unloaded_) {
        Unload();
    }
}

void ShowForm::Close() {
    if (QueryUnload()) {
        Unload();
    }
}

bool ShowForm::QueryUnload() {
    ShowState& state = show_.state;
    if (PlatformId_ == static_cast<std::int32_t>(VER_PLATFORM_WIN32_NT) ||
        !(Activated_ != 0 && state.PasswordEnabled != 0)) {
        return true;
    }
    SkipOnFailure([&] { ShowPointer(); });
    // A prompt that cannot be shown at all lets the close go on.
    bool verified = true;
    SkipOnFailure([&] { verified = system_.VerifyScreenSavePwd(window_.Handle()); });
    if (verified) {
        return true;
    }
    state.StopRequested = false;
    state.MouseMoveCount = 0;
    SkipOnFailure([&] { HidePointer(); });
    return false;
}

void ShowForm::Unload() {
    unloaded_ = true;
    SkipOnFailure([&] { ReleaseSprites(show_); });
    extraShows_.clear();
    SkipOnFailure([&] { window_.Hide(); });
    SkipOnFailure([&] { SetScreenSaverRunning(false); });
    SkipOnFailure([&] { ShowPointer(); });
}

void ShowForm::SetScreenSaverRunning(bool running) {
    if (show_.state.PasswordEnabled != 0 && PlatformId_ != static_cast<std::int32_t>(VER_PLATFORM_WIN32_NT)) {
        std::int32_t zero = 0;
        system_.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &zero, 0);
    }
}

void ShowForm::HidePointer() {
    while (pointer_.ShowCursor(false) >= -5) {
    }
}

void ShowForm::ShowPointer() {
    while (pointer_.ShowCursor(true) <= 5) {
    }
}

} // namespace nimbolo
