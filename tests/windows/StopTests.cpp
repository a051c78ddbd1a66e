// The real program ends when it is told to, at any moment, and when its
// window or its display goes: SIGTERM, SIGINT and SIGHUP end the show, the
// preview and the setup dialog (also while the show still prepares a big
// picture, and the dialog with its preview show running or a message box up)
// with one signal and nothing written; another client destroying or unmapping
// the show's window ends the show; a display that dies ends the show and the
// preview.
#include "windows/SaverProcessFixture.h"

#include <csignal>
#include <cstdint>
#include <sstream>

namespace nimbolo::test {
namespace {

const int StopSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

std::string SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return std::to_string(signal);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A picture in the message's green that takes the show seconds to prepare:
// 4096 x 4096 pixels of 24 bits, bottom-up rows.
void WriteBigPicture(const std::string& path) {
    constexpr std::uint32_t Side = 4096;
    constexpr std::uint32_t Row = Side * 3;
    constexpr std::uint32_t PixelBytes = Row * Side;
    std::string header(54, '\0');
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            header[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, 54 + PixelBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, Side, 4);
    put(22, Side, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, PixelBytes, 4);
    std::string row;
    for (std::uint32_t x = 0; x < Side; ++x) {
        row += std::string{'\x00', '\xFF', '\x00'}; // blue, green, red
    }
    std::ofstream out(path, std::ios::binary);
    out << header;
    for (std::uint32_t y = 0; y < Side; ++y) {
        out << row;
    }
}

// The show of that picture, with stars.
std::string BigPictureSettings(const std::string& folder) {
    return "[nimbolo]\nNumPics=15\nIsImage=1\nImageName=big.bmp\nImagePath=" + folder +
           "/\nStarEnabl=-1\nNumStars=200\n";
}

class StopProcess : public PreviewProcess {
protected:
    // The show's window exists from the start of its loading on.
    std::unique_ptr<ChildProcess> StartLoadingShow(const SettingsHome& home) {
        auto show =
            std::make_unique<ChildProcess>(Binary(), std::vector<std::string>{"/S"}, home.Environment());
        EXPECT_TRUE(WaitFor([&] { return TopLevel("Nimbolo").has_value() || !show->Running(); }))
            << "the show's window never appeared";
        return show;
    }

    // The process ended within the bound with status 0, leaving no show
    // window and the keyboard and pointer free.
    void ExpectStoppedCleanly(ChildProcess& process, const std::string& what) {
        const auto status = process.WaitForExit(HangLimit);
        ASSERT_TRUE(status.has_value()) << what << ": still running or killed by signal "
                                        << process.Signal().value_or(0) << "; " << process.StandardError();
        EXPECT_EQ(*status, 0) << what << "; " << process.StandardError();
        EXPECT_FALSE(TopLevel("Nimbolo")) << what;
        EXPECT_TRUE(InputFree()) << what;
    }
};

// ---- Stop signals ----------------------------------------------------------

TEST_F(StopProcess, EachStopSignalEndsARunningShowAndPreview) {
    for (const int signal : StopSignalNumbers) {
        SettingsHome home(ShowSettings);
        auto show = StartShow(home);
        ASSERT_TRUE(WaitFor([&] { return !InputFree(); }));
        kill(show->Pid(), signal);
        ExpectStoppedCleanly(*show, "show, " + SignalName(signal));

        StartHost();
        auto preview = StartPreview(home, std::to_string(hostWindow_));
        ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); })) << preview->StandardError();
        kill(preview->Pid(), signal);
        ExpectStoppedCleanly(*preview, "preview, " + SignalName(signal));
        EXPECT_FALSE(TopLevel("Nimbolo Preview"));
        EXPECT_TRUE(host_->Running()) << "the host lives on";
    }
}

TEST_F(StopProcess, OneSignalEndsAShowThatIsStillPreparing) {
    SettingsHome home("");
    std::ofstream(home.SettingsFile()) << BigPictureSettings(home.Path());
    WriteBigPicture(home.Path() + "/big.bmp");
    for (const int signal : StopSignalNumbers) {
        auto show = StartLoadingShow(home);
        // The window is up and no frame has been drawn: neither the green
        // picture nor a white star is on the screen.
        const auto [picture, stars] = CountPixels(Root(), MessagePixel, StarPixel);
        ASSERT_EQ(picture + stars, 0) << "the show had finished preparing; " << SignalName(signal);
        kill(show->Pid(), signal);
        ExpectStoppedCleanly(*show, "preparing, " + SignalName(signal));
    }
}

