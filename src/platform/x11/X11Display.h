// One Xlib connection to the display, owned RAII, with X errors trapped per
// request instead of ending the process (windows of other programs can vanish
// between two requests); a lost connection ends the process at once.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;

namespace nimbolo {

// The process's exit status when the connection to the X server is lost.
inline constexpr int ConnectionLostExitStatus = 1;

class X11Display {
public:
    // Opens the display named by $DISPLAY; nullptr when it cannot be opened.
    // A connection that breaks later (the server gone) ends the process with
    // ConnectionLostExitStatus: a show without its display has nothing to do.
    static std::unique_ptr<X11Display> Open();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    _XDisplay* Handle() const { return display_; }

    // Runs the requests of `body`, waits for the server to answer them all,
    // and returns false when any of them raised an X error.
    template <typename Body>
    bool Trapped(Body&& body) {
        BeginTrap();
        body();
        return EndTrap();
    }

private:
    explicit X11Display(_XDisplay* display) : display_(display) {}
    void BeginTrap();
    bool EndTrap();

    _XDisplay* display_;
};

// Why Open() found no display, in words for a one-line message.
std::string DisplayUnavailableReason();

} // namespace nimbolo
