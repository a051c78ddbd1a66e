// Shows over several monitors on a real display, seen from outside: the
// screen's pixels by area, the show window's drawing areas, and a desktop of
// one colour that must not stay in view.
#pragma once

#include "SaverProcessFixture.h"
#include "support/ScreenPixels.h"

#include <X11/Xlib.h>

#include <functional>
#include <vector>

namespace nimbolo::test {

// The desktop's colour before the show: none of it may stay in view.
constexpr unsigned long DesktopPixel = 0xFF00FF;

using Area = Rect;

class MonitorShow : public SaverProcess {
protected:
    void SetUp() override {
        SaverProcess::SetUp();
        ASSERT_TRUE(display_);
        // The desktop in one colour, so that any of it left shows.
        XSetWindowBackground(X(), Root(), DesktopPixel);
        XClearWindow(X(), Root());
        XSync(X(), False);
    }
    void TearDown() override {
        XSetWindowBackground(X(), Root(), 0);
        XClearWindow(X(), Root());
        XSync(X(), False);
    }

    // Pixels of a part of the screen for which `wanted` holds.
    int Count(const Area& area, const std::function<bool(unsigned long)>& wanted) const {
        return CountScreenPixels(X(), Root(), area, wanted);
    }

    bool ShowsMessage(const Area& area) const {
        return WaitFor([&] { return Count(area, [](unsigned long p) { return p == MessagePixel; }) > 0; });
    }

    // The show window's children: the monitors' drawing areas.
    std::vector<Area> Panes() const {
        std::vector<Area> panes;
        const auto window = TopLevel("Nimbolo");
        if (!window) {
            return panes;
        }
        for (Window child : Children(*window)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(X(), child, &attributes) != 0 && attributes.map_state == IsViewable) {
                panes.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
            }
        }
        return panes;
    }
};

inline bool Same(const Area& a, const Area& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace nimbolo::test
