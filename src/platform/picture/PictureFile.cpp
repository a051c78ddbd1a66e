// Reading a picture file: the format from the content, the sizes checked
// before decoding, the file checked for completeness where Qt's reader would
// fill a cut-off picture and report success (bitmaps, JPEG).
#include "platform/picture/PictureFile.h"

#include "common/RuntimeError.h"
#include "platform/picture/BitmapHeader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace nimbolo {

namespace {

// Reads the header of a bitmap file and checks its length against it (see
// BitmapHeader.h). A file that cannot be opened is not complete.
bool BitmapFileOnDiskComplete(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 fileSize = input.size();
    const QByteArray header = input.read(static_cast<qint64>(BitmapHeaderBytes));
    if (fileSize < 0) {
        return false;
    }
    return BitmapFileComplete(std::span(reinterpret_cast<const std::uint8_t*>(header.constData()),
                                        static_cast<std::size_t>(header.size())),
                              static_cast<std::uint64_t>(fileSize));
}

// The bytes of a file one at a time, read in large blocks.
class ByteReader {
public:
    explicit ByteReader(QFile& file) : file_(file) {}

    // The next byte, or -1 at the end of the file.
    int Next() {
        if (at_ == filled_ && !Refill()) {
            return -1;
        }
        return block_[at_++];
    }

    // Skips `count` bytes; false when the file ends first.
    bool Skip(qint64 count) {
        const qint64 buffered = filled_ - at_;
        if (count <= buffered) {
            at_ += static_cast<std::size_t>(count);
            return true;
        }
        count -= buffered;
        at_ = filled_;
        const qint64 target = file_.pos() + count;
        return target <= file_.size() && file_.seek(target);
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
        const qint64 got = file_.read(reinterpret_cast<char*>(block_.data()), qint64{BlockBytes});
        at_ = 0;
        filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return filled_ > 0;
    }

    static constexpr std::size_t BlockBytes = 64 * 1024;
    QFile& file_;
    std::array<std::uint8_t, BlockBytes> block_{};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

// Whether a JPEG file reaches its end-of-image marker after its first scan.
// Qt's reader decodes a cut-off JPEG as grey below the cut and reports
// success. Segments before the scan (where an EXIF thumbnail keeps an end
// marker of its own) are skipped by their lengths; inside scan data a 0xFF is
// followed by 0x00, a restart marker or fill bytes.
bool JpegFileComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    ByteReader bytes(file);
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

bool IconFormat(const QByteArray& format) {
    return format == "ico" || format == "cur";
}

void CheckSize(const QSize& size) {
    if (!size.isValid() || size.isEmpty()) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide ||
        qint64{size.width()} * size.height() > MaxPicturePixels) {
        throw RuntimeError(ErrorNumber::OutOfMemory);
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
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
}

} // namespace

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

QImage ReadPictureFile(std::string_view path) {
    const QString file = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (path.empty() || !QFileInfo(file).isFile()) {
        throw RuntimeError(ErrorNumber::FileNotFound);
    }
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!AcceptedPictureFormat(format)) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    if (IconFormat(format)) {
        ChooseLargestIcon(reader);
    }
    // The size before any pixels are decoded. An orientation that turns the
    // picture swaps its sides, which the limits do not mind.
    CheckSize(reader.size());
    if ((format == "bmp" || format == "dib") && !BitmapFileOnDiskComplete(file)) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    if ((format == "jpeg" || format == "jpg") && !JpegFileComplete(file)) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    reader.setAutoTransform(true);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        throw RuntimeError(ErrorNumber::InvalidFileFormat);
    }
    // What was decoded is checked too: a reader may deliver another size than
    // it announced.
    CheckSize(picture.size());
    return picture;
}

} // namespace nimbolo
