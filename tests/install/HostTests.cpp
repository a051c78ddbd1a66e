// The installed nimbolo-saver under the real screen-saver hosts on a private
// X display: xscreensaver (a `programs:` line naming the installed link) and
// xsecurelock (XSECURELOCK_SAVER naming the other link). The show must draw
// inside the host's window, own no top-level window, send no grab or focus
// request, and end with the host.
//
// The hosts grab the keyboard and pointer themselves while they blank, so no
// other client can grab them then; whether the saver grabs is read from the
// X server instead: the X-Resource extension names the saver's connections,
// and the RECORD extension lists every grab and focus request on the display.
#include "install/InstalledTree.h"
#include "support/ChildProcess.h"
#include "support/ShowSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/record.h>

// Includes Xlib, so it too comes after GoogleTest.
#include "support/ScreenPixels.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nimbolo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Xvfb hands each client ids that share the bits above this mask.
constexpr XID ClientIdMask = 0x1FFFFF;

// A folder that the hosts (run as an unprivileged user when the tests run as
// root) can read and write: their HOME and the saver's XDG_CONFIG_HOME.
class HostHome {
public:
    HostHome() {
        char pattern[] = "/tmp/nimbolo-host-XXXXXX";
        path_ = ::mkdtemp(pattern);
        fs::create_directories(path_ / "nimbolo");
        std::ofstream(path_ / "nimbolo" / "nimbolo.ini") << ShowSettings;
        for (const auto& entry : fs::recursive_directory_iterator(path_)) {
            fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        }
        fs::permissions(path_, fs::perms::all, fs::perm_options::add);
    }
    ~HostHome() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    std::vector<std::string> Environment() const {
        return {"HOME=" + path_.string(), "XDG_CONFIG_HOME=" + path_.string()};
    }

private:
    fs::path path_;
};

// xscreensaver refuses to run savers as root; a root test runs the hosts as
// the unprivileged user "nobody".
std::vector<std::string> AsHostUser(std::vector<std::string> command) {
    if (::geteuid() != 0) {
        return command;
    }
    std::vector<std::string> wrapped = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    wrapped.insert(wrapped.begin(), Which("setpriv"));
    return wrapped;
}

std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& command,
                                    const std::vector<std::string>& env) {
    return std::make_unique<ChildProcess>(command.front(),
                                          std::vector<std::string>(command.begin() + 1, command.end()), env);
}

// The processes whose program file is `program` (links resolved).
std::vector<pid_t> ProcessesRunning(const fs::path& program) {
    std::vector<pid_t> pids;
    std::error_code error;
    const fs::path wanted = fs::canonical(program, error);
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code ignored;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ignored);
        if (!ignored && exe == wanted) {
            pids.push_back(std::stoi(name));
        }
    }
    return pids;
}

