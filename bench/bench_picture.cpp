// Pictures against Qt decoding the same file in the same run. Loading into
// the picture box: a 4000 x 3000 JPEG photo (the box adds the completeness
// scan and the copy into its own pixels) and a 640 x 480 PNG with an alpha
// channel (the box adds premultiplying, the alpha plane and the exact blend).
// The whole preparation a show makes of the photo for a 1920 x 1080 screen
// with the default settings (back buffer, loading, every level of the
// strip), interleaved with Qt's decoding and judged repetition by
// repetition. Run with --memory as a process of its own, it prepares the
// photo once and shows the peak memory the preparation took against the
// bytes the prepared strips and back buffer hold.
#include "common/Random.h"
#include "engine/Scene.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"
#include "platform/qt/QtSystemServices.h"
#include "settings/Settings.h"

#include "RatioReporter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace nimbolo;

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// A photo-like picture: smooth gradients in every channel, soft bright and
// dark patches, and sensor-like noise, so that the JPEG compresses as a
// photo does (about 1.5 MB).
std::string MakePhoto() {
    const QString path = QDir(Folder().path()).filePath(QStringLiteral("photo.jpg"));
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        std::mt19937 random(4000);
        std::uniform_int_distribution<int> noise(-6, 6);
        const auto channel = [](double value) { return std::clamp(static_cast<int>(value), 0, 255); };
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const double v = y / 3000.0;
            for (int x = 0; x < image.width(); ++x) {
                const double u = x / 4000.0;
                const double patches = 40 * std::sin(u * 9.0 + v * 4.0) * std::cos(v * 7.0 - u * 3.0);
                row[x] = qRgb(channel(60 + 150 * u + patches + noise(random)),
                              channel(90 + 120 * v - patches / 2 + noise(random)),
                              channel(200 - 140 * u * v + patches + noise(random)));
            }
        }
        image.save(path, "JPEG", 90);
    }
    return path.toStdString();
}

std::string MakeAlphaPng() {
    const QString path = QDir(Folder().path()).filePath(QStringLiteral("logo.png"));
    if (!QFile::exists(path)) {
        QImage image(640, 480, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double distance = std::hypot(x - 320.0, y - 240.0);
                const int alpha = distance <= 220   ? 255
                                  : distance >= 226 ? 0
                                                    : static_cast<int>((226 - distance) * 42);
                image.setPixel(x, y, qRgba(x & 0xFF, y & 0xFF, 128, alpha));
            }
        }
        image.save(path, "PNG");
    }
    return path.toStdString();
}

void Decode(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void Load(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        PictureBox box(1, 1);
        box.SetBackColor(RGB(0, 0, 0));
        box.SetAutoSize(true);
        box.LoadPicture(path);
        benchmark::DoNotOptimize(box.Width());
    }
}

void QtDecodesPhoto(benchmark::State& state) {
    Decode(state, MakePhoto());
}
void BoxLoadsPhoto(benchmark::State& state) {
    Load(state, MakePhoto());
}
void QtDecodesAlphaPng(benchmark::State& state) {
    Decode(state, MakeAlphaPng());
}
void BoxLoadsAlphaPng(benchmark::State& state) {
    Load(state, MakeAlphaPng());
}

// The process's CPU time in seconds: the work done, whichever thread did it.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A show about to open its full-screen window on a 1920 x 1080 screen, with
// the default settings and the photo as its picture; it prepares as the
// show window does when it loads.
struct PhotoShow {
    explicit PhotoShow(const std::string& photo) {
        const QFileInfo file(QString::fromStdString(photo));
        settings.IsImage = -1;
        settings.ImagePath = file.absolutePath().toStdString() + "/";
        settings.ImageName = file.fileName().toStdString();
        NoWindows windows;
        StartShow(context, windows);
    }
    void Prepare() {
        ReleaseSprites(context);
        SetSceneSize(state, ScreenWidth, ScreenHeight);
        InitScene(context);
        PrepareSprites(context, picName, window);
    }
    void Release() { ReleaseSprites(context); }