TEST_F(StopProcess, AStopSignalAtAnyMomentOfStartUpEndsTheProcess) {
    SettingsHome home(ShowSettings);
    for (const auto delay : {0ms, 10ms, 40ms, 100ms, 250ms, 600ms}) {
        ChildProcess show(Binary(), {"/S"}, home.Environment());
        std::this_thread::sleep_for(delay);
        kill(show.Pid(), SIGTERM);
        const auto status = show.WaitForExit(HangLimit);
        // Before the program has set up its handlers the signal's ordinary
        // course ends it; from then on it ends with status 0.
        const bool ended = status == 0 || (!status && show.Signal() == SIGTERM);
        EXPECT_TRUE(ended) << "after " << delay.count() << " ms: status " << status.value_or(-1)
                           << ", signal " << show.Signal().value_or(0) << "; " << show.StandardError();
        EXPECT_TRUE(WaitFor([&] { return !TopLevel("Nimbolo"); })) << delay.count() << " ms";
        EXPECT_TRUE(InputFree()) << delay.count() << " ms";
    }
}

// ---- The setup dialog ------------------------------------------------------

// The setup dialog's process on a settings folder of its own.
class SetupStopProcess : public StopProcess {
protected:
    // Where the controls lie on the dialog (pixels from its inside's corner).
    static constexpr std::pair<int, int> PreviewButton{180 + 27, 156 + 11};
    static constexpr std::pair<int, int> NumPicsBox{204 + 57 + 10, 70 + 41 + 9};

    enum class Moment { InTheDialog, DuringThePreviewShow, WithAMessageBoxUp };

    std::unique_ptr<ChildProcess> StartSetup(const SettingsHome& home) {
        std::vector<std::string> environment = home.Environment();
        environment.push_back("HOME=" + home.Path());
        auto setup = std::make_unique<ChildProcess>(Binary(), std::vector<std::string>{}, environment);
        const bool up = WaitFor([&] {
            const auto dialog = TopLevel("Nimbolo Setup");
            return dialog && Viewable(*dialog);
        });
        EXPECT_TRUE(up) << "the setup dialog did not appear; " << setup->StandardError();
        return setup;
    }

    void ClickOnDialog(std::pair<int, int> point) {
        const auto dialog = TopLevel("Nimbolo Setup");
        ASSERT_TRUE(dialog);
        const std::string id = std::to_string(*dialog);
        ASSERT_TRUE(RunXdotool({"windowfocus", "--sync", id}));
        ASSERT_TRUE(RunXdotool({"mousemove", "--window", id, std::to_string(point.first),
                                std::to_string(point.second), "click", "1"}));
    }

    // Brings the dialog to `moment`.
    void Reach(Moment moment) {
        if (moment == Moment::DuringThePreviewShow) {
            ClickOnDialog(PreviewButton);
            ASSERT_TRUE(WaitFor([&] {
                const auto window = TopLevel("Nimbolo");
                return window && Viewable(*window) && !InputFree();
            })) << "the preview show did not start";
        } else if (moment == Moment::WithAMessageBoxUp) {
            // A number the box refuses: the dialog says so in a message box.
            ClickOnDialog(NumPicsBox);
            ASSERT_TRUE(RunXdotool({"key", "--delay", "60", "ctrl+a", "a", "b", "c", "Tab"}));
            ASSERT_TRUE(WaitFor([&] {
                const auto box = TopLevel("SCRNSAVE:Nimbolo");
                return box && Viewable(*box);
            })) << "no message box came up";
        }
    }
};

TEST_F(SetupStopProcess, OneSignalEndsTheDialogAlsoWhileItsPreviewShowRunsOrAMessageBoxIsUp) {
    const std::pair<Moment, const char*> moments[] = {
        {Moment::InTheDialog, "in the dialog"},
        {Moment::DuringThePreviewShow, "during the preview show"},
        {Moment::WithAMessageBoxUp, "with a message box up"}};
    for (const int signal : {SIGTERM, SIGHUP}) {
        for (const auto& [moment, name] : moments) {
            const std::string what = SignalName(signal) + " " + name;
            SettingsHome home(ShowSettings);
            const std::string before = ReadFile(home.SettingsFile());
            auto setup = StartSetup(home);
            Reach(moment);
            ASSERT_FALSE(HasFailure()) << what;
            kill(setup->Pid(), signal);
            ExpectStoppedCleanly(*setup, what);
            EXPECT_FALSE(TopLevel("Nimbolo Setup")) << what;
            EXPECT_EQ(ReadFile(home.SettingsFile()), before) << what << ": nothing is written";
        }
    }
}

