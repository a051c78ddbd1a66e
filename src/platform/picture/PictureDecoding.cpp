// Decoding a picture file: the format from the content, the sizes checked
// before decoding, the file checked for completeness where Qt's reader would
// fill a cut-off picture and report success (bitmaps, JPEG).
#include "platform/picture/PictureDecoding.h"

#include "common/RuntimeError.h"
#include "platform/picture/BitmapHeader.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

#include <sys/stat.h>
#include <unistd.h>

namespace nimbolo {

namespace {

// Whether a format, as Qt's readers name it, is one the box loads: PNG, JPEG,
// GIF, WebP, TIFF, SVG, XPM, PBM/PGM/PPM, BMP/DIB, ICO and CUR.
bool AcceptedPictureFormat(const QByteArray& format) {
    static constexpr std::array<const char*, 17> Accepted{"png", "jpeg", "jpg",  "gif", "webp", "tiff",
                                                          "tif", "svg",  "svgz", "xpm", "pbm",  "pgm",
                                                          "ppm", "bmp",  "dib",  "ico", "cur"};
    for (const char* name : Accepted) {
        if (format == name) {
            return true;
        }
    }
    return false;
}

// The bytes of a file one at a time, read in large blocks from its own
// offset, so that the reader's position on the same file is left alone.
class ByteReader {
public:
    explicit ByteReader(int fd) : fd_(fd) {}

    // The next byte, or -1 at the end of the file.
    int Next() {
        if (at_ == filled_ && !Refill()) {
            return -1;
        }
        return block_[at_++];
    }

    // Skips `count` bytes; false when the file ends first.
    bool Skip(std::int64_t count) {
        const auto buffered = static_cast<std::int64_t>(filled_ - at_);
        if (count <= buffered) {
            at_ += static_cast<std::size_t>(count);
            return true;
        }
        at_ = filled_;
        offset_ += count - buffered;
        struct stat status {};
        return fstat(fd_, &status) == 0 && offset_ <= status.st_size;
    }

    // Moves on to the next 0xFF byte; false when the file ends first.
    bool FindMarkerByte() {
        for (;;) {
            if (at_ == filled_ && !Refill()) {
                return false;
            }
            const void* found = std::memchr(block_.data() + at_, 0xFF, filled_ - at_);
            if (found != nullptr) {
                at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - block_.data()) + 1;
                return true;
            }
            at_ = filled_;
        }
    }

private:
    bool Refill() {
        const ssize_t got = pread(fd_, block_.data(), BlockBytes, offset_);
        at_ = 0;
        filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        offset_ += static_cast<off_t>(filled_);
        return filled_ > 0;
    }

    static constexpr std::size_t BlockBytes = 64 * 1024;
    int fd_;
    off_t offset_ = 0;
    std::array<std::uint8_t, BlockBytes> block_{};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

// Whether a JPEG file reaches its end-of-image marker after its first scan.
// Qt's reader decodes a cut-off JPEG as grey below the cut and reports
// success. Segments before the scan (where an EXIF thumbnail keeps an end
// marker of its own) are skipped by their lengths; inside scan data a 0xFF is
// followed by 0x00, a restart marker or fill bytes.
bool JpegFileComplete(int fd) {
    ByteReader bytes(fd);
    if (bytes.Next() != 0xFF || bytes.Next() != 0xD8) {
        return false;
    }
    bool inScan = false;
    for (;;) {
        if (inScan && !bytes.FindMarkerByte()) {
            return false;
        }
        if (!inScan && bytes.Next() != 0xFF) {
            return false;
        }
        int marker = bytes.Next();
        while (marker == 0xFF) {
            marker = bytes.Next();
        }
        if (marker < 0) {
            return false;
        }
        if (marker == 0xD9) {
            return true;
        }
        if (inScan && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))) {
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        const int high = bytes.Next();
        const int low = bytes.Next();
        if (high < 0 || low < 0 || (high << 8 | low) < 2) {
            return false;
        }
        if (!bytes.Skip((high << 8 | low) - 2)) {
            return false;
        }
        inScan = marker == 0xDA || inScan;
    }
}

// Reads the header of a bitmap file and checks its length against it (see
// BitmapHeader.h).
bool BitmapFileOnDiskComplete(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size < 0) {
        return false;
    }
    std::array<std::uint8_t, BitmapHeaderBytes> header{};
    const ssize_t got = pread(fd, header.data(), header.size(), 0);
    if (got < 0) {
        return false;
    }
    return BitmapFileComplete(std::span(header.data(), static_cast<std::size_t>(got)),
                              static_cast<std::uint64_t>(status.st_size));
}

