// The real program's /S and /P modes on an X display, driven with xdotool as
// a user would: the show draws, ends on a key, a click or three mouse moves
// (not on clicks at the edges), holds and gives back the grabs, refuses a
// second copy; the preview draws inside a host window and ends with it.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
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
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The message colour of the settings below: green (ColorRef 65280), which
// the screen holds as 0x00FF00.
constexpr unsigned long MessagePixel = 0x00FF00;
constexpr unsigned long StarPixel = 0xFFFFFF;

const char* const ShowSettings = "[nimbolo]\n"
                                 "Playspeed=100\n"
                                 "NumPics=15\n"
                                 "UserText=ZEB\n"
                                 "UserColor=65280\n"
                                 "UserFntSz=48\n"
                                 "UserFntBd=-1\n"
                                 "ShadEnabl=0\n"
                                 "StarEnabl=-1\n"
                                 "NumStars=200\n"
                                 "RandColor=0\n"
                                 "IsImage=0\n";

std::string Binary() {
    return std::getenv("NIMBOLO_BINARY");
}
std::string WindowHost() {
    return std::getenv("NIMBOLO_WINDOW_HOST");
}

std::string Xdotool() {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + "xdotool";
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "xdotool";
}

bool RunXdotool(const std::vector<std::string>& arguments) {
    const RunResult result = RunProgram(Xdotool(), arguments, 10s);
    return result.ExitStatus == 0;
}

// A settings folder of the test's own, as XDG_CONFIG_HOME.
class SettingsHome {
public:
    explicit SettingsHome(const char* settings) {
        char pattern[] = "/tmp/nimbolo-windows-XXXXXX";
        path_ = mkdtemp(pattern);
        std::filesystem::create_directories(path_ + "/nimbolo");
        std::ofstream(path_ + "/nimbolo/nimbolo.ini") << settings;
    }
    ~SettingsHome() { std::filesystem::remove_all(path_); }
    std::vector<std::string> Environment() const { return {"XDG_CONFIG_HOME=" + path_}; }

private:
    std::string path_;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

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
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(X(), window, &attributes) == 0) {
            return {0, 0};
        }
        XImage* image = XGetImage(X(), window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {0, 0};
        }
        int a = 0;
        int b = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                a += pixel == first ? 1 : 0;
                b += pixel == second ? 1 : 0;
            }
        }
        XDestroyImage(image);
        return {a, b};
    }

    // Starts `nimbolo /S` and waits until its window covers the screen and
    // shows frames.
    std::unique_ptr<ChildProcess> StartShow(const SettingsHome& home) {
        auto show =
            std::make_unique<ChildProcess>(Binary(), std::vector<std::string>{"/S"}, home.Environment());
        const bool up = WaitFor(
            [&] {
                const auto window = TopLevel("Nimbolo");
                return window && Viewable(*window) && CountPixels(Root(), MessagePixel, 0).first > 0;
            },
            20s);
        if (!up) {
            const auto window = TopLevel("Nimbolo");
            ADD_FAILURE() << "the show did not appear: window " << (window ? "found" : "missing") << ", "
                          << (window && Viewable(*window) ? "viewable" : "not viewable") << ", process "
                          << (show->Running() ? "running" : "ended") << "; " << show->StandardError();
        }
        return show;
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

// ---- Full-screen show ------------------------------------------------------

TEST_F(SaverProcess, TheShowCoversTheScreenAndDrawsTheMessageAndStars) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    const auto window = TopLevel("Nimbolo");
    ASSERT_TRUE(window);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(X(), *window, &attributes), 0);
    EXPECT_EQ(attributes.width, DisplayWidth(X(), DefaultScreen(X())));
    EXPECT_EQ(attributes.height, DisplayHeight(X(), DefaultScreen(X())));
    EXPECT_TRUE(attributes.override_redirect) << "above panels, outside the window manager's care";
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto [message, stars] = CountPixels(Root(), MessagePixel, StarPixel);
            return message > 0 && stars > 0;
        },
        10s))
        << "the screen never held both message-coloured and white star pixels";
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(10s), 0);
}

TEST_F(SaverProcess, AKeyEndsTheShowWithinASecond) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_EQ(show->WaitForExit(1s), 0) << show->StandardError();
    EXPECT_FALSE(TopLevel("Nimbolo"));
}

