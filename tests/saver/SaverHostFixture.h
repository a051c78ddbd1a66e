// What the tests of nimbolo-saver inside another client's window share: the
// saver's path, folders and settings of their own, a host window made by the
// window_host tool, and a fixture that reads the window's pixels.
#pragma once

#include "support/ChildProcess.h"
#include "support/ShowSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

// Includes Xlib, so it too comes after GoogleTest.
#include "support/ScreenPixels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nimbolo::test {

inline std::string Saver() {
    return (std::filesystem::path(std::getenv("NIMBOLO_BINARY")).parent_path() / "nimbolo-saver").string();
}

// A folder of the test's own, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/nimbolo-saver-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path_ + "/" + name).parent_path());
        std::ofstream(path_ + "/" + name) << text;
    }

private:
    std::string path_;
};

// Settings for the saver as XDG_CONFIG_HOME.
class SettingsHome : public TempFolder {
public:
    explicit SettingsHome(const std::string& settings) { Write("nimbolo/nimbolo.ini", settings); }
    std::vector<std::string> Environment() const { return {"XDG_CONFIG_HOME=" + Path()}; }
};

// A rectangle of a window, clipped to the window.
struct Region {
    int left = 0;
    int top = 0;
    int right = 1 << 20;
    int bottom = 1 << 20;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window of another program (the host), made by the window_host tool.
class HostWindow {
public:
    explicit HostWindow(const std::string& size = "320x240")
        : process_(std::getenv("NIMBOLO_WINDOW_HOST"), {"--title", "Saver Host", "--size", size}) {
        const auto line = process_.ReadLine(HangLimit);
        id_ = line ? std::stoul(*line) : 0;
    }
    Window Id() const { return id_; }
    std::string Hex() const {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id_);
        return text;
    }

private:
    ChildProcess process_;
    Window id_ = 0;
};

class SaverHost : public testing::Test {
protected:
    void SetUp() override {
        display_.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(display_) << "these tests need an X display";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    Display* X() const { return display_.get(); }
    Window Root() const { return DefaultRootWindow(X()); }

    // Pixels of `window` within `region` for which `wanted` holds.
    int CountPixels(Window window, const std::function<bool(unsigned long)>& wanted,
                    Region region = {}) const {
        const Rect inside =
            Intersect(Rect{region.left, region.top, region.right - region.left, region.bottom - region.top},
                      WindowArea(X(), window));
        return std::max(CountScreenPixels(X(), window, inside, wanted), 0);
    }

    bool Shows(Window window, unsigned long pixel, std::chrono::milliseconds timeout = HangLimit) const {
        return WaitFor(
            [&] { return CountPixels(window, [pixel](unsigned long p) { return p == pixel; }) > 0; },
            timeout);
    }

    // The host's white background is gone under the show's black frames, and
    // white stars fly there.
    bool ShowsStars(Window window) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(X(), window, &attributes);
        const int area = attributes.width * attributes.height;
        return WaitFor(
            [&] {
                const int white = CountPixels(window, [](unsigned long p) { return p == StarPixel; });
                return white > 0 && white < area / 10;
            },
            HangLimit);
    }

    std::set<Window> TopLevelWindows() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::set<Window> result;
        if (XQueryTree(X(), Root(), &root, &parent, &children, &count) != 0 && children != nullptr) {
            result.insert(children, children + count);
            XFree(children);
        }
        return result;
    }

    std::unique_ptr<Display, DisplayCloser> display_;
};

} // namespace nimbolo::test
