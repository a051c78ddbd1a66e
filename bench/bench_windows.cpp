// The saver windows on an X display (run it under scripts/with-display.sh, a
// 1920 x 1080 Xvfb): the frame copy to the window against a bare MIT-SHM put
// and a plain XPutImage of the same frame, measured side by side; the live
// full-screen show with the default settings and with 75 pictures and 200
// stars (frames per second, copy time, the time between frames against the
// display's refresh interval, which frames keep with even motion); and the
// time from process start to the first frame.
#include "common/Random.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "platform/linux/LinuxPasswordProvider.h"
#include "platform/linux/LinuxScreenSaverSystem.h"
#include "platform/linux/ProgramLocation.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/raster/Gdi.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11FrameOutput.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"
#include "startup/Main.h"
#include "windows/X11SaverWindows.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Xlib's macros come after the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace nimbolo;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A full-screen override-redirect window to put frames into.
struct ScreenWindow {
    std::shared_ptr<X11Display> display = X11Display::Open();
    Window window = 0;
    int width = 0;
    int height = 0;

    ScreenWindow() {
        if (!display) {
            return;
        }
        Display* x = display->Handle();
        const int screen = DefaultScreen(x);
        width = DisplayWidth(x, screen);
        height = DisplayHeight(x, screen);
        XVisualInfo visual{};
        XMatchVisualInfo(x, screen, 24, TrueColor, &visual);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.colormap = XCreateColormap(x, RootWindow(x, screen), visual.visual, AllocNone);
        window = XCreateWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, visual.depth, InputOutput, visual.visual,
                               CWOverrideRedirect | CWColormap | CWBorderPixel, &attributes);
        XMapRaised(x, window);
        XSync(x, False);
    }
    ~ScreenWindow() {
        if (display) {
            XDestroyWindow(display->Handle(), window);
            XSync(display->Handle(), False);
        }
    }
};

// A bare MIT-SHM put: the server reads a shared segment straight into the
// window, and the round trip makes sure it has.
struct BareSharedImage {
    Display* x;
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    GC gc = nullptr;

    BareSharedImage(Display* display, Window window, int width, int height) : x(display) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        image = XShmCreateImage(x, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                nullptr, &info, static_cast<unsigned>(width), static_cast<unsigned>(height));
        info.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        XShmAttach(x, &info);
        XSync(x, False);
        shmctl(info.shmid, IPC_RMID, nullptr);
        gc = XCreateGC(x, window, 0, nullptr);
        std::memset(image->data, 0x40, static_cast<std::size_t>(image->bytes_per_line) * height);
    }
    ~BareSharedImage() {
        XShmDetach(x, &info);
        XFreeGC(x, gc);
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(info.shmaddr);
    }
    void Put(Window window) {
        XShmPutImage(x, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(image->width),
                     static_cast<unsigned>(image->height), False);
        XSync(x, False);
    }
};