TEST_F(SaverProcess, AKeyReachesTheShowWhateverHasTheFocus) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    // Another client takes the focus; the show's keyboard grab still gets the key.
    XSetInputFocus(X(), Root(), RevertToPointerRoot, CurrentTime);
    XSync(X(), False);
    ASSERT_TRUE(RunXdotool({"key", "space"}));
    EXPECT_EQ(show->WaitForExit(2s), 0);
}

TEST_F(SaverProcess, AClickInTheSensitiveAreaEndsTheShow) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(RunXdotool({"click", "1"}));
    EXPECT_EQ(show->WaitForExit(2s), 0);
}

TEST_F(SaverProcess, ClicksInTheTwoRightmostColumnsAndBottomRowsDoNotEndIt) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    const int width = DisplayWidth(X(), DefaultScreen(X()));
    const int height = DisplayHeight(X(), DefaultScreen(X()));
    const std::pair<int, int> edges[] = {
        {width - 1, 500}, {width - 2, 300}, {700, height - 1}, {900, height - 2}};
    for (const auto& [x, y] : edges) {
        ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    }
    EXPECT_FALSE(show->WaitForExit(1500ms).has_value()) << "a click at the edge ended the show";
    ASSERT_TRUE(RunXdotool({"key", "Escape"}));
    EXPECT_EQ(show->WaitForExit(2s), 0);
}

TEST_F(SaverProcess, ThreeCountedMouseMovesEndTheShow) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(RunXdotool({"mousemove", "100", "100"}));
    ASSERT_TRUE(RunXdotool({"mousemove", "200", "150"}));
    EXPECT_FALSE(show->WaitForExit(500ms).has_value()) << "two moves ended the show";
    ASSERT_TRUE(RunXdotool({"mousemove", "300", "200"}));
    EXPECT_EQ(show->WaitForExit(2s), 0);
}

TEST_F(SaverProcess, HoldsKeyboardAndPointerWhileRunningAndGivesThemBack) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    EXPECT_TRUE(WaitFor([&] { return !InputFree(); }, 5s)) << "the show did not grab keyboard and pointer";
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_EQ(show->WaitForExit(2s), 0);
    EXPECT_TRUE(InputFree());
}

TEST_F(SaverProcess, TheFocusGoesBackToTheWindowThatHadIt) {
    ChildProcess editor(WindowHost(), {"--title", "Editor"});
    const auto id = editor.ReadLine(10s);
    ASSERT_TRUE(id.has_value()) << editor.StandardError();
    const Window window = std::stoul(*id);
    ASSERT_TRUE(WaitFor([&] { return Viewable(window); }, 5s));
    XSetInputFocus(X(), window, RevertToParent, CurrentTime);
    XSync(X(), False);

    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_EQ(show->WaitForExit(2s), 0);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(X(), &focus, &revert);
    EXPECT_EQ(focus, window);
}

TEST_F(SaverProcess, SigtermAndSigintEndTheShowCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SettingsHome home(ShowSettings);
        auto show = StartShow(home);
        ASSERT_TRUE(WaitFor([&] { return !InputFree(); }, 5s));
        kill(show->Pid(), signal);
        EXPECT_EQ(show->WaitForExit(3s), 0) << "signal " << signal;
        EXPECT_FALSE(TopLevel("Nimbolo")) << "signal " << signal;
        EXPECT_TRUE(InputFree()) << "signal " << signal;
    }
}

TEST_F(SaverProcess, ASecondShowEndsAtOnceWhileTheFirstKeepsRunning) {
    SettingsHome home(ShowSettings);
    auto first = StartShow(home);
    const RunResult second = RunProgram(Binary(), {"/s"}, 10s, home.Environment());
    ASSERT_TRUE(second.ExitStatus.has_value()) << "the second show did not end";
    EXPECT_EQ(*second.ExitStatus, 0);
    EXPECT_TRUE(first->Running());
    int shows = 0;
    for (Window window : Children(Root())) {
        shows += Title(window) == "Nimbolo" ? 1 : 0;
    }
    EXPECT_EQ(shows, 1);
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_EQ(first->WaitForExit(2s), 0);
}

// ---- Preview ---------------------------------------------------------------