bool IconFormat(const QByteArray& format) {
    return format == "ico" || format == "cur";
}

bool JpegFormat(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

[[noreturn]] void Refuse(int number, std::string reason) {
    throw RuntimeError(number, std::move(reason));
}

std::string SizeText(const QSize& size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
}

void CheckSize(const QSize& size) {
    if (!size.isValid() || size.isEmpty()) {
        Refuse(ErrorNumber::InvalidFileFormat, "damaged: it gives no size");
    }
    if (!WithinPictureLimits(size.width(), size.height())) {
        Refuse(ErrorNumber::OutOfMemory,
               SizeText(size) + " is more than the 32767 a side or 2^26 in all shown");
    }
}

// An icon or cursor file may hold several pictures: the one with the most
// pixels (the first of equals) is read.
void ChooseLargestIcon(QImageReader& reader) {
    const int count = reader.imageCount();
    int best = 0;
    qint64 bestPixels = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) {
            continue;
        }
        const QSize size = reader.size();
        const qint64 pixels = size.isValid() ? qint64{size.width()} * size.height() : -1;
        if (pixels > bestPixels) {
            best = i;
            bestPixels = pixels;
        }
    }
    if (count > 0 && !reader.jumpToImage(best)) {
        Refuse(ErrorNumber::InvalidFileFormat, "damaged: its pictures cannot be read");
    }
}