    class NoWindows final : public SaverWindows {
    public:
        void RunShowWindow(ShowContext&) override {}
        void RunPreviewWindow(ShowContext&) override {}
    };

    Settings settings = DefaultSettings("");
    ShowState state;
    Random random{1};
    QtSystemServices services;
    ShowContext context{settings, state, random, services};
    MemoryFrameSink window{16, 16};
    PictureBox picName{1, 1};
};

// The show's preparation of the photo and Qt's decoding of it, in turns in
// every iteration (which goes first alternates), in process CPU time; the
// ratio of the two sums is this repetition's "ratio". Beside them, for
// scale, the floor no preparation goes below: a new bitmap of the prepared
// strip's size written once ("fresh_strip"), whose cost is the system's
// clearing of fresh memory.
void PrepareAgainstDecode(benchmark::State& state) {
    const std::string path = MakePhoto();
    PhotoShow show(path);
    double preparing = 0;
    double decoding = 0;
    double freshStrip = 0;
    int stripWidth = 0;
    int stripHeight = 0;
    const auto prepare = [&] {
        const double start = ProcessCpuSeconds();
        show.Prepare();
        benchmark::ClobberMemory();
        preparing += ProcessCpuSeconds() - start;
        const Sprite* strip = show.context.buffers.Sprites && !show.context.buffers.Sprites->strips.empty()
                                  ? &show.context.buffers.Sprites->strips.front()
                                  : nullptr;
        stripWidth = strip != nullptr ? strip->Colour().Width() : 0;
        stripHeight = strip != nullptr ? strip->Colour().Height() : 0;
        show.Release();
    };
    const auto decode = [&] {
        const double start = ProcessCpuSeconds();
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        decoding += ProcessCpuSeconds() - start;
    };
    const auto writeFreshStrip = [&] {
        const double start = ProcessCpuSeconds();
        Bitmap strip = Bitmap::Create(PixelFormat::Xrgb32, stripWidth, stripHeight);
        const PixelBuffer& pixels = strip.Pixels();
        if (!pixels.IsEmpty()) {
            std::memset(pixels.data, 0,
                        static_cast<std::size_t>(pixels.pitch) * static_cast<std::size_t>(pixels.height));
        }
        benchmark::ClobberMemory();
        freshStrip += ProcessCpuSeconds() - start;
    };
    // Qt's reader and its plugin are loaded before anything is timed.
    decoding = 0;
    decode();
    decoding = 0;
    bool prepareFirst = false;
    for (auto _ : state) {
        if (prepareFirst) {
            prepare();
            decode();
        } else {
            decode();
            prepare();
        }
        writeFreshStrip();
        prepareFirst = !prepareFirst;
    }
    const auto perIteration = [&](double seconds) {
        return seconds * 1e3 / static_cast<double>(state.iterations());
    };
    state.counters["ratio"] = decoding > 0 ? preparing / decoding : 0;
    state.counters["fresh_strip"] = decoding > 0 ? freshStrip / decoding : 0;
    state.counters["prepare_ms"] = perIteration(preparing);
    state.counters["decode_ms"] = perIteration(decoding);
    state.counters["fresh_ms"] = perIteration(freshStrip);
}

BENCHMARK(QtDecodesPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxLoadsPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(QtDecodesAlphaPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxLoadsAlphaPng)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareAgainstDecode)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(4)
    ->Repetitions(5);

// The process's resident memory now and at its peak since the last reset,
// in bytes (VmRSS, VmHWM).
struct ResidentMemory {
    std::size_t now = 0;
    std::size_t peak = 0;
};

ResidentMemory ReadResidentMemory() {
    ResidentMemory memory;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return memory;
    }
    char line[256];
    std::size_t kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %zu kB", &kilobytes) == 1) {
            memory.now = kilobytes * 1024;
        } else if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1) {
            memory.peak = kilobytes * 1024;
        }
    }
    std::fclose(status);
    return memory;
}

