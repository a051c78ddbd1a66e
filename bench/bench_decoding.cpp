// What decoding in the decoder process costs against decoding in the
// program, for a 4000 x 3000 JPEG photo and a 640 x 480 PNG with an alpha
// channel: the same decoding either way (in full, no reduced JPEG), timed on
// the wall clock, as the work happens in another process. "Ready" is the
// decoder started ahead, as the programs do while their windows open;
// "Cold" starts it for the picture. Each pair is judged against a goal of at
// most 10 % plus 5 ms more; the processor time of program and decoder
// together is shown beside it.
#include "platform/picture/PictureDecoder.h"
#include "platform/picture/PictureDecoding.h"

#include "RatioReporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace nimbolo;

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// A photo-like picture: smooth gradients and sensor-like noise, so that the
// JPEG compresses as a photo does.
std::string Photo() {
    static const std::string path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        std::uint32_t noise = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = static_cast<int>(noise >> 28) - 8;
                row[x] = qRgb(std::clamp(x * 255 / 4000 + grain, 0, 255),
                              std::clamp(y * 255 / 3000 + grain, 0, 255),
                              std::clamp((x + y) * 255 / 7000 + grain, 0, 255));
            }
        }
        const QString file = QDir(Folder().path()).filePath(QStringLiteral("photo.jpg"));
        image.save(file, "JPEG", 90);
        return file.toStdString();
    }();
    return path;
}

std::string AlphaPng() {
    static const std::string path = [] {
        QImage image(640, 480, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int dx = x - 320;
                const int dy = y - 240;
                const int alpha = std::clamp(255 - (dx * dx + dy * dy) / 300, 0, 255);
                image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, alpha));
            }
        }
        const QString file = QDir(Folder().path()).filePath(QStringLiteral("alpha.png"));
        image.save(file, "PNG");
        return file.toStdString();
    }();
    return path;
}

double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void InProcess(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        DecodedPicture decoded = DecodePicture(fd, DecodeDepth::Pixels);
        close(fd);
        if (decoded.error != 0) {
            state.SkipWithError(decoded.reason.c_str());
        }
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
}

void InSandbox(benchmark::State& state, const std::string& path, bool ready) {
    PictureDecoder& decoder = PictureDecoder::ForProcess();
    double childSeconds = 0;
    for (auto _ : state) {
        if (ready) {
            state.PauseTiming();
            decoder.Start();
            // Time to get ready, as a program's own start gives it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            state.ResumeTiming();
        }
        const double before = ChildSeconds();
        DecodedPicture decoded = decoder.Decode(path, DecodeDepth::Pixels);
        childSeconds += ChildSeconds() - before;
        if (decoded.error != 0) {
            state.SkipWithError(decoded.reason.c_str());
        }
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
    state.counters["decoder_cpu_ms"] =
        benchmark::Counter(childSeconds * 1000, benchmark::Counter::kAvgIterations);
}

void BM_JpegInProcess(benchmark::State& state) {
    InProcess(state, Photo());
}
void BM_JpegInSandboxReady(benchmark::State& state) {
    InSandbox(state, Photo(), true);
}
void BM_JpegInSandboxCold(benchmark::State& state) {
    InSandbox(state, Photo(), false);
}
void BM_PngInProcess(benchmark::State& state) {
    InProcess(state, AlphaPng());
}
void BM_PngInSandboxReady(benchmark::State& state) {
    InSandbox(state, AlphaPng(), true);
}
void BM_PngInSandboxCold(benchmark::State& state) {
    InSandbox(state, AlphaPng(), false);
}

BENCHMARK(BM_JpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegInSandboxReady)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegInSandboxCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngInSandboxReady)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngInSandboxCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder's wall time against the program's own, with the goal of at
// most 10 % plus 5 ms.
void PrintCost(const bench::RatioReporter& reporter, const char* name, const char* baseline) {
    const auto measured = reporter.times.find(name);
    const auto base = reporter.times.find(baseline);
    if (measured == reporter.times.end() || base == reporter.times.end() || base->second.real <= 0) {
        return;
    }
    const double wall = measured->second.real * 1000;
    const double own = base->second.real * 1000;
    const bool met = wall <= own * 1.10 + 5.0;
    std::printf("%-24s %8.1f ms against %-18s %8.1f ms: %+6.1f ms, ratio %.2f   goal <= 1.10 x + 5 ms  %s\n",
                name, wall, baseline, own, wall - own, wall / own, met ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    PrepareDecoders();
    benchmark::Initialize(&argc, argv);
    Photo();
    AlphaPng();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintCost(reporter, "BM_JpegInSandboxReady", "BM_JpegInProcess");
    PrintCost(reporter, "BM_JpegInSandboxCold", "BM_JpegInProcess");
    PrintCost(reporter, "BM_PngInSandboxReady", "BM_PngInProcess");
    PrintCost(reporter, "BM_PngInSandboxCold", "BM_PngInProcess");
    benchmark::Shutdown();
    return 0;
}
