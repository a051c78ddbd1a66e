// nimbolo-saver given windows it cannot draw into (InputOnly, colour-mapped
// visuals) refuses them on one line with status 1; in a window with an alpha
// channel it puts opaque pixels.
#include "support/ChildProcess.h"
#include "support/ShowSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Finds another program in the same folder as the one named by NIMBOLO_BINARY; for example,
// /b/nimbolo with "nimbolo-saver" gives /b/nimbolo-saver.
std::string Program(const char* name) {
    return (fs::path(std::getenv("NIMBOLO_BINARY")).parent_path() / name).string();
}

// Writes the id in lower-case hex with a 0x prefix, so 27262981 becomes 0x1a00005. The tests pass
// this text to the saver and also look for it in the saver's error line, so both must use the same
// form.
std::string Hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// Closes the connection when the handle leaves scope, including when an ASSERT returns early from
// a test.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The show's settings as XDG_CONFIG_HOME, in a folder removed afterwards.
class SettingsHome {
public:
    SettingsHome() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/nimbolo-odd-XXXXXX";
        path_ = mkdtemp(pattern);
        fs::create_directories(path_ + "/nimbolo");
        // The show reads its settings from nimbolo/nimbolo.ini under XDG_CONFIG_HOME.
        std::ofstream(path_ + "/nimbolo/nimbolo.ini") << ShowSettings;
    }
    ~SettingsHome() { fs::remove_all(path_); }
    std::string Variable() const { return "XDG_CONFIG_HOME=" + path_; }

private:
    std::string path_;
};

// A window of the given class, depth and visual class (a colour map is made
// for it), mapped at the top left of the screen; 0 when the server offers no
// such visual.
Window MakeWindow(Display* x, unsigned windowClass, int depth, int visualClass) {
    XSetWindowAttributes attributes{};
    unsigned long mask = 0;
    Visual* visual = CopyFromParent;
    // Only InputOutput windows get a visual of their own. When a window's visual differs from its
    // parent's, X also needs a colour map for that visual and a border pixel, or the window is
    // refused with BadMatch.
    if (windowClass == InputOutput) {
        XVisualInfo info{};
        if (XMatchVisualInfo(x, DefaultScreen(x), depth, visualClass, &info) == 0) {
            return 0;
        }
        visual = info.visual;
        attributes.colormap = XCreateColormap(x, DefaultRootWindow(x), visual, AllocNone);
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        mask = CWColormap | CWBorderPixel | CWBackPixel;
    } else {
        // X requires an InputOnly window to have depth 0 and no attributes besides those in the
        // mask, so the row's depth is dropped here.
        depth = 0;
    }
    const Window window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, depth, windowClass,
                                        visual, mask, &attributes);
    XMapWindow(x, window);
    // The round trip makes sure the window exists on the server before its id is handed to another
    // process.
    XSync(x, False);
    return window;
}

struct RefusedRow {
    const char* name;
    unsigned windowClass;
    int depth;
    int visualClass;
    const char* reasonMentions;
};

// Makes GoogleTest print the row's name instead of dumping its bytes.
void PrintTo(const RefusedRow& row, std::ostream* out) {
    *out << row.name;
}

class SaverRefusesWindow : public testing::TestWithParam<RefusedRow> {};

TEST_P(SaverRefusesWindow, OnOneLineWithStatusOne) {
    const RefusedRow& row = GetParam();
    DisplayHandle display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    const Window window = MakeWindow(display.get(), row.windowClass, row.depth, row.visualClass);
    if (window == 0) {
        GTEST_SKIP() << "the X server offers no such visual";
    }
    SettingsHome home;
    const RunResult result =
        RunProgram(Program("nimbolo-saver"), {"--window-id", Hex(window)}, 20s, {home.Variable()});
    // The refusal must use exit status 1 and a single line that names both the window and the
    // reason given by the row.
    EXPECT_EQ(result.ExitStatus, std::optional<int>(1));
    EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 1) << result.Errors;
    EXPECT_NE(result.Errors.find(Hex(window)), std::string::npos) << result.Errors;
    EXPECT_NE(result.Errors.find(row.reasonMentions), std::string::npos) << result.Errors;
}

