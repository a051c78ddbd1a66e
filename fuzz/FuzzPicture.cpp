// Picture files: any bytes given to LoadPicture load or fail with a numbered
// run-time error, within the size limits the picture box promises.
#include "FuzzScratch.h"

#include "common/RuntimeError.h"
#include "platform/picture/PictureBox.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace nimbolo;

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
    if (SkipOnFailure([&] { box.LoadPicture(path); })) {
        if (!box.HasPicture() || box.Width() <= 0 || box.Height() <= 0) {
            std::abort();
        }
    } else if (box.Width() != 8 || box.Height() != 8 || box.HasPicture()) {
        // A failed load leaves the box as it was.
        std::abort();
    }
    return 0;
}