// A variable of a running process's environment.
std::string EnvironmentOf(pid_t pid, const std::string& name) {
    const std::string all = ReadAll("/proc/" + std::to_string(pid) + "/environ");
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        const std::string entry = all.substr(start, end - start);
        if (entry.rfind(name + "=", 0) == 0) {
            return entry.substr(name.size() + 1);
        }
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return "";
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Every grab and focus request that any client sends while it lives, with
// the id base of the client that sent it.
class RequestRecorder {
public:
    RequestRecorder() : control_(XOpenDisplay(nullptr)), data_(XOpenDisplay(nullptr)) {
        int major = 0;
        int minor = 0;
        if (!control_ || !data_ || !XRecordQueryVersion(control_.get(), &major, &minor)) {
            return;
        }
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = X_GrabPointer;
        range->core_requests.last = X_SetInputFocus;
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control_.get(), 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(control_.get(), False);
        if (context_ == 0 || !XRecordEnableContextAsync(data_.get(), context_, &RequestRecorder::Intercept,
                                                        reinterpret_cast<XPointer>(this))) {
            return;
        }
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                XRecordProcessReplies(data_.get());
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~RequestRecorder() {
        if (thread_.joinable()) {
            running_ = false;
            thread_.join();
        }
        if (context_ != 0) {
            XRecordDisableContext(control_.get(), context_);
            XRecordFreeContext(control_.get(), context_);
            XSync(control_.get(), False);
        }
    }
    RequestRecorder(const RequestRecorder&) = delete;
    RequestRecorder& operator=(const RequestRecorder&) = delete;

    bool Recording() const { return running_; }

    // The grab and focus requests that clients with these id bases sent.
    std::vector<std::string> RequestsFrom(const std::set<XID>& bases) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& [base, opcode] : requests_) {
            if (bases.count(base & ~ClientIdMask) != 0) {
                found.push_back(OpcodeName(opcode));
            }
        }
        return found;
    }

private:
    static std::string OpcodeName(int opcode) {
        switch (opcode) {
        case X_GrabPointer:
            return "GrabPointer";
        case X_GrabButton:
            return "GrabButton";
        case X_GrabKeyboard:
            return "GrabKeyboard";
        case X_GrabKey:
            return "GrabKey";
        case X_SetInputFocus:
            return "SetInputFocus";
        default:
            return "request " + std::to_string(opcode);
        }
    }

    static void Intercept(XPointer self, XRecordInterceptData* data) {
        auto* recorder = reinterpret_cast<RequestRecorder*>(self);
        if (data->category == XRecordFromClient && data->data_len > 0) {
            const int opcode = data->data[0];
            if (opcode == X_GrabPointer || opcode == X_GrabButton || opcode == X_GrabKeyboard ||
                opcode == X_GrabKey || opcode == X_SetInputFocus) {
                std::lock_guard lock(recorder->mutex_);
                recorder->requests_.emplace_back(data->id_base, opcode);
            }
        }
        XRecordFreeData(data);
    }

    DisplayPtr control_;
    DisplayPtr data_;
    XRecordContext context_ = 0;
    std::atomic<bool> running_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<XID, int>> requests_;
};

class SaverUnderHost : public testing::Test {
protected:
    static void SetUpTestSuite() { tree_ = std::make_unique<InstalledTree>("/usr"); }
    static void TearDownTestSuite() { tree_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(tree_->Installed()) << tree_->Log();
        display_.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(display_) << "these tests need an X display";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_TRUE(fs::exists(Saver())) << "nimbolo-saver is not installed";
    }

    Display* X() const { return display_.get(); }
    static fs::path Saver() { return tree_->Staged("bin/nimbolo-saver"); }

    // The one saver process that a host started, once it runs.
    pid_t WaitForSaver(ChildProcess& host) const {
        std::vector<pid_t> pids;
        WaitFor([&] { return !(pids = ProcessesRunning(Saver())).empty(); }, 20s);
        EXPECT_EQ(pids.size(), 1u) << "host output: " << host.StandardError();
        return pids.empty() ? 0 : pids.front();
    }

    // The window a host gave its saver (hex or decimal, as the hosts write it).
    Window HostWindowOf(pid_t saver) const {
        const std::string text = EnvironmentOf(saver, "XSCREENSAVER_WINDOW");
        EXPECT_FALSE(text.empty()) << "the host set no XSCREENSAVER_WINDOW";
        return text.empty() ? 0 : static_cast<Window>(std::stoul(text, nullptr, 0));
    }

