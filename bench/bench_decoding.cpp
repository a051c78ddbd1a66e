// What decoding in the decoder process costs against decoding in the
// program, for a 4000 x 3000 JPEG photo and a 640 x 480 PNG with an alpha
// channel: the same decoding either way (in full, no reduced JPEG), paired
// iteration by iteration and timed on the wall clock, as the work happens in
// another process. "Ready" is the decoder started ahead (given a second to
// get ready), as the programs do while their windows open; "Cold" starts it
// for the picture. Each repetition is judged against a goal of at most 10 %
// plus 5 ms more; the decoder's processor time (its start included) is shown
// beside it.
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
#include <malloc.h>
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

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Each iteration decodes the picture in the program, then in the decoder
// process, timing each on the wall clock: the pair sees the same load. The
// program's memory goes back to the system before each decoding, as a
// program's first (and usually only) decoding finds it.
void Paired(benchmark::State& state, const std::string& path, bool ready) {
    using Clock = std::chrono::steady_clock;
    PictureDecoder& decoder = PictureDecoder::ForProcess();
    double own = 0;
    double sandboxed = 0;
    double decoderSeconds = 0;
    for (auto _ : state) {
        if (ready) {
            decoder.Start();
            // Time to get ready, as a program's own start gives it.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        malloc_trim(0);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const auto ownStart = Clock::now();
        DecodedPicture decoded = DecodePicture(fd, DecodeDepth::Pixels);
        own += Milliseconds(Clock::now() - ownStart);
        close(fd);
        if (decoded.error != 0) {
            state.SkipWithError(decoded.reason.c_str());
        }
        decoded = DecodedPicture{};
        malloc_trim(0);
        const double before = ChildSeconds();
        const auto sandboxStart = Clock::now();
        decoded = decoder.Decode(path, DecodeDepth::Pixels);
        sandboxed += Milliseconds(Clock::now() - sandboxStart);
        decoderSeconds += ChildSeconds() - before;
        if (decoded.error != 0) {
            state.SkipWithError(decoded.reason.c_str());
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["own_ms"] = own / runs;
    state.counters["sandbox_ms"] = sandboxed / runs;
    state.counters["decoder_cpu_ms"] = decoderSeconds * 1000 / runs;
}

void BM_JpegReady(benchmark::State& state) {
    Paired(state, Photo(), true);
}
void BM_JpegCold(benchmark::State& state) {
    Paired(state, Photo(), false);
}
void BM_PngReady(benchmark::State& state) {
    Paired(state, AlphaPng(), true);
}
void BM_PngCold(benchmark::State& state) {
    Paired(state, AlphaPng(), false);
}

BENCHMARK(BM_JpegReady)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JpegCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PngReady)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PngCold)->Unit(benchmark::kMillisecond)->Iterations(20);

// The decoder's wall time against the program's own, with the goal of at
// most 10 % plus 5 ms, for each repetition.
void PrintCost(const bench::RatioReporter& reporter, const char* name) {
    const auto* own = bench::FindCounter(reporter.repetitionCounters, name, "own_ms");
    const auto* sandboxed = bench::FindCounter(reporter.repetitionCounters, name, "sandbox_ms");
    if (own == nullptr || sandboxed == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < own->size() && i < sandboxed->size(); ++i) {
        const double mine = (*own)[i];
        const double theirs = (*sandboxed)[i];
        const bool met = theirs <= mine * 1.10 + 5.0;
        std::printf("%-14s in the program %7.1f ms, in the decoder %7.1f ms: %+6.1f ms, ratio %.2f   "
                    "goal <= 1.10 x + 5 ms  %s\n",
                    name, mine, theirs, theirs - mine, theirs / mine, met ? "met" : "MISSED");
    }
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
    for (const char* name : {"BM_JpegReady", "BM_JpegCold", "BM_PngReady", "BM_PngCold"}) {
        PrintCost(reporter, name);
    }
    benchmark::Shutdown();
    return 0;
}