// Each case is named after its row, for example
// Rows/SaverRefusesWindow.OnOneLineWithStatusOne/DirectColor.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaverRefusesWindow,
    testing::Values(RefusedRow{"InputOnly", InputOnly, 0, 0, "InputOnly"},
                    RefusedRow{"DirectColor", InputOutput, 24, DirectColor, "DirectColor"}),
    [](const testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

// A private X server with an 8-bit screen, whose root window is PseudoColor.
class EightBitServer {
public:
    EightBitServer()
        : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x8", "-nolisten", "tcp"}) {
        if (const auto line = server_.ReadLine(30s)) {
            // A line such as "99" becomes ":99". If nothing arrives within 30 seconds, the name
            // stays empty, and the test checks for that.
            name_ = ":" + *line;
        }
    }
    // Ended with SIGTERM, so that it removes its lock file and socket.
    ~EightBitServer() {
        server_.Terminate();
        server_.WaitForExit(10s);
    }
    EightBitServer(const EightBitServer&) = delete;
    EightBitServer& operator=(const EightBitServer&) = delete;

    const std::string& Name() const { return name_; }

private:
    ChildProcess server_;
    std::string name_;
};

TEST(SaverOnAnEightBitScreen, RefusesThePseudoColorRootAndSoDoesTheShow) {
    EightBitServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    DisplayHandle display(XOpenDisplay(server.Name().c_str()));
    ASSERT_TRUE(display);
    // The refusal only means something if the root really is PseudoColor.
    ASSERT_EQ(DefaultVisual(display.get(), 0)->c_class, PseudoColor);
    const std::string root = Hex(DefaultRootWindow(display.get()));
    SettingsHome home;
    const std::vector<std::string> environment{"DISPLAY=" + server.Name(), home.Variable()};

    const RunResult saver = RunProgram(Program("nimbolo-saver"), {"--root"}, 20s, environment);
    EXPECT_EQ(saver.ExitStatus, std::optional<int>(1));
    EXPECT_EQ(std::count(saver.Errors.begin(), saver.Errors.end(), '\n'), 1) << saver.Errors;
    EXPECT_NE(saver.Errors.find(root), std::string::npos) << saver.Errors;
    EXPECT_NE(saver.Errors.find("PseudoColor"), std::string::npos) << saver.Errors;

    // The show, started with /S, has to refuse the same root with the same one-line report.
    const RunResult show = RunProgram(Program("nimbolo"), {"/S"}, 20s, environment);
    EXPECT_EQ(show.ExitStatus, std::optional<int>(1));
    EXPECT_EQ(std::count(show.Errors.begin(), show.Errors.end(), '\n'), 1) << show.Errors;
    EXPECT_NE(show.Errors.find(root), std::string::npos) << show.Errors;
    EXPECT_NE(show.Errors.find("PseudoColor"), std::string::npos) << show.Errors;
}

TEST(SaverInAWindowWithAlpha, PutsOpaquePixels) {
    DisplayHandle display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    Display* x = display.get();
    const Window window = MakeWindow(x, InputOutput, 32, TrueColor);
    if (window == 0) {
        GTEST_SKIP() << "the X server offers no 32-bit visual";
    }
    SettingsHome home;
    ChildProcess saver(Program("nimbolo-saver"), {"--window-id", Hex(window)}, {home.Variable()});
    // Every pixel of the window once a frame with the message is there.
    std::vector<unsigned long> pixels;
    // Each call reads the whole window again and reports true once some pixel's low 24 bits equal
    // MessagePixel. After WaitFor, pixels therefore holds the frame in which the message appeared.
    const auto read = [&] {
        pixels.clear();
        XImage* image = XGetImage(x, window, 0, 0, 320, 240, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        for (int row = 0; row < image->height; ++row) {
            for (int column = 0; column < image->width; ++column) {
                pixels.push_back(XGetPixel(image, column, row));
            }
        }
        XDestroyImage(image);
        return std::any_of(pixels.begin(), pixels.end(),
                           [](unsigned long p) { return (p & 0xFFFFFF) == MessagePixel; });
    };
    ASSERT_TRUE(WaitFor(read, 15s)) << saver.StandardError();
    const auto seeThrough =
        std::count_if(pixels.begin(), pixels.end(), [](unsigned long p) { return (p >> 24) != 0xFF; });
    EXPECT_EQ(seeThrough, 0) << "of " << pixels.size() << " pixels";
    // Drawing into the alpha window must not have ended the saver.
    EXPECT_TRUE(saver.Running());
}

} // namespace
} // namespace nimbolo::test