// The peak is set back to the present resident size.
bool ResetPeakResident() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) {
        return false;
    }
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

std::size_t PixelBytes(const PixelBuffer& pixels) {
    return pixels.IsEmpty()
               ? 0
               : static_cast<std::size_t>(pixels.pitch) * static_cast<std::size_t>(pixels.height);
}

// What the prepared show holds: the back buffer, the strips, the mask and
// the alpha plane (the plans beside them are a few bytes a row).
std::size_t HeldBytes(const SceneBuffers& buffers) {
    std::size_t bytes = PixelBytes(buffers.BackBuffer.Surface.Pixels());
    if (buffers.Sprites) {
        for (const Sprite& strip : buffers.Sprites->strips) {
            bytes += PixelBytes(strip.Colour().Pixels()) + PixelBytes(strip.KeyBits().Pixels()) +
                     strip.Alpha().values.size();
        }
    }
    return bytes;
}

// Prepares the photo once as `what` and prints the growth of the peak
// resident memory over the resident memory before, against the bytes the
// prepared show holds. The back buffer is drawn into before the peak is
// read, as the first frame does. True when the goal is met.
bool MeasurePeak(PhotoShow& show, const char* what, double goal) {
    show.Release();
    if (!ResetPeakResident()) {
        std::printf("%s: the peak memory cannot be reset here\n", what);
        return false;
    }
    const ResidentMemory before = ReadResidentMemory();
    show.Prepare();
    const PixelBuffer& back = show.context.buffers.BackBuffer.Surface.Pixels();
    if (!back.IsEmpty()) {
        std::memset(back.data, 0,
                    static_cast<std::size_t>(back.pitch) * static_cast<std::size_t>(back.height));
    }
    const ResidentMemory after = ReadResidentMemory();
    const std::size_t held = HeldBytes(show.context.buffers);
    const double growth = static_cast<double>(after.peak) - static_cast<double>(before.now);
    const double ratio = held > 0 ? growth / static_cast<double>(held) : 0;
    const bool met = held > 0 && ratio < goal;
    std::printf(
        "%-24s held %7.1f MB  peak growth %7.1f MB  kept %7.1f MB  peak / held %5.2f   goal < %.1f  %s\n",
        what, static_cast<double>(held) / 1e6, growth / 1e6,
        (static_cast<double>(after.now) - static_cast<double>(before.now)) / 1e6, ratio, goal,
        met ? "met" : "MISSED");
    show.Release();
    return met;
}

// The memory a show's preparation of the photo takes, in a process of its
// own: with the default settings, and with the key colour's transparency on.
int MeasureMemory() {
    const std::string path = MakePhoto();
    PhotoShow show(path);
    // Qt's reader and its plugin are loaded before anything is measured.
    {
        QImageReader reader(QString::fromStdString(path));
        benchmark::DoNotOptimize(reader.read().constBits());
    }
    std::printf("photo %s: %lld bytes, screen %d x %d\n", path.c_str(),
                static_cast<long long>(QFileInfo(QString::fromStdString(path)).size()), ScreenWidth,
                ScreenHeight);
    bool met = MeasurePeak(show, "default settings", 1.5);
    show.settings.TransPrnt = -1;
    met = MeasurePeak(show, "transparent", 1.5) && met;
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--memory") {
        return MeasureMemory();
    }
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    nimbolo::bench::PrintRatio(reporter, "BoxLoadsPhoto", "QtDecodesPhoto", 2.0, false);
    nimbolo::bench::PrintRatio(reporter, "BoxLoadsAlphaPng", "QtDecodesAlphaPng", 0, false);
    nimbolo::bench::PrintCounterVerdict(reporter, "PrepareAgainstDecode", "ratio",
                                        "Qt decoding the photo, interleaved", 2.0);
    nimbolo::bench::PrintCounterVerdict(reporter, "PrepareAgainstDecode", "fresh_strip",
                                        "Qt decoding the photo, interleaved", 0);
    benchmark::Shutdown();
    return 0;
}
