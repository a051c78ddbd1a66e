// The display's monitors as the X server reports them (RandR 1.5 monitors,
// Xinerama heads, else the whole screen), and RandR's notification that they
// changed.
#pragma once

#include "platform/Monitors.h"

struct _XDisplay;
union _XEvent;

namespace nimbolo {

class X11Monitors final : public MonitorSource {
public:
    // For the default screen of an open connection, which must outlive this.
    explicit X11Monitors(_XDisplay* display);

    // The monitors as ChooseMonitors picks them from the server's answers now.
    std::vector<ScreenRect> Monitors() override;

    // Has the server send RandR's screen-change notifications and the root
    // window's configuration changes (monitors added, removed or resized, the
    // screen resized) to this connection as events of the root window; adds
    // to what the connection already selects there.
    void WatchChanges();
    // Whether the event says the monitors may have changed; Monitors() then
    // reads the new ones. Keeps Xlib's idea of the screen's size current.
    bool IsChange(const _XEvent& event) const;

private:
    std::vector<ScreenRect> RandrMonitors() const;
    std::vector<ScreenRect> XineramaHeads() const;

    _XDisplay* display_;
    unsigned long root_;
    bool randr15_ = false;
    int randrEventBase_ = 0;
    bool randr_ = false;
};

} // namespace nimbolo