class PreviewProcess : public SaverProcess {
protected:
    // A host program's window, as the display settings would offer one.
    void StartHost(const std::string& size = "152x112") {
        host_ = std::make_unique<ChildProcess>(
            WindowHost(), std::vector<std::string>{"--title", "Display Properties", "--size", size});
        const auto id = host_->ReadLine(10s);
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
    void SendCloseMessage(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(X(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(X(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(X(), window, False, NoEventMask, &event);
        XSync(X(), False);
    }

    bool PreviewDraws() const {
        const auto box = DrawingBox();
        return box && Viewable(*box) && CountPixels(hostWindow_, MessagePixel, 0).first > 0;
    }

    std::unique_ptr<ChildProcess> host_;
    Window hostWindow_ = 0;
};

TEST_F(PreviewProcess, DrawsInsideTheHostWindowAtItsSize) {
    SettingsHome home(ShowSettings);
    StartHost("200x150");
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); }, 20s)) << preview->StandardError();
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(X(), *DrawingBox(), &attributes), 0);
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 150);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    // The form itself is found by its title but never shown.
    const auto form = TopLevel("Nimbolo Preview");
    ASSERT_TRUE(form);
    EXPECT_FALSE(Viewable(*form));
    // Keys and clicks do not end a preview.
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_FALSE(preview->WaitForExit(500ms).has_value());
    preview->Terminate();
    EXPECT_EQ(preview->WaitForExit(3s), 0);
    EXPECT_TRUE(host_->Running());
}

TEST_F(PreviewProcess, ClosingTheHostEndsThePreviewPromptly) {
    SettingsHome home(ShowSettings);
    StartHost();
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); }, 20s)) << preview->StandardError();
    // The host's own close, as its close box would ask: it destroys its
    // window and ends.
    SendCloseMessage(hostWindow_);
    EXPECT_EQ(preview->WaitForExit(2s), 0) << preview->StandardError();
    EXPECT_FALSE(TopLevel("Nimbolo Preview"));
}

TEST_F(PreviewProcess, AHostThatDiesEndsThePreviewPromptly) {
    SettingsHome home(ShowSettings);
    StartHost();
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); }, 20s)) << preview->StandardError();
    kill(host_->Pid(), SIGKILL);
    EXPECT_EQ(preview->WaitForExit(2s), 0) << preview->StandardError();
}

TEST_F(PreviewProcess, TheCloseMessageToTheDrawingBoxEndsThePreview) {
    SettingsHome home(ShowSettings);
    StartHost();
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); }, 20s)) << preview->StandardError();
    SendCloseMessage(*DrawingBox());
    EXPECT_EQ(preview->WaitForExit(2s), 0) << preview->StandardError();
    EXPECT_TRUE(host_->Running()) << "the host lives on";
    EXPECT_TRUE(DrawingBox() == std::nullopt) << "the drawing box left the host";
}

TEST_F(PreviewProcess, ASecondPreviewEndsAtOnce) {
    SettingsHome home(ShowSettings);
    StartHost();
    auto first = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); }, 20s)) << first->StandardError();
    const RunResult second =
        RunProgram(Binary(), {"/p", std::to_string(hostWindow_)}, 10s, home.Environment());
    EXPECT_EQ(second.ExitStatus, 0);
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(Children(hostWindow_).size(), 1u) << "only the first preview draws in the host";
    first->Terminate();
    EXPECT_EQ(first->WaitForExit(3s), 0);
}

TEST_F(PreviewProcess, ABadOrVanishedWindowEndsThePreviewAtOnceWithoutAShow) {
    SettingsHome home(ShowSettings);
    // A window that existed once and is gone now.
    StartHost();
    const std::string vanished = std::to_string(hostWindow_);
    kill(host_->Pid(), SIGKILL);
    host_->WaitForExit(5s);

    // Watch for any top-level window being shown meanwhile.
    XSelectInput(X(), Root(), SubstructureNotifyMask);
    XSync(X(), False);
    // "/P" alone leaves the parent 0 as well.
    const std::vector<std::vector<std::string>> commands = {{"/P", "0"}, {"/P", vanished}, {"/P"}};
    for (const auto& command : commands) {
        const RunResult result = RunProgram(Binary(), command, 10s, home.Environment());
        ASSERT_TRUE(result.ExitStatus.has_value()) << command.back();
        EXPECT_EQ(*result.ExitStatus, 0) << command.back() << ": " << result.Errors;
    }
    XSync(X(), False);
    int mapped = 0;
    while (XPending(X()) > 0) {
        XEvent event;
        XNextEvent(X(), &event);
        mapped += event.type == MapNotify ? 1 : 0;
    }
    XSelectInput(X(), Root(), NoEventMask);
    EXPECT_EQ(mapped, 0) << "a window was shown";
}

} // namespace
} // namespace nimbolo::test
