// nimbolo-saver on an X display, inside windows that another client owns, as
// the screen-saver hosts run it: it draws there at the window's size, follows
// a resize, runs beside other copies, leaves input, focus and the top level
// alone, and ends on a stop signal or with its window.
#include "SaverHostFixture.h"
#include "support/CloseMessage.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Red (ColorRef 255) on the screen.
constexpr unsigned long RedPixel = 0xFF0000;

TEST_F(SaverHost, DrawsTheShowInsideTheHostsWindow) {
    HostWindow host;
    ASSERT_NE(host.Id(), 0u);
    SettingsHome home(ShowSettings);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    EXPECT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();
    // Frames cover the whole window: its white background is gone.
    const auto white = [](unsigned long p) { return p == 0xFFFFFF; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(host.Id(), white) < 320 * 240 / 10; }, HangLimit));
    EXPECT_TRUE(saver.Running());
    EXPECT_EQ(saver.StandardError(), "");
}

TEST_F(SaverHost, TheHostsVariableNamesTheWindowInHexOrDecimal) {
    // xscreensaver passes --root with a hex id, xsecurelock -root with a
    // decimal one, mate and xfce nothing at all.
    struct Form {
        std::vector<std::string> arguments;
        bool hex;
    };
    for (const Form& form : {Form{{"--root"}, true}, Form{{"-root"}, false}, Form{{}, true}}) {
        HostWindow host;
        SettingsHome home(ShowSettings);
        std::vector<std::string> environment = home.Environment();
        environment.push_back("XSCREENSAVER_WINDOW=" + (form.hex ? host.Hex() : std::to_string(host.Id())));
        ChildProcess saver(Saver(), form.arguments, environment);
        EXPECT_TRUE(Shows(host.Id(), MessagePixel))
            << form.arguments.size() << " arguments, hex " << form.hex << ": " << saver.StandardError();
    }
}

TEST_F(SaverHost, RootWithoutTheVariableDrawsIntoTheRootWindow) {
    SettingsHome home(ShowSettings);
    ChildProcess saver(Saver(), {"--root"}, home.Environment());
    EXPECT_TRUE(Shows(Root(), MessagePixel)) << saver.StandardError();
}

TEST_F(SaverHost, TwoCopiesOnTwoWindowsBothDraw) {
    HostWindow first;
    HostWindow second("400x300");
    // Side by side, as on two monitors: a covered window has no pixels to read.
    XMoveWindow(X(), second.Id(), 400, 10);
    XSync(X(), False);
    SettingsHome home(ShowSettings);
    ChildProcess one(Saver(), {"--window-id", first.Hex()}, home.Environment());
    ChildProcess two(Saver(), {"--window-id", std::to_string(second.Id())}, home.Environment());
    EXPECT_TRUE(Shows(first.Id(), MessagePixel)) << one.StandardError();
    EXPECT_TRUE(Shows(second.Id(), MessagePixel)) << two.StandardError();
    EXPECT_TRUE(one.Running());
    EXPECT_TRUE(two.Running());
}

TEST_F(SaverHost, FollowsTheWindowWhenItGrows) {
    HostWindow host("200x150");
    SettingsHome home(ShowSettings);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    ASSERT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();
    XResizeWindow(X(), host.Id(), 640, 480);
    XSync(X(), False);
    // The grown part was the host's white; the show's frames now cover it.
    const Region grown{200, 150, 640, 480};
    const auto white = [](unsigned long p) { return p == 0xFFFFFF; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(host.Id(), white, grown) < 440 * 330 / 10; }, HangLimit));
    // Stars and pictures fly there too: the scene is the new size.
    const auto lit = [](unsigned long p) { return p != 0 && p != 0xFFFFFF; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(host.Id(), lit, grown) > 0; }, HangLimit));
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverHost, LeavesTheTopLevelInputAndFocusAlone) {
    HostWindow host;
    SettingsHome home(ShowSettings);
    Window focusBefore = 0;
    int revert = 0;
    XGetInputFocus(X(), &focusBefore, &revert);
    const std::set<Window> before = TopLevelWindows();
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    ASSERT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();

    EXPECT_EQ(TopLevelWindows(), before) << "the saver made a window of its own";
    Window focusNow = 0;
    XGetInputFocus(X(), &focusNow, &revert);
    EXPECT_EQ(focusNow, focusBefore);
    EXPECT_EQ(XGrabKeyboard(X(), Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    EXPECT_EQ(XGrabPointer(X(), Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime),
              GrabSuccess);
    XUngrabPointer(X(), CurrentTime);
    XUngrabKeyboard(X(), CurrentTime);
    XSync(X(), False);
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverHost, AStopSignalEndsItByThatSignal) {
    // Hosts log a saver ended by their signal as killed, not as a failure.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        HostWindow host;
        SettingsHome home(ShowSettings);
        ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
        ASSERT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();
        kill(saver.Pid(), signal);
        // A generous bound, as a guard against a hang only.
        ASSERT_TRUE(WaitFor([&] { return !saver.Running(); }, HangLimit)) << "signal " << signal;
        EXPECT_EQ(saver.Signal(), std::optional<int>(signal));
        EXPECT_EQ(saver.StandardError(), "");
    }
}

TEST_F(SaverHost, AStopSignalEndsItWhileItsWindowIsHidden) {
    // Hidden, the saver waits without drawing; a stop still ends it at once.
    HostWindow host;
    SettingsHome home(ShowSettings);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    ASSERT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();
    XUnmapWindow(X(), host.Id());
    XSync(X(), False);
    kill(saver.Pid(), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !saver.Running(); }, HangLimit));
    EXPECT_EQ(saver.Signal(), std::optional<int>(SIGTERM));
    EXPECT_EQ(saver.StandardError(), "");
}

