// The show's wait while nobody can see it.
#include "engine/UnseenWait.h"

#include "common/RuntimeError.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "platform/ShowVisibility.h"
#include "platform/SystemServices.h"

namespace nimbolo {

bool WaitUntilSeen(ShowContext& show, VisibilityWatch& watch, const std::function<bool()>& goOn) {
    SystemServices& services = show.services;
    while (!show.state.StopRequested) {
        if (watch.CanBeSeen(services.MonotonicSeconds())) {
            return true;
        }
        // Events (map, visibility, keys, the window's end) wake the wait;
        // the display's power is asked again at the watch's next check.
        SkipOnFailure([&] { services.WaitForEvents(watch.NextCheck()); });
        if (!goOn()) {
            return false;
        }
    }
    return false;
}

} // namespace nimbolo
