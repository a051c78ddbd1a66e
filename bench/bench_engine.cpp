// Engine speed as ratios against baselines measured in the same run: one
// composed 1920 x 1080 frame (200 stars, 75 pictures, colour-keyed or with
// their own transparency, without the copy to the window) against a
// frame-sized memcpy, and sprite preparation against the
// unavoidable work (the same text drawn straight into QImages with QPainter;
// Qt's smooth scaling of the picture to the same 48 sizes; a memset of the
// strip's bytes for the 1920 x 1080 transparent picture, whose peak memory is
// shown against its strip and back buffer; messages from hostile settings
// files, with their peak memory, beside the default one; narrow hostile text,
// within the cost of 31 plain letters). Qt scales large
// images on a pool of worker threads, so preparation and its baselines are
// timed in CPU time of the whole process (MeasureProcessCPUTime): the work
// done, whichever thread did it.
#include "common/Random.h"
#include "engine/RenderFrame.h"
#include "engine/Scene.h"
#include "engine/ShowLoop.h"
#include "engine/ShowState.h"
#include "engine/Sprites.h"
#include "engine/StartShow.h"
#include "platform/MemoryFrameSink.h"
#include "platform/SystemServices.h"
#include "platform/picture/PictureBox.h"
#include "settings/Settings.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace nimbolo;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr std::size_t FrameBytes = std::size_t{FrameWidth} * FrameHeight * sizeof(Xrgb);

// A clock that ticks once per reading, so that the random choices that mix
// it in (and with them the scene every run measures) come out the same in
// every run; and an empty event queue.
class QuietServices final : public SystemServices {
public:
    double TimeOfDay() override { return 0.0; }
    std::uint64_t ClockTicks() override { return ++ticks_; }
    void ProcessPendingEvents() override {}
    void ShowExclamation(std::string_view, std::string_view) override {}
    void SetMousePointer(MousePointer) override {}

private:
    std::uint64_t ticks_ = 0;
};

class NoWindows final : public SaverWindows {
public:
    void RunShowWindow(ShowContext&) override {}
    void RunPreviewWindow(ShowContext&) override {}
};

QTemporaryDir& Scratch() {
    static QTemporaryDir folder;
    return folder;
}