// ---- The show's window taken away ------------------------------------------

TEST_F(StopProcess, AnotherClientDestroyingOrUnmappingTheWindowEndsTheShow) {
    const struct {
        const char* name;
        std::function<void(Display*, Window)> takeAway;
    } cases[] = {
        {"destroyed", [](Display* x, Window window) { XDestroyWindow(x, window); }},
        {"unmapped", [](Display* x, Window window) { XUnmapWindow(x, window); }},
    };
    for (const auto& row : cases) {
        SettingsHome home(ShowSettings);
        auto show = StartShow(home);
        ASSERT_TRUE(WaitFor([&] { return !InputFree(); })) << row.name;
        const auto window = TopLevel("Nimbolo");
        ASSERT_TRUE(window) << row.name;
        row.takeAway(X(), *window);
        XSync(X(), False);
        ExpectStoppedCleanly(*show, row.name);
    }
}

// ---- The display dies ------------------------------------------------------

// An X server of the test's own, to be killed under the program.
class PrivateServer {
public:
    PrivateServer() {
        server_ = std::make_unique<ChildProcess>(
            Tool("Xvfb"), std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24",
                                                   "-nolisten", "tcp", "-noreset"});
        const auto number = server_->ReadLine(HangLimit);
        if (number) {
            name_ = ":" + *number;
        }
    }
    const std::string& Name() const { return name_; }
    std::vector<std::string> Environment(const SettingsHome& home) const {
        auto environment = home.Environment();
        environment.push_back("DISPLAY=" + name_);
        return environment;
    }
    // Whether the show's window is up, or the preview's drawing box is in
    // `host` (a connection of its own, closed again before the server dies).
    bool Runs(std::optional<Window> host) const {
        std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name_.c_str()));
        if (!display) {
            return false;
        }
        Display* x = display.get();
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(x, host.value_or(DefaultRootWindow(x)), &root, &parent, &children, &count) == 0) {
            return false;
        }
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            const bool titled = XFetchName(x, children[i], &name) != 0 && name != nullptr;
            found = host.has_value() || (titled && std::string(name) == "Nimbolo");
            if (titled) {
                XFree(name);
            }
            XWindowAttributes attributes{};
            found = found && XGetWindowAttributes(x, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable;
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }
    void Kill() {
        kill(server_->Pid(), SIGKILL);
        server_->WaitForExit(HangLimit);
    }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

TEST(DisplayLost, AShowOrPreviewWhoseServerDiesEnds) {
    for (const bool preview : {false, true}) {
        const std::string what = preview ? "preview" : "show";
        PrivateServer server;
        ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
        SettingsHome home(ShowSettings);
        std::unique_ptr<ChildProcess> host;
        std::optional<Window> hostWindow;
        std::vector<std::string> arguments{"/S"};
        if (preview) {
            host = std::make_unique<ChildProcess>(WindowHost(), std::vector<std::string>{},
                                                  std::vector<std::string>{"DISPLAY=" + server.Name()});
            const auto id = host->ReadLine(HangLimit);
            ASSERT_TRUE(id) << host->StandardError();
            hostWindow = std::stoul(*id);
            arguments = {"/P", *id};
        }
        ChildProcess program(Binary(), arguments, server.Environment(home));
        ASSERT_TRUE(WaitFor([&] { return server.Runs(hostWindow); }))
            << what << ": " << program.StandardError();
        std::this_thread::sleep_for(500ms);
        server.Kill();
        const auto status = program.WaitForExit(HangLimit);
        ASSERT_TRUE(status.has_value()) << what << " still runs without its display, or was killed by signal "
                                        << program.Signal().value_or(0);
        EXPECT_EQ(*status, 1) << what << "; " << program.StandardError();
    }
}

} // namespace
} // namespace nimbolo::test
