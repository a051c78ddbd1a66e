// Picture files: the decoding the decoder process runs, on any bytes. It
// gives a picture or a numbered failure with a reason; a picture is upright
// within the size limits (error 7 beyond them), in one of the two formats the
// box takes, and a JPEG decoded smaller still covers the size asked for. The
// first byte chooses whether a size is asked for and how much of the picture.
#include "FuzzScratch.h"

#include "common/RuntimeError.h"
#include "platform/picture/PictureDecoding.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace nimbolo;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    PrepareDecoders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string path = fuzz::ScratchFolder() + "/picture";
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        if (!file || std::fwrite(data + 1, 1, size - 1, file.get()) != size - 1) {
            std::abort();
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    // A share of the picture's size, from all of it down to a sixteenth.
    const int share = 1 + (choice & 0x0F);
    PictureSize asked;
    PictureSizeNeed need;
    if ((choice & 0x10) != 0) {
        need = [&](PictureSize full) {
            if (!WithinPictureLimits(full.width, full.height)) {
                std::abort();
            }
            asked = {full.width / share, full.height / share};
            return asked;
        };
    }
    const DecodeDepth depth = (choice & 0x20) != 0 ? DecodeDepth::Header : DecodeDepth::Pixels;
    const DecodedPicture decoded = DecodePicture(fd, depth, need);
    ::close(fd);
    if (decoded.error != 0) {
        if ((decoded.error != ErrorNumber::InvalidFileFormat && decoded.error != ErrorNumber::OutOfMemory &&
             decoded.error != ErrorNumber::FileNotFound) ||
            decoded.reason.empty() || !decoded.image.isNull()) {
            std::abort();
        }
        return 0;
    }
    if (!WithinPictureLimits(decoded.fullSize.width, decoded.fullSize.height)) {
        std::abort();
    }
    if (depth == DecodeDepth::Header) {
        if (!decoded.image.isNull()) {
            std::abort();
        }
        return 0;
    }
    const QImage& image = decoded.image;
    if (image.isNull() || !WithinPictureLimits(image.width(), image.height()) ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) ||
        image.width() < asked.width || image.height() < asked.height) {
        std::abort();
    }
    return 0;
}
