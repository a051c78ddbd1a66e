// The picture decoder process. Everything that needs files (Qt's plugins, the
// fonts an SVG's text is most likely drawn in) is loaded before the process
// confines itself and before any decoder reads the picture.
#include "platform/picture/DecoderChild.h"

#include "common/FileDescriptor.h"
#include "common/RuntimeError.h"
#include "platform/linux/Sandbox.h"
#include "platform/picture/DecoderProtocol.h"
#include "platform/picture/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbolo {

namespace {

// What the decoding may take beyond what the ready process holds: the
// largest picture three times over (decoded, converted, written out) and
// room for the decoder's own work.
constexpr std::uint64_t AddressSpaceGrowth =
    3 * static_cast<std::uint64_t>(MaxPicturePixels) * 4 + (std::uint64_t{64} << 20);
constexpr unsigned CpuSeconds = 2;

// Qt's notes while the process gets ready are not about a picture; from the
// request on, every message is a line on standard error, which the program
// reads as the picture's warnings.
std::atomic<bool> decoding{false};

void WriteMessages(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (decoding.load()) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

// Decodes a small PNG with see-through pixels and a small JPEG, so that the
// code of the usual decoders is in place (mapped, its calls bound) before a
// picture comes: a decoder process starts every time from nothing.
void WarmUpDecoders() {
    QImage sample(16, 16, QImage::Format_ARGB32);
    sample.fill(qRgba(200, 40, 160, 128));
    for (const char* format : {"png", "jpeg"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, format);
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        [[maybe_unused]] const QImage decoded =
            reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

// Draws a little text in the default face and the generic families, so that
// their font files are open before opening files is refused.
void LoadCommonFonts() {
    QImage scratch(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (const char* family : {"", "sans-serif", "serif", "monospace"}) {
        QFont font = QGuiApplication::font();
        if (*family != '\0') {
            font.setFamily(QString::fromLatin1(family));
        }
        painter.setFont(font);
        painter.drawText(0, 12, QStringLiteral("Ag"));
    }
}

// Whether the file may hold an SVG drawing, by its first bytes (read here,
// not by a decoder): gzip's mark (SVGZ), or an "<svg" tag near the start.
bool MaybeSvg(int fd) {
    char start[4096];
    const ssize_t got = pread(fd, start, sizeof start, 0);
    if (got < 2) {
        return false;
    }
    const std::string_view bytes(start, static_cast<std::size_t>(got));
    return bytes.substr(0, 2) == "\x1f\x8b" || bytes.find("<svg") != std::string_view::npos;
}

struct Received {
    decoder::Request request;
    FileDescriptor picture;
    FileDescriptor result;
};

// The program's one request with its two descriptors; nothing when the
// program has gone (or sent something else).
std::optional<Received> ReceiveRequest() {
    decoder::Request request;
    int picture = -1;
    int memory = -1;
    if (!decoder::ReceiveRequest(decoder::SocketFd, request, picture, memory)) {
        return std::nullopt;
    }
    return Received{request, FileDescriptor(picture), FileDescriptor(memory)};
}

// Tells the program the picture's size and waits for the size it needs.
PictureSize AskSizeNeeded(PictureSize size) {
    const decoder::Message told{decoder::Magic, decoder::MessageKind::PictureSize, size.width, size.height};
    if (send(decoder::SocketFd, &told, sizeof told, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof told)) {
        return size;
    }
    decoder::Message answer;
    ssize_t got = 0;
    do {
        got = recv(decoder::SocketFd, &answer, sizeof answer, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof answer) || answer.magic != decoder::Magic ||
        answer.kind != decoder::MessageKind::SizeNeeded) {
        return size;
    }
    return {answer.width, answer.height};
}

// The shared memory's pixels, mapped for the decoding to end in.
class ResultPixels {
public:
    explicit ResultPixels(int fd) : fd_(fd) {}
    ResultPixels(const ResultPixels&) = delete;
    ResultPixels& operator=(const ResultPixels&) = delete;
    ~ResultPixels() { Unmap(); }

    // Room for a picture of `size` (the same room when asked again for the
    // same size); null when it does not fit.
    uchar* For(const QSize& size) {
        if (!WithinPictureLimits(size.width(), size.height())) {
            return nullptr;
        }
        const std::size_t length = decoder::ResultHeaderBytes + static_cast<std::size_t>(size.width()) * 4 *
                                                                    static_cast<std::size_t>(size.height());
        if (base_ != nullptr && length == length_) {
            return Pixels();
        }
        Unmap();
        // Every page at once: cheaper than a fault for each.
        void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, 0);
        if (base == MAP_FAILED) {
            return nullptr;
        }
        base_ = base;
        length_ = length;
        return Pixels();
    }

    const uchar* Pixels() const {
        return base_ != nullptr ? static_cast<uchar*>(base_) + decoder::ResultHeaderBytes : nullptr;
    }
    uchar* Pixels() {
        return base_ != nullptr ? static_cast<uchar*>(base_) + decoder::ResultHeaderBytes : nullptr;
    }

private:
    void Unmap() {
        if (base_ != nullptr) {
            munmap(base_, length_);
            base_ = nullptr;
        }
    }

    int fd_;
    void* base_ = nullptr;
    std::size_t length_ = 0;
};

bool WriteAll(int fd, const void* bytes, std::size_t count, off_t offset) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = pwrite(fd, at, count, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

void SetReason(decoder::ResultHeader& header, const std::string& reason) {
    const std::size_t length = std::min(reason.size(), sizeof header.reason - 1);
    reason.copy(header.reason, length);
    header.reason[length] = '\0';
}

// The result's header, and its pixels unless the decoding ended in the
// shared memory already.
void WriteResult(int fd, const DecodedPicture& decoded, const ResultPixels& pixels) {
    decoder::ResultHeader header;
    header.error = decoded.error;
    header.fullWidth = decoded.fullSize.width;
    header.fullHeight = decoded.fullSize.height;
    const QImage& image = decoded.image;
    if (decoded.error == 0 && !image.isNull()) {
        header.width = image.width();
        header.height = image.height();
        header.format = image.format() == QImage::Format_RGB32 ? decoder::ResultFormat::Opaque
                                                               : decoder::ResultFormat::Premultiplied;
        const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
        for (int y = 0; y < image.height() && image.constBits() != pixels.Pixels(); ++y) {
            const off_t at =
                static_cast<off_t>(decoder::ResultHeaderBytes + rowBytes * static_cast<std::size_t>(y));
            if (!WriteAll(fd, image.constScanLine(y), rowBytes, at)) {
                header = decoder::ResultHeader{};
                header.error = ErrorNumber::OutOfMemory;
                SetReason(header, "no room to hand the picture over");
                break;
            }
        }
    } else {
        SetReason(header, decoded.reason);
    }
    WriteAll(fd, &header, sizeof header, 0);
}

} // namespace

int RunPictureDecoder(int argc, char** argv) {
    struct stat socketStatus {};
    if (argc < 2 || fstat(decoder::SocketFd, &socketStatus) != 0 || !S_ISSOCK(socketStatus.st_mode)) {
        std::fprintf(stderr, "%s: decodes pictures for nimbolo and nimbolo-saver, which start it\n",
                     argc > 0 ? argv[0] : "nimbolo-picture-decoder");
        return 2;
    }
    // Ends with the program that started it, also when that one is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(std::strtol(argv[1], nullptr, 10))) {
        return 1;
    }
    // One memory arena: threads would each reserve one in the limited
    // address space.
    mallopt(M_ARENA_MAX, 1);
    qInstallMessageHandler(WriteMessages);
    // A few threads for Qt's conversions: each takes a stack in the limited
    // address space.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), 4));
    PrepareDecoders();
    WarmUpDecoders();
    std::optional<Received> received = ReceiveRequest();
    if (!received) {
        return 3;
    }
    // Only an SVG draws text, and needs a GUI application for it: made
    // for one, with the fonts it most likely names.
    std::optional<QGuiApplication> application;
    int qtArgc = 1;
    if (MaybeSvg(received->picture.Get())) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application.emplace(qtArgc, argv);
        LoadCommonFonts();
    }
    LimitProcess({AddressSpaceGrowth, CpuSeconds});
    RefuseOutsideAccess();
    decoding = true;
    const DecodeDepth depth = received->request.pixels != 0 ? DecodeDepth::Pixels : DecodeDepth::Header;
    const PictureSizeNeed need =
        received->request.asksSize != 0 ? PictureSizeNeed(AskSizeNeeded) : PictureSizeNeed{};
    {
        ResultPixels pixels(received->result.Get());
        const DecodedPicture decoded = DecodePicture(received->picture.Get(), depth, need,
                                                     [&](const QSize& size) { return pixels.For(size); });
        WriteResult(received->result.Get(), decoded, pixels);
    }
    // Everything written and let go of: the program need not wait for the
    // end of this process.
    std::fflush(stderr);
    const decoder::Message done{decoder::Magic, decoder::MessageKind::Done, 0, 0};
    send(decoder::SocketFd, &done, sizeof done, MSG_NOSIGNAL);
    // Qt's own teardown has nothing to give back that the end of the process
    // does not.
    _exit(0);
}

} // namespace nimbolo