// The stored size as the picture is shown: an orientation that turns it a
// quarter swaps its sides.
QSize Upright(const QSize& stored, QImageIOHandler::Transformations turn) {
    return turn.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

int DividedUp(int value, int divisor) {
    return (value + divisor - 1) / divisor;
}

// A JPEG decoded at 1/8, 1/4 or 1/2 of its stored size in libjpeg's own
// scaling (whole 8 x 8 blocks reduced as they are decoded), the smallest of
// these that still covers `needed` (upright). The clip rectangle, rounded out
// to whole scaled pixels, makes Qt's reader take exactly that scale and keep
// libjpeg's size (the size divided, rounded up), without a second scaling.
void ReduceJpeg(QImageReader& reader, const QSize& stored, const QSize& needed) {
    const QSize wanted = Upright(needed, reader.transformation());
    for (const int divisor : {8, 4, 2}) {
        const QSize reduced(DividedUp(stored.width(), divisor), DividedUp(stored.height(), divisor));
        if (reduced.width() >= wanted.width() && reduced.height() >= wanted.height()) {
            reader.setScaledSize(reduced);
            reader.setClipRect(QRect(0, 0, reduced.width() * divisor, reduced.height() * divisor));
            return;
        }
    }
}

// The format the box takes a picture in: RGB32 when it is opaque,
// premultiplied ARGB32 otherwise.
QImage::Format BoxFormat(const QImage& picture) {
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Rows of at most this many pixels are converted at a time: Qt converts so
// few on the calling thread, and they stay in the cache.
constexpr int BandPixels = 65535;

// The picture in `format`, written into `bits` (rows of width * 4 bytes),
// which may be the picture's own pixels: converted a band of rows at a time,
// so that no third copy is made.
void ConvertInto(const QImage& picture, QImage::Format format, uchar* bits) {
    const int width = picture.width();
    const auto rowBytes = static_cast<qsizetype>(width) * 4;
    const int bandRows = std::max(1, BandPixels / width);
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        QImage band(picture.constScanLine(top), width, rows, picture.bytesPerLine(), picture.format());
        band.setColorTable(picture.colorTable());
        const QImage converted = band.convertToFormat(format);
        if (converted.isNull()) {
            Refuse(ErrorNumber::OutOfMemory, "no memory to convert it");
        }
        for (int y = 0; y < rows; ++y) {
            std::memcpy(bits + (top + y) * rowBytes, converted.constScanLine(y),
                        static_cast<std::size_t>(rowBytes));
        }
    }
}

// The picture in the box's format: where `memory` gives room, there
// (`decodedThere` when the reader decoded into it already); otherwise
// converted in place where the formats allow.
QImage InBoxFormat(QImage picture, const PixelMemory& memory, bool decodedThere) {
    const QImage::Format format = BoxFormat(picture);
    if (decodedThere && picture.format() == format) {
        return picture;
    }
    uchar* bits = decodedThere ? picture.bits() : memory ? memory(picture.size()) : nullptr;
    if (bits == nullptr) {
        if (picture.format() != format) {
            picture = std::move(picture).convertToFormat(format);
        }
        if (picture.isNull()) {
            Refuse(ErrorNumber::OutOfMemory, "no memory to convert it");
        }
        return picture;
    }
    ConvertInto(picture, format, bits);
    return QImage(bits, picture.width(), picture.height(), static_cast<qsizetype>(picture.width()) * 4,
                  format);
}

// Room for the reader to decode into directly: when it delivers four bytes a
// pixel at the size it reads, without turning the picture after.
QImage DirectTarget(const QImageReader& reader, const QSize& stored, const PixelMemory& memory) {
    const QSize size = reader.scaledSize().isValid() ? reader.scaledSize() : stored;
    const QImage::Format format = reader.imageFormat();
    const bool fourBytes = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                           format == QImage::Format_ARGB32_Premultiplied;
    if (!memory || !fourBytes || reader.transformation() != QImageIOHandler::TransformationNone) {
        return {};
    }
    uchar* bits = memory(size);
    return bits != nullptr ? QImage(bits, size.width(), size.height(), size.width() * 4, format) : QImage();
}

DecodedPicture Decode(int fd, DecodeDepth depth, const PictureSizeNeed& need, const PixelMemory& memory) {
    QFile file;
    if (lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        Refuse(ErrorNumber::FileNotFound, "it cannot be read");
    }
    QImageReader reader(&file);
    const QByteArray format = reader.format();
    if (!AcceptedPictureFormat(format)) {
        Refuse(ErrorNumber::InvalidFileFormat, "it is not a picture of a kind shown here");
    }
    if (IconFormat(format)) {
        ChooseLargestIcon(reader);
    }
    // The size before any pixels are decoded. An orientation that turns the
    // picture swaps its sides, which the limits do not mind.
    const QSize stored = reader.size();
    CheckSize(stored);
    if ((format == "bmp" || format == "dib") && !BitmapFileOnDiskComplete(fd)) {
        Refuse(ErrorNumber::InvalidFileFormat, "damaged or cut short");
    }
    if (JpegFormat(format) && !JpegFileComplete(fd)) {
        Refuse(ErrorNumber::InvalidFileFormat, "damaged or cut short");
    }
    DecodedPicture decoded;
    const QSize upright = Upright(stored, reader.transformation());
    decoded.fullSize = {upright.width(), upright.height()};
    if (depth == DecodeDepth::Header) {
        return decoded;
    }
    if (need && JpegFormat(format)) {
        const PictureSize needed = need(decoded.fullSize);
        ReduceJpeg(reader, stored, QSize(needed.width, needed.height));
    }
    reader.setAutoTransform(true);
    // Qt's readers decode into a picture they are given when its size and
    // format are the ones they read.
    QImage picture = DirectTarget(reader, stored, memory);
    const uchar* direct = picture.constBits();
    if (!reader.read(&picture) || picture.isNull()) {
        Refuse(ErrorNumber::InvalidFileFormat,
               "damaged or cut short (" + reader.errorString().toStdString() + ")");
    }
    // What was decoded is checked too: a reader may deliver another size than
    // it announced.
    CheckSize(picture.size());
    const bool decodedThere = direct != nullptr && picture.constBits() == direct;
    decoded.image = InBoxFormat(std::move(picture), memory, decodedThere);
    return decoded;
}

} // namespace

void PrepareDecoders() {
    // Four bytes a pixel at the pixel limit.
    QImageReader::setAllocationLimit(static_cast<int>(MaxPicturePixels * 4 / (1024 * 1024)));
    // Deciding a format from content asks every plugin in turn, which loads
    // them all; an empty buffer is enough for that.
    QByteArray nothing;
    QBuffer buffer(&nothing);
    buffer.open(QIODevice::ReadOnly);
    QImageReader probe(&buffer);
    [[maybe_unused]] const QByteArray format = probe.format();
}

DecodedPicture DecodePicture(int fd, DecodeDepth depth, const PictureSizeNeed& need,
                             const PixelMemory& memory) {
    try {
        return Decode(fd, depth, need, memory);
    } catch (const RuntimeError& failure) {
        DecodedPicture failed;
        failed.error = failure.Number();
        failed.reason = failure.Description();
        return failed;
    } catch (const std::bad_alloc&) {
        DecodedPicture failed;
        failed.error = ErrorNumber::OutOfMemory;
        failed.reason = "no memory to decode it";
        return failed;
    }
}

} // namespace nimbolo
