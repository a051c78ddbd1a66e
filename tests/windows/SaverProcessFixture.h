// The real program on an X display, as the tests drive it: a settings folder
// of its own, the program's windows found by title, pixels counted on the
// screen, the grabs tested, and a host window for the preview.
#pragma once

#include "support/ChildProcess.h"
#include "support/ShowSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

// Include Xlib, so they too come after GoogleTest.
#include "support/CloseMessage.h"
#include "support/ScreenPixels.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nimbolo::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string Binary() {
    return std::getenv("NIMBOLO_BINARY");
}
inline std::string WindowHost() {
    return std::getenv("NIMBOLO_WINDOW_HOST");
}

// A program of the system, found in the usual folders.
inline std::string Tool(const std::string& name) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return name;
}

inline std::string Xdotool() {
    return Tool("xdotool");
}

inline bool RunXdotool(const std::vector<std::string>& arguments) {
    const RunResult result = RunProgram(Xdotool(), arguments, HangLimit);
    return result.ExitStatus == 0;
}

// A settings folder of the test's own, as XDG_CONFIG_HOME.
class SettingsHome {
public:
    explicit SettingsHome(const std::string& settings) {
        char pattern[] = "/tmp/nimbolo-windows-XXXXXX";
        path_ = mkdtemp(pattern);
        std::filesystem::create_directories(path_ + "/nimbolo");
        std::ofstream(path_ + "/nimbolo/nimbolo.ini") << settings;
    }
    ~SettingsHome() { std::filesystem::remove_all(path_); }
    std::vector<std::string> Environment() const { return {"XDG_CONFIG_HOME=" + path_}; }
    const std::string& Path() const { return path_; }
    std::string SettingsFile() const { return path_ + "/nimbolo/nimbolo.ini"; }

private:
    std::string path_;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class SaverProcess : public testing::Test {
protected:
    void SetUp() override {
        display_.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(display_) << "these tests need an X display";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // Start every test with the pointer in the middle, away from the
        // edges the tests click at.
        RunXdotool({"mousemove", "400", "300"});
    }

    Display* X() const { return display_.get(); }
    Window Root() const { return DefaultRootWindow(X()); }

    std::string Title(Window window) const {
        char* name = nullptr;
        std::string title;
        if (XFetchName(X(), window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    std::vector<Window> Children(Window window) const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> result;
        if (XQueryTree(X(), window, &root, &parent, &children, &count) != 0 && children != nullptr) {
            result.assign(children, children + count);
            XFree(children);
        }
        return result;
    }

    std::optional<Window> TopLevel(const std::string& title) const {
        for (Window window : Children(Root())) {
            if (Title(window) == title) {
                return window;
            }
        }
        return std::nullopt;
    }

    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(X(), window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // How many pixels of the window's area on the screen hold each colour.
    std::pair<int, int> CountPixels(Window window, unsigned long first, unsigned long second) const {
        int a = 0;
        int b = 0;
        ForEachScreenPixel(X(), window, WindowArea(X(), window), [&](unsigned long pixel) {
            a += pixel == first ? 1 : 0;
            b += pixel == second ? 1 : 0;
        });
        return {a, b};
    }

    // Starts `nimbolo /S` and waits until its window covers the screen and
    // shows frames.
    std::unique_ptr<ChildProcess> StartShow(const SettingsHome& home) {
        auto show =
            std::make_unique<ChildProcess>(Binary(), std::vector<std::string>{"/S"}, home.Environment());
        const bool up = WaitFor([&] {
            const auto window = TopLevel("Nimbolo");
            return window && Viewable(*window) && CountPixels(Root(), MessagePixel, 0).first > 0;
        });
        if (!up) {
            const auto window = TopLevel("Nimbolo");
            ADD_FAILURE() << "the show did not appear: window " << (window ? "found" : "missing") << ", "
                          << (window && Viewable(*window) ? "viewable" : "not viewable") << ", process "
                          << (show->Running() ? "running" : "ended") << "; " << show->StandardError();
        }
        return show;
    }

    // The pixels of a part of the window as the screen holds them: up to
    // 480 x 360 around its centre, where the show always moves.
    std::vector<char> Snapshot(Window window) const {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(X(), window, &attributes) == 0) {
            return {};
        }
        const int width = std::min(attributes.width, 480);
        const int height = std::min(attributes.height, 360);
        XImage* image =
            XGetImage(X(), window, (attributes.width - width) / 2, (attributes.height - height) / 2,
                      static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {};
        }
        std::vector<char> pixels(image->data,
                                 image->data + std::ptrdiff_t{image->bytes_per_line} * image->height);
        XDestroyImage(image);
        return pixels;
    }

    // Waits until the window has shown `frames` new frames, or the process
    // has ended. Input sent before the call has then been dispatched: the
    // show handles its events between frames. True when the frames came.
    bool FramesGoOn(ChildProcess& process, Window window, int frames = 3) const {
        std::vector<char> last = Snapshot(window);
        int seen = 0;
        WaitFor([&] {
            if (!process.Running()) {
                return true;
            }
            std::vector<char> now = Snapshot(window);
            if (!now.empty() && now != last) {
                ++seen;
                last = std::move(now);
            }
            return seen >= frames;
        });
        return seen >= frames && process.Running();
    }

    // The keyboard and pointer can be grabbed by another client.
    bool InputFree() const {
        const bool keyboard =
            XGrabKeyboard(X(), Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        const bool pointer = XGrabPointer(X(), Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                          None, None, CurrentTime) == GrabSuccess;
        XUngrabKeyboard(X(), CurrentTime);
        XUngrabPointer(X(), CurrentTime);
        XSync(X(), False);
        return keyboard && pointer;
    }

    std::unique_ptr<Display, DisplayCloser> display_;
};

class PreviewProcess : public SaverProcess {
protected:
    // A host program's window, as the display settings would offer one.
    void StartHost(const std::string& size = "152x112") {
        host_ = std::make_unique<ChildProcess>(
            WindowHost(), std::vector<std::string>{"--title", "Display Properties", "--size", size});
        const auto id = host_->ReadLine(HangLimit);
        ASSERT_TRUE(id.has_value()) << host_->StandardError();
        hostWindow_ = std::stoul(*id);
    }

    std::unique_ptr<ChildProcess> StartPreview(const SettingsHome& home, const std::string& id) {
        return std::make_unique<ChildProcess>(Binary(), std::vector<std::string>{"/P", id},
                                              home.Environment());
    }

    // The drawing box inside the host, once the preview has put it there.
    std::optional<Window> DrawingBox() const {
        const auto children = Children(hostWindow_);
        if (children.empty()) {
            return std::nullopt;
        }
        return children.front();
    }

    // WM_DELETE_WINDOW, as a window manager sends it for a close box.
    void SendCloseMessage(Window window) const { test::SendCloseMessage(X(), window); }

    bool PreviewDraws() const {
        const auto box = DrawingBox();
        return box && Viewable(*box) && CountPixels(hostWindow_, MessagePixel, 0).first > 0;
    }

    std::unique_ptr<ChildProcess> host_;
    Window hostWindow_ = 0;
};

} // namespace nimbolo::test
