// Picture files: any bytes given to LoadPicture load or fail with a numbered
// run-time error. A loaded picture lies within the size limits the picture
// box promises (error 7 beyond them); a failed load leaves the box's size and
// every one of its pixels as they were.
#include "FuzzScratch.h"

#include "common/RuntimeError.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/RasterOps.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace nimbolo;

namespace {

// The largest picture LoadPicture takes: 32,767 pixels a side, 2^26 pixels.
constexpr int MaxSide = 32767;
constexpr long long MaxPixels = 1LL << 26;

// A distinct colour for every pixel of the small box.
ColorRef PatternAt(int x, int y) {
    return static_cast<ColorRef>(0x10203 * (y * 8 + x + 1)) & 0xFFFFFF;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchFolder() + "/picture";
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        if (!file || std::fwrite(data, 1, size, file.get()) != size) {
            std::abort();
        }
    }
    PictureBox box(8, 8);
    box.SetAutoSize(true);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SetPixelV(box.hDC(), x, y, PatternAt(x, y));
        }
    }
    if (SkipOnFailure([&] { box.LoadPicture(path); })) {
        if (!box.HasPicture() || box.Width() <= 0 || box.Height() <= 0 || box.Width() > MaxSide ||
            box.Height() > MaxSide || static_cast<long long>(box.Width()) * box.Height() > MaxPixels) {
            std::abort();
        }
    } else {
        // A failed load leaves the box as it was.
        if (box.Width() != 8 || box.Height() != 8 || box.HasPicture()) {
            std::abort();
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (GetPixel(box.hDC(), x, y) != PatternAt(x, y)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