    int MessagePixels(Window window) const {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(X(), window, &attributes) == 0 || attributes.map_state != IsViewable) {
            return 0;
        }
        return CountScreenPixels(X(), window, WindowArea(X(), window),
                                 [](unsigned long pixel) { return pixel == MessagePixel; });
    }

    // The id bases of the X connections that a process holds.
    std::set<XID> ClientBasesOf(pid_t pid) const {
        std::set<XID> bases;
        XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        if (XResQueryClientIds(X(), 1, &all, &count, &values) != Success) {
            return bases;
        }
        for (long i = 0; i < count; ++i) {
            // Each value names the connection it describes, then its payload.
            const auto& [connection, length, payload] = values[i];
            if (XResGetClientPid(&values[i]) == pid) {
                bases.insert(connection.client & ~ClientIdMask);
            }
        }
        XResClientIdsDestroy(count, values);
        return bases;
    }

    // Top-level windows that belong to one of these connections.
    std::vector<Window> TopLevelsOf(const std::set<XID>& bases) const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        if (XQueryTree(X(), DefaultRootWindow(X()), &root, &parent, &children, &count) != 0 && children) {
            for (unsigned i = 0; i < count; ++i) {
                if (bases.count(children[i] & ~ClientIdMask) != 0) {
                    found.push_back(children[i]);
                }
            }
            XFree(children);
        }
        return found;
    }

    // The checks every host shares while the show runs under it: it draws
    // in the host's window, owns no top-level window and never grabs.
    void ExpectHostedShow(ChildProcess& host, RequestRecorder& recorder, pid_t saver) const {
        const Window window = HostWindowOf(saver);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(WaitFor([&] { return MessagePixels(window) > 0; }, 20s))
            << "no message pixels in the host's window; host output: " << host.StandardError();
        const std::set<XID> bases = ClientBasesOf(saver);
        ASSERT_FALSE(bases.empty()) << "the saver holds no X connection";
        EXPECT_TRUE(TopLevelsOf(bases).empty());
        // Long enough for a retrying grab (every 50 ms) to show many times.
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(recorder.RequestsFrom(bases), std::vector<std::string>{});
    }

    static inline std::unique_ptr<InstalledTree> tree_;
    DisplayPtr display_;
};

TEST_F(SaverUnderHost, XscreensaverRunsTheInstalledLinkInsideItsWindowAndEndsIt) {
    const std::string daemon = Which("xscreensaver");
    const std::string command = Which("xscreensaver-command");
    ASSERT_FALSE(daemon.empty() || command.empty()) << "xscreensaver is missing (scripts/install-deps.sh)";
    const HostHome home;
    std::ofstream(home.Path() / ".xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
        << "timeout: 0:30:00\nprograms: \\\n  \"Nimbolo\" "
        << tree_->Staged("libexec/xscreensaver/nimbolo").string() << " --root \\n\\\n";
    fs::permissions(home.Path() / ".xscreensaver", fs::perms::all, fs::perm_options::add);

    RequestRecorder recorder;
    ASSERT_TRUE(recorder.Recording()) << "the X server lacks the RECORD extension";
    auto host = Start(AsHostUser({daemon, "-no-splash"}), home.Environment());
    ASSERT_TRUE(WaitFor([&] { return RunProgram(command, {"-version"}, 10s).ExitStatus == 0; }, 20s))
        << host->StandardError();
    ASSERT_EQ(RunProgram(command, {"-activate"}, 10s).ExitStatus, 0);

    const pid_t saver = WaitForSaver(*host);
    ASSERT_NE(saver, 0);
    ExpectHostedShow(*host, recorder, saver);

    ASSERT_EQ(RunProgram(command, {"-deactivate"}, 10s).ExitStatus, 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessesRunning(Saver()).empty(); }, 10s))
        << "the saver outlived the host's deactivation";
    RunProgram(command, {"-exit"}, 10s);
    host->WaitForExit(10s);
}

TEST_F(SaverUnderHost, XsecurelockRunsTheInstalledSaverInsideTheLockAndEndsIt) {
    const std::string locker = Which("xsecurelock");
    ASSERT_FALSE(locker.empty()) << "xsecurelock is missing (scripts/install-deps.sh)";
    const HostHome home;
    std::vector<std::string> env = home.Environment();
    env.push_back("XSECURELOCK_SAVER=" + tree_->Staged("libexec/xsecurelock/saver_nimbolo").string());

    RequestRecorder recorder;
    ASSERT_TRUE(recorder.Recording()) << "the X server lacks the RECORD extension";
    auto host = Start({locker}, env);
    const pid_t saver = WaitForSaver(*host);
    ASSERT_NE(saver, 0);
    ExpectHostedShow(*host, recorder, saver);

    // xsecurelock ends its saver's process group when it is told to stop.
    ::kill(host->Pid(), SIGTERM);
    EXPECT_TRUE(host->WaitForExit(10s).has_value() || host->Signal().has_value());
    EXPECT_TRUE(WaitFor([&] { return ProcessesRunning(Saver()).empty(); }, 10s))
        << "the saver outlived the lock: " << host->StandardError();
}

} // namespace
} // namespace nimbolo::test