// The copy of one full-screen frame as the show makes it (the back buffer a
// compatible bitmap of the window's surface, put by the frame output),
// alternating with a bare MIT-SHM put of the same size and with a plain
// XPutImage, so that all three meet the same server load.
void CopyToWindow(benchmark::State& state) {
    ScreenWindow screen;
    if (!screen.display) {
        state.SkipWithError("no X display");
        return;
    }
    Display* x = screen.display->Handle();
    if (XShmQueryExtension(x) != True) {
        state.SkipWithError("the display has no MIT-SHM");
        return;
    }
    // The direct path, which waits for the server: through Present a put
    // only sends the request, and the copy happens at the refresh.
    X11FrameOutput output(screen.display, screen.window, nullptr, FramePath::SharedMemory);
    Bitmap frame = output.CreateBackBuffer(screen.width, screen.height);
    std::memset(frame.Pixels().data, 0x20, static_cast<std::size_t>(frame.Pixels().pitch) * screen.height);
    X11FrameOutput plainOutput(screen.display, screen.window, nullptr, FramePath::Plain);
    Bitmap plainFrame = plainOutput.CreateBackBuffer(screen.width, screen.height);
    BareSharedImage bare(x, screen.window, screen.width, screen.height);

    double showCopy = 0;
    double barePut = 0;
    double plainPut = 0;
    const bool shared = output.Path() == FramePath::SharedMemory;
    for (auto _ : state) {
        auto start = Clock::now();
        output.PutFrame(frame, screen.width, screen.height);
        showCopy += Milliseconds(Clock::now() - start);
        start = Clock::now();
        bare.Put(screen.window);
        barePut += Milliseconds(Clock::now() - start);
        start = Clock::now();
        plainOutput.PutFrame(plainFrame, screen.width, screen.height);
        plainPut += Milliseconds(Clock::now() - start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["show_copy_ms"] = showCopy / n;
    state.counters["bare_shm_put_ms"] = barePut / n;
    state.counters["plain_put_ms"] = plainPut / n;
    state.counters["copy_vs_bare"] = showCopy / barePut;
    state.counters["plain_vs_bare"] = plainPut / barePut;
    state.counters["back_buffer_shared"] = shared ? 1 : 0;
}
BENCHMARK(CopyToWindow)->Unit(benchmark::kMillisecond)->Iterations(120);

// The program's services, with the time spent processing events gathered
// per idle phase.
class TimedServices final : public SystemServices {
public:
    explicit TimedServices(SystemServices& inner) : inner_(inner) {}
    double TimeOfDay() override { return inner_.TimeOfDay(); }
    std::uint64_t ClockTicks() override { return inner_.ClockTicks(); }
    void ShowExclamation(std::string_view message, std::string_view caption) override {
        inner_.ShowExclamation(message, caption);
    }
    void SetMousePointer(MousePointer pointer) override { inner_.SetMousePointer(pointer); }
    void ProcessPendingEvents() override {
        Timed([&] { inner_.ProcessPendingEvents(); });
    }
    double MonotonicSeconds() override { return inner_.MonotonicSeconds(); }
    void WaitForEvents(double deadline) override {
        Timed([&] { inner_.WaitForEvents(deadline); });
    }

    bool inIdle = false;
    Clock::time_point idleStart;
    Clock::time_point idleEnd;

private:
    template <typename Work> void Timed(Work&& work) {
        const auto start = Clock::now();
        work();
        if (!inIdle) {
            idleStart = start;
            inIdle = true;
        }
        idleEnd = Clock::now();
    }

    SystemServices& inner_;
};

struct ShowFigures {
    int frames = 0;
    double seconds = 0;
    double copyMs = 0;
    double idleMs = 0;
    double intendedIdleMs = 0;
};

// Runs the full-screen show for `seconds` with the given settings and gathers
// its figures; the first frames (the ramp) are left out.
ShowFigures RunShow(const Settings& base, double seconds) {
    constexpr int WarmUpFrames = 15;
    QtSystemServices qtServices;
    Settings settings = base;
    ShowState state;
    TimedServices services(qtServices);
    Random random;
    ShowContext show{settings, state, random, services};
    LinuxScreenSaverSystem system;
    PointerDisplayCount pointer;
    ShowWindowMemory memory;
    X11SaverWindows windows(system, pointer, memory);

    ShowFigures figures;
    int frame = 0;
    Clock::time_point copyStart;
    Clock::time_point measureStart;
    bool stopping = false;
    windows.SetFrameObserver([&](FrameCopy copy) {
        const auto now = Clock::now();
        if (copy == FrameCopy::Starting) {
            if (services.inIdle && frame > WarmUpFrames) {
                figures.idleMs += Milliseconds(services.idleEnd - services.idleStart);
            }
            services.inIdle = false;
            copyStart = now;
            return;
        }
        ++frame;
        if (frame == WarmUpFrames) {
            measureStart = now;
        }
        if (frame > WarmUpFrames) {
            figures.copyMs += Milliseconds(now - copyStart);
            ++figures.frames;
            figures.seconds = std::chrono::duration<double>(now - measureStart).count();
        }
        // The show is stopped as a screen-saver host stops it.
        if (!stopping && figures.seconds >= seconds) {
            stopping = true;
            std::raise(SIGTERM);
        }
    });
    StartShow(show, windows);
    // Xvfb does not say its rate: 60 Hz.
    figures.intendedIdleMs = 1000.0 / DefaultRefreshRate;
    return figures;
}

// The settings a live show runs with, by name: the defaults, or crowded
// (75 pictures, 200 stars).
Settings LiveShowSettings(const std::string& name) {
    Settings settings = DefaultSettings("/nonexistent/");
    if (name == "crowded") {
        settings.NumPics = 75;
        settings.NumStars = 200;
    }
    return settings;
}

// The child: one live show, stopped by SIGTERM as a host stops it, then its
// figures on one line. A stop signal ends a process's shows for good, so
// every show runs in a process of its own.
int LiveShowChild(int argc, char** argv) {
    if (argc < 3 || !X11Display::Open()) {
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const ShowFigures figures = RunShow(LiveShowSettings(argv[2]), 3.0);
    std::printf("%d %.9g %.9g %.9g %.9g\n", figures.frames, figures.seconds, figures.copyMs, figures.idleMs,
                figures.intendedIdleMs);
    std::fflush(stdout);
    return 0;
}

// Runs a live show in a child process; false when it gave no figures.
bool RunShowInChild(const std::string& self, const std::string& name, ShowFigures& figures) {
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        execl(self.c_str(), self.c_str(), "--live-show-child", name.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    std::string line;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &figures.frames, &figures.seconds, &figures.copyMs,
                       &figures.idleMs, &figures.intendedIdleMs) == 5;
}

std::string SelfPath();

void LiveShow(benchmark::State& state, const std::string& name) {
    if (!X11Display::Open()) {
        state.SkipWithError("no X display");
        return;
    }
    ShowFigures figures;
    for (auto _ : state) {
        if (!RunShowInChild(SelfPath(), name, figures)) {
            state.SkipWithError("the show gave no figures");
            return;
        }
    }
    const double frames = std::max(figures.frames, 1);
    state.counters["fps"] = figures.frames / std::max(figures.seconds, 1e-9);
    state.counters["copy_ms"] = figures.copyMs / frames;
    state.counters["idle_ms"] = figures.idleMs / frames;
    state.counters["refresh_ms"] = figures.intendedIdleMs;
    state.counters["interval_vs_refresh"] =
        figures.intendedIdleMs > 0 ? figures.seconds * 1000.0 / frames / figures.intendedIdleMs : 0;
}

void LiveShowDefaults(benchmark::State& state) {
    LiveShow(state, "defaults");
}
BENCHMARK(LiveShowDefaults)->Unit(benchmark::kMillisecond)->Iterations(1);

void LiveShowCrowded(benchmark::State& state) {
    LiveShow(state, "crowded");
}
BENCHMARK(LiveShowCrowded)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Process start to first frame --------------------------------------

// The child: the program's own start-up (display check, Qt, Main with the
// real services and /S), which prints one line at the first frame and stops.
int FirstFrameChild(int argc, char** argv) {
    auto display = X11Display::Open();
    if (!display) {
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    static Settings settings;
    static ShowState state;
    QtSystemServices services;
    X11WindowSystem windowSystem(*display);
    LinuxPasswordProvider passwords;

    class Modes final : public StartupModes {
    public:
        Modes(Settings& s, ShowState& st, SystemServices& sv) : settings_(s), state_(st), services_(sv) {}
        void StartShow() override {
            ShowWindowMemory memory;
            LinuxScreenSaverSystem system;
            X11SaverWindows windows(system, PointerDisplayCount::Process(), memory);
            bool told = false;
            windows.SetFrameObserver([&told](FrameCopy copy) {
                if (copy == FrameCopy::Done && !told) {
                    told = true;
                    std::printf("first frame\n");
                    std::fflush(stdout);
                    std::raise(SIGTERM);
                }
            });
            ShowContext show{settings_, state_, ProcessRandom(), services_};
            nimbolo::StartShow(show, windows);
        }
        void ShowSetupDialog() override {}

    private:
        Settings& settings_;
        ShowState& state_;
        SystemServices& services_;
    } modes(settings, state, services);

    const SettingsEnvironment environment = SettingsEnvironment::FromProcess();
    MainContext context{
        "/S",
        ProgramDirectory(),
        [&environment](const std::string& appPath) { return SettingsFilePath(appPath, environment); },
        settings,
        state,
        services,
        windowSystem,
        passwords,
        modes};
    Main(context);
    return 0;
}

// Starts the child and waits for its line; the time from the fork.
double TimeToFirstFrame(const std::string& self) {
    int channel[2];
    if (pipe(channel) != 0) {
        return -1;
    }
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        execl(self.c_str(), self.c_str(), "--first-frame-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    char line[64] = {};
    const ssize_t got = read(channel[0], line, sizeof line - 1);
    const double elapsed = Milliseconds(Clock::now() - start);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got > 0 && std::strncmp(line, "first frame", 11) == 0 ? elapsed : -1;
}

std::string SelfPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

void FirstFrame(benchmark::State& state) {
    if (!X11Display::Open()) {
        state.SkipWithError("no X display");
        return;
    }
    // The default settings: no settings file at all.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "nimbolo-bench-first-frame";
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = TimeToFirstFrame(SelfPath());
        if (ms < 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    state.counters["first_frame_ms_median"] = times[times.size() / 2];
    state.counters["first_frame_ms_max"] = times.back();
    std::filesystem::remove_all(home);
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--first-frame-child") == 0) {
        return FirstFrameChild(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "--live-show-child") == 0) {
        return LiveShowChild(argc, argv);
    }
    if (!nimbolo::X11Display::Open()) {
        std::fprintf(stderr, "bench_windows: %s; run it under scripts/with-display.sh\n",
                     nimbolo::DisplayUnavailableReason().c_str());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