// A 32 x 32 picture file of one colour (24 bits a pixel, rows bottom-up).
std::string SolidBitmap(unsigned char red, unsigned char green, unsigned char blue) {
    constexpr int side = 32;
    constexpr int pixelBytes = side * side * 3;
    std::string file;
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    file += "BM";
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(side, 4);
    put(side, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int i = 0; i < side * side; ++i) {
        file += static_cast<char>(blue);
        file += static_cast<char>(green);
        file += static_cast<char>(red);
    }
    return file;
}

// Counts a frame's pixels for which a test holds.
using PixelCount = std::function<int(const std::function<bool(unsigned long)>&)>;

// Show options on the command line win over the settings file: each row's
// options make the show draw what the file alone never gives.
struct ShowOptionRow {
    const char* name;
    std::vector<std::string> arguments; // "PICTURE" stands for a blue picture file
    // What a frame must hold, given the count of each pixel value.
    std::function<bool(const PixelCount&)> shows;
};

void PrintTo(const ShowOptionRow& row, std::ostream* out) {
    *out << row.name;
}

class SaverShowOptions : public SaverHost, public testing::WithParamInterface<ShowOptionRow> {};

TEST_P(SaverShowOptions, ChangeWhatTheShowDraws) {
    const ShowOptionRow& row = GetParam();
    HostWindow host;
    SettingsHome home(ShowSettings);
    home.Write("blue.bmp", SolidBitmap(0, 0, 255));
    std::vector<std::string> arguments{"--window-id", host.Hex()};
    for (const std::string& argument : row.arguments) {
        arguments.push_back(argument == "PICTURE" ? home.Path() + "/blue.bmp" : argument);
    }
    ChildProcess saver(Saver(), arguments, home.Environment());
    const auto count = [&](const std::function<bool(unsigned long)>& wanted) {
        return CountPixels(host.Id(), wanted);
    };
    EXPECT_TRUE(WaitFor([&] { return row.shows(count); }, 15s)) << saver.StandardError();
    EXPECT_TRUE(saver.Running());
}

bool Has(const PixelCount& count, unsigned long pixel) {
    return count([pixel](unsigned long p) { return p == pixel; }) > 0;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaverShowOptions,
    testing::Values(ShowOptionRow{"ColourByName",
                                  {"--colour", "red"},
                                  [](const PixelCount& count) {
                                      return Has(count, RedPixel) && !Has(count, MessagePixel);
                                  }},
                    ShowOptionRow{"ColourByHex",
                                  {"-color=#0000ff"},
                                  [](const PixelCount& count) {
                                      return Has(count, 0x0000FF) && !Has(count, MessagePixel);
                                  }},
                    // The file asks for 200 stars: a frame with the message and without
                    // a single star shows the field is off.
                    ShowOptionRow{"NoStars",
                                  {"--no-stars"},
                                  [](const PixelCount& count) {
                                      return Has(count, MessagePixel) && !Has(count, StarPixel);
                                  }},
                    ShowOptionRow{"PictureInsteadOfTheMessage",
                                  {"--picture", "PICTURE"},
                                  [](const PixelCount& count) {
                                      return Has(count, 0x0000FF) && !Has(count, MessagePixel);
                                  }}),
    [](const testing::TestParamInfo<ShowOptionRow>& row) { return std::string(row.param.name); });

