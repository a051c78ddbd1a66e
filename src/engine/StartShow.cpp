// StartShow: derives the parameters of one show from the settings and opens
// the saver window modally.
#include "engine/StartShow.h"

#include "engine/CheckedMath.h"
#include "engine/Scene.h"
#include "engine/ShowState.h"
#include "platform/SystemServices.h"
#include "platform/picture/DecoderStart.h"
#include "settings/Settings.h"

namespace nimbolo {

void StartShow(ShowContext& show, SaverWindows& windows) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;

    SkipOnFailure([&] { state.SizeLevels = settings.IsImage != 0 ? std::int16_t{48} : settings.UserFntSz; });
    state.StopRequested = false;
    // 16-bit arithmetic: a Playspeed far below zero overflows the difference.
    SkipOnFailure([&] {
        const auto difference = CheckedInteger<std::int16_t>(110 - std::int32_t{settings.Playspeed});
        state.ZoomDivisor = static_cast<std::int16_t>(difference / 2);
    });
    SkipOnFailure([&] {
        // As many as the scene will hold (see ScenePicCount).
        std::vector<std::int16_t> order(static_cast<std::size_t>(ScenePicCount(settings)));
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::int16_t>(i + 1);
        }
        state.DrawOrder = std::move(order);
    });
    state.WarpRamp = 0.0001F;
    SkipOnFailure([&] { state.WarpSpeed = CheckedRound<std::int16_t>(settings.Playspeed * 0.85 + 15.0); });
    // An image show has pictures whatever the text; a message show needs one.
    state.PicsEnabled = settings.IsImage == 1 || (settings.IsImage == 0 && !settings.UserText.empty())
                            ? std::int16_t{-1}
                            : std::int16_t{0};

    // A picture is decoded in a process of its own, which gets ready while
    // the window opens.
    if (settings.IsImage != 0 && !settings.ImageName.empty()) {
        StartPictureDecoder();
    }
    if (state.PreviewMode != 0) {
        SkipOnFailure([&] { windows.RunPreviewWindow(show); });
    } else {
        state.MouseMoveCount = 0;
        SkipOnFailure([&] { show.services.SetMousePointer(MousePointer::Hourglass); });
        SkipOnFailure([&] { windows.RunShowWindow(show); });
    }
}

} // namespace nimbolo
