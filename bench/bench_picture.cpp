// Loading a picture into the picture box against Qt decoding the same file
// in the same run: a 4000 x 3000 JPEG photo (the box adds the completeness
// scan and the copy into its own pixels) and a 640 x 480 PNG with an alpha
// channel (the box adds premultiplying, the alpha plane and the exact blend).
#include "platform/picture/PictureBox.h"

#include "RatioReporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace nimbolo;

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// A photo-like picture: smooth gradients with some texture, so that the JPEG
// is of a realistic size.
std::string MakePhoto() {
    const QString path = QDir(Folder().path()).filePath(QStringLiteral("photo.jpg"));
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                row[x] = qRgb((x / 16 + y / 23) & 0xFF, (x * y / 4000) & 0xFF, ((x ^ y) >> 3) & 0xFF);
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

BENCHMARK(QtDecodesPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxLoadsPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(QtDecodesAlphaPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxLoadsAlphaPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    nimbolo::bench::PrintRatio(reporter, "BoxLoadsPhoto", "QtDecodesPhoto", 2.0, false);
    nimbolo::bench::PrintRatio(reporter, "BoxLoadsAlphaPng", "QtDecodesAlphaPng", 0, false);
    benchmark::Shutdown();
    return 0;
}
