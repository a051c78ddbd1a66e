// The real program's setup dialog on an X display, driven with xdotool: it
// opens from the user's settings file, saves what was changed on OK and keeps
// everything else in the file; a refused number shows one real message box and
// the focus comes back to the box; "P&review" runs the show and returns to an
// active dialog, and Escape ends the program without saving.
#include "support/ChildProcess.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Xlib last: its macros (None, Status, ...) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Binary() {
    return std::getenv("NIMBOLO_BINARY");
}

std::string Tool(const std::string& name) {
    std::stringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return name;
}

// Runs xdotool and returns what it printed.
std::string Xdo(const std::vector<std::string>& arguments) {
    const auto result = RunProgram(Tool("xdotool"), arguments, HangLimit);
    EXPECT_TRUE(result.ExitStatus.has_value()) << "xdotool did not end";
    return result.Output;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// A settings folder of its own and the program started on it.
class SetupProcess {
public:
    explicit SetupProcess(const std::string& settings) {
        char pattern[] = "/tmp/nimbolo-setup-XXXXXX";
        home_ = ::mkdtemp(pattern);
        fs::create_directories(home_ / "nimbolo");
        std::ofstream(SettingsFile(), std::ios::binary) << settings;
        process_ = std::make_unique<ChildProcess>(
            Binary(), std::vector<std::string>{},
            std::vector<std::string>{"XDG_CONFIG_HOME=" + home_.string(), "HOME=" + home_.string()});
    }
    ~SetupProcess() {
        if (process_->Running()) {
            process_->Terminate();
        }
        fs::remove_all(home_);
    }

    fs::path SettingsFile() const { return home_ / "nimbolo" / "nimbolo.ini"; }
    ChildProcess& Process() { return *process_; }

    // The dialog's window, once it is there.
    std::string Window() {
        const std::string found = Xdo({"search", "--sync", "--onlyvisible", "--name", "^Nimbolo Setup$"});
        return found.substr(0, found.find('\n'));
    }

    // Input reaches the program in the order it is sent, so one step need
    // not wait for the one before.
    // Clicks at a point of the dialog's inside, in pixels.
    void Click(const std::string& window, int x, int y) {
        Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> arguments{"key", "--delay", "60"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        Xdo(arguments);
    }
    void Type(const std::string& text) { Xdo({"type", "--delay", "60", text}); }

private:
    fs::path home_;
    std::unique_ptr<ChildProcess> process_;
};

const char* const UserFile = "; my screen saver\n"
                             "[nimbolo]\n"
                             "Playspeed=70\n"
                             "NumPics=15\n"
                             "UserText=ZEB\n"
                             "UserColor=16711680\n"
                             "UserFntNm=Liberation Sans\n"
                             "UserFntSz=24\n"
                             "ShadEnabl=0\n"
                             "StarEnabl=-1\n"
                             "NumStars=50\n"
                             "IsImage=0\n"
                             "\n"
                             "[elsewhere]\n"
                             "kept=yes\n";

// Where the controls lie on the dialog (pixels from its inside's corner):
// the frame's place plus the control's place in the frame, plus a few pixels.
constexpr int Text3X = 12 + 72 + 50, Text3Y = 8 + 16 + 10;
constexpr int ShadowX = 12 + 88 + 6, ShadowY = 8 + 46 + 6;
constexpr int PicsX = 204 + 57 + 10, PicsY = 70 + 41 + 9;
constexpr int ThumbX = 204 + 109 + 5, ThumbY = 8 + 25 + 11; // Playspeed 70
constexpr int OkX = 300 + 27, OkY = 156 + 11;
constexpr int PreviewX = 180 + 27, PreviewY = 156 + 11;

// Another client can grab the keyboard: nobody holds it.
bool KeyboardFree() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return false;
    }
    const Window root = DefaultRootWindow(display.get());
    const bool free =
        XGrabKeyboard(display.get(), root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XUngrabKeyboard(display.get(), CurrentTime);
    XSync(display.get(), False);
    return free;
}

bool Visible(const std::string& title) {
    return !Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty();
}

bool AnotherSettingsFileWins() {
    return fs::exists(fs::path(Binary()).parent_path() / "nimbolo.ini");
}

// The preview panel writes the message at the desktop's resolution: with
// Xft.dpi set, the 24-point message in the panel is dpi / 96 times as tall
// on the screen as at 96 dpi (Qt scales the dialog by the same factor, so
// the message keeps its place in the panel and is never scaled twice).
TEST(SetupEndToEnd, ThePanelsMessageFollowsTheDesktopsResolution) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    Display* x = display.get();
    const Window root = DefaultRootWindow(x);
    // Rows of the message's ink (its blue, ColorRef 16711680) on the screen.
    const auto inkHeight = [&] {
        XImage* image =
            XGetImage(x, root, 0, 0, static_cast<unsigned>(DisplayWidth(x, DefaultScreen(x))),
                      static_cast<unsigned>(DisplayHeight(x, DefaultScreen(x))), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        int top = image->height;
        int bottom = -1;
        for (int row = 0; row < image->height; ++row) {
            for (int column = 0; column < image->width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                if ((pixel & 0xFF) > 160 && ((pixel >> 8) & 0xFF) < 90 && ((pixel >> 16) & 0xFF) < 90) {
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
            }
        }
        XDestroyImage(image);
        return bottom - top + 1;
    };
    struct Row {
        int dpi;
        int height = 0;
    };
    std::vector<Row> rows{{96}, {120}, {144}, {192}};
    for (Row& row : rows) {
        const std::string resources = "Xft.dpi:\t" + std::to_string(row.dpi) + "\n";
        XChangeProperty(x, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(x, False);
        SetupProcess setup(UserFile);
        setup.Window();
        WaitFor([&] { return inkHeight() > 0; });
        // The first paint of the panel may still be under way.
        int last = -1;
        WaitFor([&] {
            const int now = inkHeight();
            const bool settled = now > 0 && now == last;
            last = now;
            return settled;
        });
        row.height = last;
        setup.Process().Terminate();
        setup.Process().WaitForExit(HangLimit);
    }
    XDeleteProperty(x, root, XA_RESOURCE_MANAGER);
    XSync(x, False);
    ASSERT_GT(rows[0].height, 5);
    for (const Row& row : rows) {
        const double expected = rows[0].height * row.dpi / 96.0;
        EXPECT_NEAR(row.height, expected, 2.0) << row.dpi << " dpi";
    }
}

TEST(SetupEndToEnd, OkSavesTheChangedControlsAndKeepsTheRestOfTheFile) {
    ASSERT_FALSE(AnotherSettingsFileWins()) << "a nimbolo.ini beside the program would be used instead";
    SetupProcess setup(UserFile);
    const std::string window = setup.Window();
    ASSERT_FALSE(window.empty()) << setup.Process().StandardError();
    Xdo({"windowfocus", "--sync", window});

    // The dialog keeps out of the taskbar.
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display.get(), std::stoul(window), XInternAtom(display.get(), "_NET_WM_STATE", False),
                       0, 64, False, XA_ATOM, &type, &format, &count, &after, &data);
    bool skipsTaskbar = false;
    const Atom skip = XInternAtom(display.get(), "_NET_WM_STATE_SKIP_TASKBAR", False);
    for (unsigned long i = 0; i < count; ++i) {
        skipsTaskbar = skipsTaskbar || reinterpret_cast<Atom*>(data)[i] == skip;
    }
    if (data != nullptr) {
        XFree(data);
    }
    EXPECT_TRUE(skipsTaskbar);

    setup.Click(window, Text3X, Text3Y);
    setup.Keys({"ctrl+a"});
    setup.Type("HELLO");
    setup.Click(window, ShadowX, ShadowY);
    setup.Click(window, PicsX, PicsY);
    setup.Keys({"ctrl+a"});
    setup.Type("30");
    setup.Keys({"Tab"});
    setup.Click(window, ThumbX, ThumbY); // a click on the thumb gives it the focus
    setup.Keys({"8"});
    setup.Click(window, OkX, OkY);

    const auto status = setup.Process().WaitForExit(HangLimit);
    ASSERT_TRUE(status.has_value()) << "the program did not end after OK";
    EXPECT_EQ(*status, 0) << setup.Process().StandardError();

    const std::string saved = ReadFile(setup.SettingsFile());
    for (const char* line : {"UserText=HELLO\n", "ShadEnabl=-1\n", "NumPics=30\n", "Playspeed=80\n",
                             "NumStars=50\n", "UserFntNm=Liberation Sans\n", "IsImage=0\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " missing from:\n" << saved;
    }
    EXPECT_EQ(saved.rfind("; my screen saver\n", 0), 0U) << saved;
    EXPECT_NE(saved.find("[elsewhere]\nkept=yes\n"), std::string::npos) << saved;
}

TEST(SetupEndToEnd, ARefusedNumberShowsOneMessageAndTheFocusComesBack) {
    ASSERT_FALSE(AnotherSettingsFileWins());
    SetupProcess setup(UserFile);
    const std::string window = setup.Window();
    ASSERT_FALSE(window.empty()) << setup.Process().StandardError();
    Xdo({"windowfocus", "--sync", window});

    setup.Click(window, PicsX, PicsY);
    setup.Keys({"ctrl+a"});
    setup.Type("abc");
    setup.Keys({"Tab"});
    const std::string boxes = Xdo({"search", "--sync", "--onlyvisible", "--name", "^SCRNSAVE:Nimbolo$"});
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << "exactly one message box";
    setup.Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] {
        return !Visible("SCRNSAVE:Nimbolo") && Xdo({"getwindowfocus"}) == window + "\n";
    })) << "the message box did not go or the dialog did not get the focus back";

    // The focus is back in the box with its restored text selected: what is
    // typed now replaces it. A second message box would take these keys and
    // the click, and the program would not end with NumPics 20.
    setup.Type("20");
    setup.Keys({"Tab"});
    setup.Click(window, OkX, OkY);
    const auto status = setup.Process().WaitForExit(HangLimit);
    ASSERT_TRUE(status.has_value()) << "the program did not end after OK";
    EXPECT_EQ(*status, 0);
    const std::string saved = ReadFile(setup.SettingsFile());
    EXPECT_NE(saved.find("NumPics=20\n"), std::string::npos) << saved;
}

