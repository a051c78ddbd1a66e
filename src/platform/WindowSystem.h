// The window system as other processes of the program see it: top-level
// windows found by their exact title, activated, and tested for existence.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbolo {

// An X11 window id; written in decimal on the command line.
using WindowId = std::uint32_t;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // A top-level window of the display whose title is exactly `title`,
    // mapped or not.
    virtual std::optional<WindowId> FindWindowByTitle(std::string_view title) = 0;
    // Brings the window to the front with the input focus; false when it no
    // longer exists.
    virtual bool ActivateWindow(WindowId window) = 0;
    // Whether the window still exists.
    virtual bool IsWindow(WindowId window) = 0;
};

} // namespace nimbolo