// A picture with a white key-colour field around a coloured body; or, with
// `seeThrough`, the same picture with its own transparency: the field
// see-through (holding white, which must not show) and the body's smoothed
// edge partly so.
std::string WritePicture(int width, int height, bool seeThrough = false) {
    QImage image(width, height, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(qRgba(255, 255, 255, seeThrough ? 0 : 255));
    QPainter painter(&image);
    if (seeThrough) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(QColor(200, 60, 40));
    painter.drawEllipse(QRect(width / 8, height / 8, width * 3 / 4, height * 3 / 4));
    painter.end();
    const QString name = QStringLiteral("%1-%2x%3.%4")
                             .arg(seeThrough ? "alpha" : "picture")
                             .arg(width)
                             .arg(height)
                             .arg(seeThrough ? "png" : "bmp");
    image.save(Scratch().filePath(name));
    return name.toStdString();
}

Settings MessageSettings() {
    Settings settings;
    settings.Playspeed = 70;
    settings.NumPics = 75;
    settings.NumStars = 200;
    settings.StarEnabl = -1;
    settings.UserText = "ZEB";
    settings.UserColor = "16711680";
    settings.UserFntNm = "Liberation Sans";
    settings.UserFntBd = "-1";
    settings.UserFntIt = "-1";
    settings.UserFntSz = 48;
    settings.RandColor = -1;
    settings.ShadEnabl = -1;
    return settings;
}

Settings PictureSettings(int width, int height) {
    Settings settings = MessageSettings();
    settings.RandColor = 0;
    settings.IsImage = 1;
    settings.TransPrnt = -1;
    settings.ImagePath = Scratch().path().toStdString() + "/";
    settings.ImageName = WritePicture(width, height);
    return settings;
}

Settings AlphaPictureSettings(int width, int height) {
    Settings settings = PictureSettings(width, height);
    settings.TransPrnt = 0;
    settings.ImageName = WritePicture(width, height, true);
    return settings;
}

// A 1920 x 1080 show after 150 frames, when the ramp has settled and the
// pictures are spread over every depth.
struct RunningShow {
    explicit RunningShow(Settings fromSettings) : settings(std::move(fromSettings)) {
        NoWindows windows;
        StartShow(context, windows);
        SetSceneSize(state, FrameWidth, FrameHeight);
        InitScene(context);
        picName.SetBackColor(0);
        PrepareSprites(context, picName, window);
        for (int frame = 0; frame < 150; ++frame) {
            Advance();
        }
    }
    void Advance() {
        AdvanceRamp(context, 100.0F);
        ComposeFrame(context);
    }

    Settings settings;
    ShowState state;
    Random random{12345};
    QuietServices services;
    ShowContext context{settings, state, random, services};
    MemoryFrameSink window{FrameWidth, FrameHeight};
    PictureBox picName{1, 1};
};

void Memcpy(benchmark::State& state) {
    std::vector<Xrgb> from(FrameBytes / sizeof(Xrgb), 1);
    std::vector<Xrgb> to(FrameBytes / sizeof(Xrgb), 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void ComposeShow(benchmark::State& state, Settings settings) {
    RunningShow show(std::move(settings));
    for (auto _ : state) {
        show.Advance();
        benchmark::ClobberMemory();
    }
}

void ComposeRandomColourMessages(benchmark::State& state) {
    ComposeShow(state, MessageSettings());
}

void ComposeTransparentPicture(benchmark::State& state) {
    ComposeShow(state, PictureSettings(320, 240));
}

void ComposeStockMessages(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.StockField = 1;
    ComposeShow(state, settings);
}

void ComposeStockTransparentPicture(benchmark::State& state) {
    Settings settings = PictureSettings(320, 240);
    settings.StockField = 1;
    ComposeShow(state, settings);
}

void ComposeAlphaPicture(benchmark::State& state) {
    ComposeShow(state, AlphaPictureSettings(320, 240));
}

void ComposeStockAlphaPicture(benchmark::State& state) {
    Settings settings = AlphaPictureSettings(320, 240);
    settings.StockField = 1;
    ComposeShow(state, settings);
}

// A show whose scene is ready for sprite preparation.
struct PreparingShow {
    explicit PreparingShow(Settings fromSettings) : settings(std::move(fromSettings)) {
        state.SceneWidth = FrameWidth;
        state.SceneHeight = FrameHeight;
    }
    void Prepare() { PrepareSprites(context, picName, window); }
    void Release() { ReleaseSprites(context); }

    Settings settings;
    ShowState state;
    Random random{1};
    QuietServices services;
    ShowContext context{settings, state, random, services};
    MemoryFrameSink window{16, 16};
    PictureBox picName{1, 1};
};

// Sprite preparation alone.
void Prepare(benchmark::State& state, Settings settings) {
    PreparingShow show(std::move(settings));
    for (auto _ : state) {
        show.Prepare();
        show.Release();
        benchmark::ClobberMemory();
    }
}

void PrepareRandomColourMessage(benchmark::State& state) {
    Prepare(state, MessageSettings());
}

void PrepareTransparentPicture(benchmark::State& state) {
    Prepare(state, PictureSettings(640, 480));
}

void PrepareAlphaPicture(benchmark::State& state) {
    Prepare(state, AlphaPictureSettings(640, 480));
}

// The large transparent picture: a 1920 x 1080 picture whose strip (48
// levels) is about 26,500 rows high.
constexpr int LargeWidth = 1920;
constexpr int LargeHeight = 1080;

// The strip's height for a top level h pixels high: 48 levels, each h / 48
// lower than the one before, stacked.
int StripHeightFor(int h) {
    const auto step = static_cast<float>(static_cast<double>(h) / 48);
    float levelHeight = static_cast<float>(h);
    int y = 0;
    for (int level = 48; level >= 1; --level) {
        y = static_cast<int>(std::nearbyint(y + static_cast<double>(levelHeight)));
        levelHeight -= step;
    }
    return y;
}

std::size_t LargeStripBytes() {
    return std::size_t{LargeWidth} * static_cast<std::size_t>(StripHeightFor(LargeHeight)) * sizeof(Xrgb);
}

// The process's peak resident memory in bytes (VmHWM), and its reset to the
// present resident size, so that one benchmark's peak can be read alone.
std::size_t PeakResidentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    std::size_t kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kilobytes * 1024;
}

void ResetPeakResident() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The process's CPU time in seconds.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The process's CPU time in the kernel, in seconds (page faults: the zeroing
// of fresh memory).
double ProcessSystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

// The 1920 x 1080 transparent picture prepared, and the process's peak
// memory meanwhile against the strip's bytes plus the back buffer's. Between
// preparations, outside the timing, two memsets of the strip's bytes are
// measured: into the finished strip (resident and touched), and into a new
// bitmap of the strip's size (fresh pages, as every new strip's are). Their
// ratios ("paired", "paired_fresh") see the machine and the host in the same
// state as the preparation, where the separate memset benchmarks may run
// minutes apart. "in_kernel" is the share of the preparation's CPU spent in
// the kernel, which zeroes the strip's fresh pages: on a virtual machine that
// share swings with the host's state, and takes the ratio against touched
// memory with it.
void PrepareLargeTransparentPicture(benchmark::State& state) {
    PreparingShow show(PictureSettings(LargeWidth, LargeHeight));
    ResetPeakResident();
    double preparing = 0;
    double inKernel = 0;
    double clearing = 0;
    double clearingFresh = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const double systemStart = ProcessSystemSeconds();
        show.Prepare();
        preparing += ProcessCpuSeconds() - start;
        inKernel += ProcessSystemSeconds() - systemStart;
        state.PauseTiming();
        // The back buffer is drawn into from the first frame on.
        std::memset(show.context.buffers.BackBuffer.Surface.Pixels().data, 0, FrameBytes);
        const double peak = static_cast<double>(PeakResidentBytes());
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["peak_ratio"] = peak / static_cast<double>(LargeStripBytes() + FrameBytes);
        const PixelBuffer strip = show.context.buffers.Sprites->strips.at(0).Colour().Pixels();
        const auto stripBytes =
            static_cast<std::size_t>(strip.pitch) * static_cast<std::size_t>(strip.height);
        const double clearStart = ProcessCpuSeconds();
        std::memset(strip.data, 0, stripBytes);
        benchmark::ClobberMemory();
        clearing += ProcessCpuSeconds() - clearStart;
        show.Release();
        const double freshStart = ProcessCpuSeconds();
        {
            Bitmap fresh = Bitmap::Create(PixelFormat::Xrgb32, strip.width, strip.height);
            std::memset(fresh.Pixels().data, 0, stripBytes);
            benchmark::ClobberMemory();
        }
        clearingFresh += ProcessCpuSeconds() - freshStart;
        state.ResumeTiming();
        benchmark::ClobberMemory();
    }
    state.counters["paired"] = clearing > 0 ? preparing / clearing : 0;
    state.counters["paired_fresh"] = clearingFresh > 0 ? preparing / clearingFresh : 0;
    state.counters["in_kernel"] = preparing > 0 ? inKernel / preparing : 0;
}

// Messages from hand-edited settings files, prepared for a 1920 x 1080 show:
// time and peak memory, shown beside the default message's preparation.
void PrepareHostileMessage(benchmark::State& state, Settings settings) {
    PreparingShow show(std::move(settings));
    ResetPeakResident();
    for (auto _ : state) {
        show.Prepare();
        state.PauseTiming();
        state.counters["peak_MB"] = static_cast<double>(PeakResidentBytes()) / 1e6;
        show.Release();
        state.ResumeTiming();
        benchmark::ClobberMemory();
    }
}

void PrepareTenMegabyteMessage(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.UserText = std::string(10'000'000, 'W');
    PrepareHostileMessage(state, settings);
}

void PrepareHugeFontSize(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.UserFntSz = 32767;
    PrepareHostileMessage(state, settings);
}

std::string Repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Text that stays narrow however long it is, so that no width check stops it:
// a letter under 8,000 combining acute accents (U+0301), and 32,767
// zero-width spaces (U+200B); against 31 plain letters, as many characters as
// a cluster keeps.
void PrepareThirtyOneLetters(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.UserText = "abcdefghijklmnopqrstuvwxyzabcde";
    PrepareHostileMessage(state, settings);
}

void PrepareCombiningMarks(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.UserText = "a" + Repeated("\xCC\x81", 8000);
    PrepareHostileMessage(state, settings);
}

void PrepareZeroWidthSpaces(benchmark::State& state) {
    Settings settings = MessageSettings();
    settings.UserText = Repeated("\xE2\x80\x8B", 32767);
    PrepareHostileMessage(state, settings);
}

// A memset of the large picture's strip bytes, into memory already touched.
void MemsetLargeStrip(benchmark::State& state) {
    std::vector<std::byte> strip(LargeStripBytes(), std::byte{1});
    for (auto _ : state) {
        std::memset(strip.data(), 0, strip.size());
        benchmark::DoNotOptimize(strip.data());
        benchmark::ClobberMemory();
    }
}

// The same memset into memory the system provides afresh each time, as a
// new strip's is: shown for scale, as the cost of the system's page faults
// and zeroing varies with the machine's load.
void MemsetFreshLargeStrip(benchmark::State& state) {
    for (auto _ : state) {
        Bitmap strip = Bitmap::Create(PixelFormat::Xrgb32, LargeWidth, StripHeightFor(LargeHeight));
        std::memset(strip.Pixels().data, 0, LargeStripBytes());
        benchmark::DoNotOptimize(strip.Pixels().data);
        benchmark::ClobberMemory();
    }
}

// The same five strips drawn straight into QImages: every size from 48 down
// to 1, shadow then text, in the five colours.
void PainterMessageBaseline(benchmark::State& state) {
    const Settings settings = MessageSettings();
    const QString text = QString::fromStdString(settings.UserText);
    const QRgb colours[5] = {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(192, 0, 192),
                             qRgb(255, 255, 0)};
    QFont font(QString::fromStdString(settings.UserFntNm));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(64);
    const QFontMetrics top(font);
    int height = 0;
    for (int size = 48; size >= 1; --size) {
        height += (size * 4 + 1) / 3 + size / 4 + 2;
    }
    for (auto _ : state) {
        for (const QRgb colour : colours) {
            QImage strip(top.horizontalAdvance(text) + 4, height, QImage::Format_RGB32);
            strip.fill(Qt::black);
            QPainter painter(&strip);
            int y = 0;
            for (int size = 48; size >= 1; --size) {
                font.setPixelSize((size * 4 + 1) / 3);
                painter.setFont(font);
                const QFontMetrics metrics(font);
                painter.setPen(QColor(192, 192, 192));
                painter.drawText(1, y + 1 + metrics.ascent(), text);
                painter.setPen(QColor(colour));
                painter.drawText(0, y + metrics.ascent(), text);
                y += metrics.height();
            }
            painter.end();
            benchmark::DoNotOptimize(strip.constBits());
        }
    }
}

// The picture scaled by Qt to the 48 level sizes.
void SmoothScalingBaseline(benchmark::State& state) {
    const QImage picture(Scratch().filePath(QString::fromStdString(WritePicture(640, 480))));
    for (auto _ : state) {
        for (int level = 48; level >= 1; --level) {
            QImage scaled = picture.scaled(640 * level / 48, 480 * level / 48, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
            benchmark::DoNotOptimize(scaled.constBits());
        }
    }
}

// Every repetition of a composition measures the same 400 frames of the same
// show, so that runs differ only in how busy the machine is; medians of five
// are compared.
BENCHMARK(Memcpy)->Repetitions(5);
BENCHMARK(ComposeRandomColourMessages)->Iterations(400)->Repetitions(5);
BENCHMARK(ComposeTransparentPicture)->Iterations(400)->Repetitions(5);
BENCHMARK(ComposeStockMessages)->Iterations(400)->Repetitions(5);
BENCHMARK(ComposeStockTransparentPicture)->Iterations(400)->Repetitions(5);
BENCHMARK(ComposeAlphaPicture)->Iterations(400)->Repetitions(5);
BENCHMARK(ComposeStockAlphaPicture)->Iterations(400)->Repetitions(5);
BENCHMARK(PainterMessageBaseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(PrepareRandomColourMessage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(SmoothScalingBaseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(PrepareTransparentPicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(PrepareAlphaPicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(PrepareTenMegabyteMessage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(PrepareHugeFontSize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(PrepareThirtyOneLetters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(PrepareCombiningMarks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(PrepareZeroWidthSpaces)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(MemsetLargeStrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(MemsetFreshLargeStrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(PrepareLargeTransparentPicture)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (same run):\n");
    nimbolo::bench::PrintRatio(reporter, "ComposeRandomColourMessages", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "ComposeTransparentPicture", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "ComposeStockMessages", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "ComposeStockTransparentPicture", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "ComposeAlphaPicture", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "ComposeStockAlphaPicture", "Memcpy", 1.0, true);
    nimbolo::bench::PrintRatio(reporter, "PrepareRandomColourMessage", "PainterMessageBaseline", 1.5, true);
    nimbolo::bench::PrintRatio(reporter, "PrepareTransparentPicture", "SmoothScalingBaseline", 1.5, true);
    nimbolo::bench::PrintRatio(reporter, "PrepareAlphaPicture", "SmoothScalingBaseline", 1.5, true);
    nimbolo::bench::PrintRatio(reporter, "PrepareLargeTransparentPicture", "MemsetLargeStrip", 8.0, false);
    nimbolo::bench::PrintCounterRatio(reporter, "PrepareLargeTransparentPicture", "paired",
                                      "memset of the finished strip, interleaved", 8.0);
    nimbolo::bench::PrintCounterRatio(reporter, "PrepareLargeTransparentPicture", "paired_fresh",
                                      "memset of a new strip, interleaved", 8.0);
    nimbolo::bench::PrintRatio(reporter, "PrepareLargeTransparentPicture", "MemsetFreshLargeStrip", 0, false);
    // For scale: hostile settings files against the default message.
    nimbolo::bench::PrintRatio(reporter, "PrepareTenMegabyteMessage", "PrepareRandomColourMessage", 0, false);
    nimbolo::bench::PrintRatio(reporter, "PrepareHugeFontSize", "PrepareRandomColourMessage", 0, false);
    // Narrow hostile text: no more than 31 plain letters.
    nimbolo::bench::PrintRatio(reporter, "PrepareCombiningMarks", "PrepareThirtyOneLetters", 1.0, false);
    nimbolo::bench::PrintRatio(reporter, "PrepareZeroWidthSpaces", "PrepareThirtyOneLetters", 1.0, false);
    benchmark::Shutdown();
    return 0;
}