TEST(SetupEndToEnd, PreviewRunsTheShowAndComesBackToTheDialogWhichEscapeEnds) {
    ASSERT_FALSE(AnotherSettingsFileWins());
    SetupProcess setup(UserFile);
    const std::string window = setup.Window();
    ASSERT_FALSE(window.empty()) << setup.Process().StandardError();
    Xdo({"windowfocus", "--sync", window});

    setup.Click(window, PreviewX, PreviewY);
    const std::string show = Xdo({"search", "--sync", "--onlyvisible", "--name", "^Nimbolo$"});
    ASSERT_FALSE(show.empty());
    // The show takes its input once it runs.
    ASSERT_TRUE(WaitFor([] { return !KeyboardFree(); })) << "the show did not grab the keyboard";
    setup.Keys({"space"});
    EXPECT_TRUE(WaitFor([] { return !Visible("Nimbolo"); })) << "the show did not end";
    EXPECT_TRUE(WaitFor([&] { return Xdo({"getwindowfocus"}) == window + "\n"; }))
        << "the dialog is not active again";
    EXPECT_TRUE(setup.Process().Running());

    setup.Keys({"Escape"});
    const auto status = setup.Process().WaitForExit(HangLimit);
    ASSERT_TRUE(status.has_value()) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(ReadFile(setup.SettingsFile()), UserFile) << "nothing was saved";
}

} // namespace
} // namespace nimbolo::test
