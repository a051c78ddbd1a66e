// The X11 visibility watch with trapped errors and pumped events.
#include "windows/X11WindowVisibility.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"

#include <utility>

namespace nimbolo {

X11WindowVisibility::X11WindowVisibility(std::shared_ptr<X11Display> display, X11EventPump& pump,
                                         unsigned long window, X11Visibility::Watched watched)
    : display_(std::move(display)), pump_(pump) {
    display_->Trapped([&] { watch_ = std::make_unique<X11Visibility>(display_->Handle(), window, watched); });
    pump_.DeliverQueuedLater();
}

bool X11WindowVisibility::CanBeSeen(double now) {
    // Asked every frame: between the server's checks the answer costs no
    // round trip.
    if (!watch_->AsksServer(now)) {
        return watch_->CanBeSeen(now);
    }
    bool seen = true;
    display_->Trapped([&] { seen = watch_->CanBeSeen(now); });
    pump_.DeliverQueuedLater();
    return seen;
}

} // namespace nimbolo