TEST_F(SaverHost, EndsWhenItsWindowIsDestroyed) {
    HostWindow host;
    SettingsHome home(ShowSettings);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    ASSERT_TRUE(Shows(host.Id(), MessagePixel)) << saver.StandardError();
    XDestroyWindow(X(), host.Id());
    XSync(X(), False);
    EXPECT_EQ(saver.WaitForExit(HangLimit), std::optional<int>(0));
}

TEST_F(SaverHost, AMissingWindowIsOneLineAndStatusOne) {
    SettingsHome home(ShowSettings);
    const RunResult result = RunProgram(Saver(), {"--window-id", "0x3fffff1"}, 20s, home.Environment());
    EXPECT_EQ(result.ExitStatus, std::optional<int>(1));
    EXPECT_NE(result.Errors.find("0x3fffff1"), std::string::npos) << result.Errors;
    EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 1) << result.Errors;
}

TEST_F(SaverHost, ABrokenPictureShowsOnlyStarsAndGoesOn) {
    HostWindow host;
    SettingsHome home(ShowSettings);
    home.Write("broken.bmp", "BM this is not a picture");
    std::string text = ShowSettingsIn("65280", "ImageName=broken.bmp\nImagePath=" + home.Path() + "/\n");
    text.replace(text.find("IsImage=0"), 9, "IsImage=1");
    home.Write("nimbolo/nimbolo.ini", text);
    ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
    EXPECT_TRUE(ShowsStars(host.Id())) << saver.StandardError();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverHost, UnreadableSettingsShowTheDefaultsAndSaySo) {
    // A folder or a pipe where the file should be (a pipe without a writer
    // once held the saver before its first frame for good), and (for a user
    // whom permissions bind) a file nobody may read.
    struct Block {
        const char* name;
        std::function<void(const std::string&)> make;
        bool permissionsBind;
    };
    const std::vector<Block> blocks{
        {"Folder",
         [](const std::string& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         false},
        {"Pipe",
         [](const std::string& file) {
             fs::remove(file);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         },
         false},
        {"NoPermission", [](const std::string& file) { chmod(file.c_str(), 0); }, true}};
    for (const Block& block : blocks) {
        if (block.permissionsBind && geteuid() == 0) {
            continue;
        }
        SCOPED_TRACE(block.name);
        HostWindow host;
        SettingsHome home(ShowSettings);
        block.make(home.Path() + "/nimbolo/nimbolo.ini");
        ChildProcess saver(Saver(), {"--window-id", host.Hex()}, home.Environment());
        EXPECT_TRUE(ShowsStars(host.Id())) << saver.StandardError();
        EXPECT_TRUE(saver.Running());
        std::string errors;
        WaitFor(
            [&] {
                errors = saver.StandardError();
                return !errors.empty();
            },
            HangLimit);
        EXPECT_NE(errors.find("nimbolo.ini"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST_F(SaverHost, ReadsTheSettingsOfTheRealProgramWhenStartedThroughALink) {
    // A portable install (red message) and, where the host's link lies, a
    // different file (green) that must not be read.
    TempFolder install;
    TempFolder links;
    SettingsHome home(ShowSettings);
    fs::copy_file(Saver(), install.Path() + "/nimbolo-saver");
    install.Write("nimbolo.ini", ShowSettingsIn("255"));
    links.Write("nimbolo.ini", ShowSettings);
    fs::create_symlink(install.Path() + "/nimbolo-saver", links.Path() + "/nimbolo");
    HostWindow host;
    ChildProcess saver(links.Path() + "/nimbolo", {"--window-id", host.Hex()}, home.Environment());
    EXPECT_TRUE(Shows(host.Id(), RedPixel)) << saver.StandardError();
    EXPECT_EQ(CountPixels(host.Id(), [](unsigned long p) { return p == MessagePixel; }), 0);
}

TEST_F(SaverHost, RunsWithoutHomeOrXdgVariablesAsSomeHostsStartIt) {
    HostWindow host;
    ChildProcess saver("/usr/bin/env", {"-u", "HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_RUNTIME_DIR",
                                        Saver(), "--window-id", host.Hex()});
    const auto lit = [](unsigned long p) { return p != 0 && p != 0xFFFFFF; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(host.Id(), lit) > 0; }, HangLimit)) << saver.StandardError();
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverHost, NoModeOfEitherProgramWarnsAboutAMissingRuntimeFolder) {
    // Hosts and sudo start programs without XDG_RUNTIME_DIR.
    const std::string nimbolo = std::getenv("NIMBOLO_BINARY");
    HostWindow host;
    struct Mode {
        std::string program;
        std::vector<std::string> arguments;
    };
    for (const Mode& mode :
         {Mode{nimbolo, {"/S"}}, Mode{nimbolo, {}}, Mode{Saver(), {"--window-id", host.Hex()}}}) {
        SettingsHome home(ShowSettings);
        const std::set<Window> before = TopLevelWindows();
        std::vector<std::string> arguments{"-u", "XDG_RUNTIME_DIR", mode.program};
        arguments.insert(arguments.end(), mode.arguments.begin(), mode.arguments.end());
        ChildProcess process("/usr/bin/env", arguments, home.Environment());
        // Qt has started once the program's window is there, or its show.
        const bool started = mode.program == Saver()
                                 ? Shows(host.Id(), MessagePixel)
                                 : WaitFor([&] { return TopLevelWindows() != before; }, 15s);
        EXPECT_TRUE(started) << mode.program << " " << mode.arguments.size();
        const std::string errors = process.StandardError();
        EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
        process.Terminate();
    }
}

// A top-level window's child windows.
std::vector<Window> ChildrenOf(Display* x, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(x, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// Started by hand, with no host, it opens a window of its own as an
// xscreensaver hack does: titled, resizable, drawn into at every size, and
// its closing ends the process with status 0.
TEST_F(SaverHost, WithoutAHostItDrawsInAWindowOfItsOwnUntilThatIsClosed) {
    enum class Close { ByTheWindowManager, ByEscape };
    for (const Close close : {Close::ByTheWindowManager, Close::ByEscape}) {
        SCOPED_TRACE(close == Close::ByEscape ? "Esc" : "window manager");
        SettingsHome home(ShowSettings);
        const std::set<Window> before = TopLevelWindows();
        ChildProcess saver("/usr/bin/env", {"-u", "XSCREENSAVER_WINDOW", Saver()}, home.Environment());
        Window own = 0;
        ASSERT_TRUE(WaitFor([&] {
            for (const Window window : TopLevelWindows()) {
                char* name = nullptr;
                if (!before.count(window) && XFetchName(X(), window, &name) != 0 && name != nullptr) {
                    own = std::string(name) == "Nimbolo" ? window : own;
                    XFree(name);
                }
            }
            return own != 0;
        })) << saver.StandardError();
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_NE(XGetWMNormalHints(X(), own, &hints, &supplied), 0);
        EXPECT_FALSE((hints.flags & PMaxSize) != 0 && hints.max_width == hints.min_width)
            << "a fixed size is not resizable";
        EXPECT_TRUE(Shows(own, MessagePixel)) << saver.StandardError();

        // A window manager's resize: the drawing follows the new size.
        XResizeWindow(X(), own, 500, 400);
        XSync(X(), False);
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<Window> children = ChildrenOf(X(), own);
            XWindowAttributes child{};
            return children.size() == 1 && XGetWindowAttributes(X(), children[0], &child) != 0 &&
                   child.width == 500 && child.height == 400;
        }));
        EXPECT_TRUE(Shows(own, MessagePixel));

        if (close == Close::ByTheWindowManager) {
            SendCloseMessage(X(), own);
        } else {
            XSetInputFocus(X(), own, RevertToParent, CurrentTime);
            XSync(X(), False);
            ASSERT_EQ(RunProgram("/usr/bin/xdotool", {"key", "Escape"}, HangLimit).ExitStatus,
                      std::optional<int>(0));
        }
        EXPECT_EQ(saver.WaitForExit(HangLimit), std::optional<int>(0)) << saver.StandardError();
        EXPECT_EQ(TopLevelWindows(), before);
    }
}

// nimbolo or nimbolo-saver, as a program of this build.
std::string Program(const char* name) {
    return std::string(name) == "nimbolo" ? std::string(std::getenv("NIMBOLO_BINARY")) : Saver();
}

struct ProgramRow {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    int status;
    const char* outputMentions;
    const char* errorsMention;
};

void PrintTo(const ProgramRow& row, std::ostream* out) {
    *out << row.name;
}

class ProgramAnswers : public testing::TestWithParam<ProgramRow> {};

// Like any Unix command: help and version on standard output with status 0;
// a mistake is one line on standard error and a pointer to --help, status 1.
TEST_P(ProgramAnswers, PrintAndEndAsUnixCommandsDo) {
    const ProgramRow& row = GetParam();
    const RunResult result = RunProgram(Program(row.program), row.arguments, HangLimit);
    EXPECT_EQ(result.ExitStatus, std::optional<int>(row.status));
    EXPECT_NE(result.Output.find(row.outputMentions), std::string::npos) << result.Output;
    EXPECT_NE(result.Errors.find(row.errorsMention), std::string::npos) << result.Errors;
    if (row.status == 0) {
        EXPECT_EQ(result.Errors, "");
    } else {
        EXPECT_EQ(result.Output, "");
        const std::string tryHelp = "Try '" + std::string(row.program) + " --help' for more information.\n";
        EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 2) << result.Errors;
        EXPECT_TRUE(result.Errors.ends_with(tryHelp)) << result.Errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramAnswers,
    testing::Values(
        ProgramRow{"SaverHelp", "nimbolo-saver", {"--help"}, 0, "--window-id", ""},
        ProgramRow{"SaverVersion", "nimbolo-saver", {"--version"}, 0, "nimbolo-saver 2.", ""},
        ProgramRow{"ProgramHelp", "nimbolo", {"--help"}, 0, "/S", ""},
        ProgramRow{"ProgramShortHelp", "nimbolo", {"-h"}, 0, "--version", ""},
        ProgramRow{"ProgramVersion", "nimbolo", {"--version"}, 0, "nimbolo 2.", ""},
        ProgramRow{"UnknownOption", "nimbolo-saver", {"--bogus"}, 1, "", "unknown option '--bogus'"},
        ProgramRow{"BadWindowId", "nimbolo-saver", {"--window-id", "zz"}, 1, "", "'zz' is not a window id"},
        ProgramRow{"HelpChecksShowOptions",
                   "nimbolo-saver",
                   {"--speed", "100", "--stars=200", "--help"},
                   0,
                   "--speed",
                   ""},
        ProgramRow{"HelpRefusesABadValue", "nimbolo-saver", {"--help", "--copies", "76"}, 1, "", "'76'"},
        ProgramRow{"SpeedOutOfRange",
                   "nimbolo-saver",
                   {"--root", "--speed", "0"},
                   1,
                   "",
                   "--speed takes a whole number"},
        ProgramRow{"UnknownColour", "nimbolo-saver", {"--root", "--colour", "plaid"}, 1, "", "'plaid'"}),
    [](const testing::TestParamInfo<ProgramRow>& row) { return std::string(row.param.name); });

TEST(SaverWithoutDisplay, SaysSoOnOneLineAndEndsWithStatusOne) {
    const RunResult result = RunProgram("/usr/bin/env", {"-u", "DISPLAY", Saver(), "--root"}, HangLimit);
    EXPECT_EQ(result.ExitStatus, std::optional<int>(1));
    EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 1) << result.Errors;
}

// A file that is no picture is refused before anything else, display or not;
// one that is a picture goes on (here to the missing display).
TEST(SaverPictureOption, AFileThatIsNoPictureIsRefusedWithoutAShow) {
    struct Row {
        const char* name;
        std::string picture;
        const char* errorsMention;
    };
    TempFolder folder;
    folder.Write("text.png", "Not a picture, whatever its name says.\n");
    folder.Write("empty.bmp", "");
    const std::string picture = std::string(std::getenv("NIMBOLO_SOURCE_DIR")) + "/resources/about.bmp";
    for (const Row& row :
         {Row{"PasswordFile", "/etc/passwd", "is not a picture"},
          Row{"TextNamedLikeAPicture", folder.Path() + "/text.png", "is not a picture"},
          Row{"EmptyFile", folder.Path() + "/empty.bmp", "is not a picture"},
          Row{"Unreadable", "/etc/shadow", "cannot be read"}, Row{"APicture", picture, "X display"}}) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "Unreadable" && ::access("/etc/shadow", R_OK) == 0) {
            continue; // root reads everything
        }
        const RunResult result = RunProgram(
            "/usr/bin/env", {"-u", "DISPLAY", Saver(), "--root", "--picture", row.picture}, HangLimit);
        EXPECT_EQ(result.ExitStatus, std::optional<int>(1));
        EXPECT_NE(result.Errors.find(row.errorsMention), std::string::npos) << result.Errors;
        EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 1) << result.Errors;
    }
}

} // namespace
} // namespace nimbolo::test
