// The window system over Xlib: finds top-level windows of any client by exact
// title (mapped or not), activates them and tests that they exist.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/x11/X11Display.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbolo {

class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(X11Display& display) : display_(display) {}

    std::optional<WindowId> FindWindowByTitle(std::string_view title) override;
    bool ActivateWindow(WindowId window) override;
    bool IsWindow(WindowId window) override;

    // The window's title: _NET_WM_NAME (UTF-8) when set, else WM_NAME; empty
    // when it has none or no longer exists.
    std::string WindowTitle(WindowId window);

private:
    std::vector<WindowId> Children(WindowId window);
    bool WindowManagerRuns();

    X11Display& display_;
};

} // namespace nimbolo
