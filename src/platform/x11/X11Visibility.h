// Feeds a show's visibility from the X server: the window's map and
// visibility events, and the display's power state (DPMS), which the server
// does not announce and is asked at most once a second.
#pragma once

#include "platform/ShowVisibility.h"

#include <functional>

struct _XDisplay;
union _XEvent;

namespace nimbolo {

// The power state DPMS reports: its level (DPMSModeOn .. DPMSModeOff) when
// power management is enabled; a display that does not manage it is on.
DisplayPower DpmsPower(int level, bool enabled);

class X11Visibility final : public VisibilityWatch {
public:
    // Which facts count. A full-screen show is on top of everything and ends
    // when unmapped, so only the display's power state stops its drawing.
    enum class Watched { WindowAndDisplay, DisplayOnly };

    static constexpr double PowerCheckSeconds = 1.0;

    // Asks for the display's power state; by default the server's DPMS.
    using PowerReader = std::function<DisplayPower()>;

    // For `window` on an open connection, which must outlive this. Adds map
    // and visibility events to what the connection selects on the window
    // (WindowAndDisplay) and reads whether the window is viewable now.
    X11Visibility(_XDisplay* display, unsigned long window, Watched watched = Watched::WindowAndDisplay,
                  PowerReader readPower = {});

    // Takes the window's map, unmap and visibility events; others are ignored.
    void Handle(const _XEvent& event);

    bool CanBeSeen(double now) override;
    double NextCheck() const override { return nextCheck_; }
    // Whether CanBeSeen at `now` asks the server; between checks it answers
    // from the events seen so far, without a request.
    bool AsksServer(double now) const { return !checkedOnce_ || now >= nextCheck_; }

private:
    void AskServer();

    _XDisplay* display_;
    unsigned long window_;
    Watched watched_;
    PowerReader readPower_;
    ShowVisibility state_;
    // Asked at the first CanBeSeen.
    double nextCheck_ = 0;
    bool checkedOnce_ = false;
};

} // namespace nimbolo
