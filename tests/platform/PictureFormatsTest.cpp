// Picture files of every kind the box reads, made by the tests: each format
// loads at its size and colours whatever the file is called, a picture's own
// transparency survives as an alpha plane with exact blending, an EXIF
// orientation turns a photo upright, an icon file flies its largest entry, and
// every format cut short (or claiming an absurd size) is refused, leaving the
// box black as it was.
#include "PictureBoxFailure.h"
#include "common/RuntimeError.h"
#include "platform/picture/PictureBox.h"
#include "support/EncodedPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

using test::Encoded;

constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef White = RGB(255, 255, 255);

// 16 x 8: the left half one colour, the right half another.
QImage Halves(QRgb left, QRgb right, QImage::Format format = QImage::Format_RGB32) {
    // The image is built opaque by default, so every pixel, including those the loop overwrites,
    // starts as the left colour.
    QImage image(16, 8, format);
    image.fill(left);
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < 16; ++x) {
            image.setPixel(x, y, right);
        }
    }
    return image;
}

// Red and blue halves as an 8-bit GIF with a two-colour palette.
QByteArray HalvesGif() {
    static const unsigned char bytes[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x10, 0x00, 0x08, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
        0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
        0x00, 0x00, 0x10, 0x00, 0x08, 0x00, 0x00, 0x02, 0x13, 0x84, 0x6f, 0xa1, 0xab, 0x88, 0xcc,
        0xdc, 0x81, 0x4b, 0x26, 0x1a, 0x2c, 0xc0, 0xd9, 0x72, 0xfd, 0x79, 0x58, 0x01, 0x00, 0x3b};
    // The array is raw bytes rather than a C string, so `sizeof bytes` counts every byte and no
    // terminator is added or needed.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The viewBox stays 16 by 8 while width and height are pasted in as given, so a caller can declare
// any rendered size without changing the two rectangles.
QByteArray HalvesSvg(const char* width, const char* height) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='") + width + "' height='" + height +
           "' viewBox='0 0 16 8'><rect width='8' height='8' fill='#ff0000'/>"
           "<rect x='8' width='8' height='8' fill='#0000ff'/></svg>";
}

// A JPEG with an APP1 EXIF block that holds only an orientation tag.
QByteArray WithExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray exif("Exif\0\0", 6);
    // Little-endian TIFF header, the first directory at offset 8 ...
    exif.append("II*\0\x08\0\0\0", 8);
    // ... with one entry: tag 0x0112 (orientation), type SHORT, count 1.
    exif.append("\x01\0\x12\x01\x03\0\x01\0\0\0", 10);
    // The orientation is written low byte first to match the little-endian "II" header, filling
    // the first two bytes of the entry's four-byte value field.
    exif.append(static_cast<char>(orientation & 0xFF));
    exif.append(static_cast<char>(orientation >> 8));
    // Two zero bytes pad the value field and four more give a next-directory offset of zero, so
    // the block ends after this one directory.
    exif.append("\0\0\0\0\0\0", 6);
    QByteArray segment("\xFF\xE1", 2);
    // JPEG segment lengths count their own two length bytes but not the marker: here 6 + 8 + 10 +
    // 2 + 6 = 32 bytes of EXIF plus 2 gives 34, written high byte first.
    const int length = static_cast<int>(exif.size()) + 2;
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xFF));
    segment.append(exif);
    // The segment goes right after the two-byte start-of-image marker, ahead of every segment the
    // encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// An icon file with one entry per image, built from single-entry files.
QByteArray IconFile(const std::vector<QImage>& images) {
    std::vector<QByteArray> singles;
    for (const QImage& image : images) {
        singles.push_back(Encoded(image, "ICO"));
    }
    QByteArray directory("\0\0\x01\0", 4);
    // The count field is a single byte, so this builder only works for fewer than 256 images.
    directory.append(static_cast<char>(images.size()));
    directory.append('\0');
    QByteArray data;
    // Every directory entry sits before any image data, so the data starts after 6 header bytes
    // plus 16 per entry: for three images, the first data begins at 54.
    const int headerBytes = 6 + 16 * static_cast<int>(images.size());
    for (const QByteArray& single : singles) {
        // Each single-entry file holds its directory entry at bytes 6 to 21 and its image data
        // from byte 22 on; the entry is copied and only its data offset is rewritten.
        QByteArray entry = single.mid(6, 16);
        const int offset = headerBytes + static_cast<int>(data.size());
        for (int i = 0; i < 4; ++i) {
            // Bytes 12 to 15 of an entry hold the data offset, low byte first.
            entry[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        }
        directory.append(entry);
        data.append(single.mid(22));
    }
    return directory + data;
}

class Files : public testing::Test {
protected:
    // The directory and every file written into it belong to one test and are removed with the
    // fixture.
    QTemporaryDir folder;

    std::string Write(const char* name, const QByteArray& bytes) const {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function
        // that returns a value; the QFile closes at scope end, so the bytes are on disk before the
        // path is returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    }

    // This is the largest difference over the three colour bytes. For example, RGB(250, 3, 0)
    // against pure red gives max(5, 3, 0) = 5.
    static int Distance(ColorRef a, ColorRef b) {
        int most = 0;
        for (const int shift : {0, 8, 16}) {
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF)));
        }
        return most;
    }
};

// --- Every format, by content -------------------------------------------------

struct FormatCase {
    const char* name;
    // This is called once per test run, so each case builds its bytes fresh.
    std::function<QByteArray()> bytes;
    ColorRef left;
    ColorRef right;
    // This is the largest Distance allowed per sample: 0 for lossless formats, and 12 for the
    // lossy JPEG and WebP encodings.
    int tolerance;
};

// This lets gtest print a case by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    return out << c.name;
}

const QRgb RedPixel = qRgb(255, 0, 0);
const QRgb BluePixel = qRgb(0, 0, 255);
const ColorRef Red = RGB(255, 0, 0);
const ColorRef Blue = RGB(0, 0, 255);

const FormatCase FormatCases[] = {
    {"Png", [] { return Encoded(Halves(RedPixel, BluePixel), "PNG"); }, Red, Blue, 0},
    {"Jpeg", [] { return Encoded(Halves(RedPixel, BluePixel), "JPEG", 100); }, Red, Blue, 12},
    {"Gif", [] { return HalvesGif(); }, Red, Blue, 0},
    {"WebP", [] { return Encoded(Halves(RedPixel, BluePixel), "WEBP", 100); }, Red, Blue, 12},
    {"Tiff", [] { return Encoded(Halves(RedPixel, BluePixel), "TIFF"); }, Red, Blue, 0},
    {"Svg", [] { return HalvesSvg("16", "8"); }, Red, Blue, 0},
    {"Xpm", [] { return Encoded(Halves(RedPixel, BluePixel), "XPM"); }, Red, Blue, 0},
    {"Ppm", [] { return Encoded(Halves(RedPixel, BluePixel), "PPM"); }, Red, Blue, 0},
    {"Pgm",
     [] {
         return Encoded(
             Halves(qRgb(64, 64, 64), qRgb(200, 200, 200)).convertToFormat(QImage::Format_Grayscale8), "PGM");
     },
     RGB(64, 64, 64), RGB(200, 200, 200), 0},
    {"Pbm",
     [] {
         return Encoded(Halves(qRgb(0, 0, 0), qRgb(255, 255, 255)).convertToFormat(QImage::Format_Mono),
                        "PBM");
     },
     Black, White, 0},
    {"Bmp", [] { return Encoded(Halves(RedPixel, BluePixel), "BMP"); }, Red, Blue, 0},
};

class FormatTable : public Files, public testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTable, LoadsAtItsSizeAndColoursWhateverItsName) {
    const FormatCase& c = GetParam();
    // A name that says nothing: the content decides.
    const std::string path = Write("picture.dat", c.bytes());
    // The box starts at 3 by 3, so only AutoSize growing it to the picture's 16 by 8 makes the
    // size checks pass.
    PictureBox box(3, 3);
    box.SetBackColor(Black);
    box.SetAutoSize(true);
    ASSERT_EQ(FailureOf([&] { box.LoadPicture(path); }), std::nullopt);
    EXPECT_EQ(box.Width(), 16);
    EXPECT_EQ(box.Height(), 8);
    // Samples at x = 3 and x = 12 in rows 1 and 6 stay clear of the colour boundary at x = 8 and
    // of the picture's edges, where lossy encoders blur.
    for (const int y : {1, 6}) {
        EXPECT_LE(Distance(GetPixel(box.hDC(), 3, y), c.left), c.tolerance) << "left half, row " << y;
        EXPECT_LE(Distance(GetPixel(box.hDC(), 12, y), c.right), c.tolerance) << "right half, row " << y;
    }
    EXPECT_TRUE(box.PictureAlpha().IsEmpty()) << "an opaque picture has no alpha plane";
}

// The name generator turns each case's name into the test name, for example
// PictureFormats/FormatTable.Png.
INSTANTIATE_TEST_SUITE_P(PictureFormats, FormatTable, testing::ValuesIn(FormatCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Transparency ---------------------------------------------------------------

// One row of 4 pixels: transparent but green underneath, opaque red, blue at
// half opacity (128), opaque blue.
QImage AlphaRow() {
    // ARGB32 stores straight, not premultiplied, colour. Pixel 0 therefore keeps its green while
    // having zero alpha, which is what lets the tests check that a hidden colour never shows.
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 255, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 255, 128));
    image.setPixel(3, 0, qRgba(0, 0, 255, 255));
    return image;
}

struct AlphaCase {
    const char* name;
    ColorRef background;
    ColorRef expected[4];
};

std::ostream& operator<<(std::ostream& out, const AlphaCase& c) {
    return out << c.name;
}

const AlphaCase AlphaCases[] = {
    // Over black the box holds premultiplied colours: 255 * 128 / 255 = 128.
    {"OverBlack", Black, {Black, Red, RGB(0, 0, 128), Blue}},
    // Over white: 255 * 127 / 255 = 127 of white shows through the half.
    {"OverWhite", White, {White, Red, RGB(127, 127, 255), Blue}},
};

class AlphaTable : public Files, public testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaTable, TransparentColoursNeverShowAndEdgesBlend) {
    const AlphaCase& c = GetParam();
    const std::string path = Write("alpha.png", Encoded(AlphaRow(), "PNG"));
    // The 1 by 1 box grows to the 4 by 1 row through AutoSize, which is why all four pixels can be
    // read.
    PictureBox box(1, 1);
    box.SetBackColor(c.background);
    box.SetAutoSize(true);
    box.LoadPicture(path);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(GetPixel(box.hDC(), x, 0), c.expected[x]) << "pixel " << x;
    }
    const AlphaPlane& alpha = box.PictureAlpha();
    ASSERT_EQ(alpha.width, 4);
    ASSERT_EQ(alpha.height, 1);
    // The plane keeps the file's alpha exactly, including 0 for the green pixel that the drawing
    // replaced with the background.
    EXPECT_EQ(std::vector<std::uint8_t>(alpha.values.begin(), alpha.values.end()),
              (std::vector<std::uint8_t>{0, 255, 128, 255}));
}

INSTANTIATE_TEST_SUITE_P(PictureFormats, AlphaTable, testing::ValuesIn(AlphaCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Files, TheAlphaPlaneGoesWithThePictureAndAnOpaqueAlphaIsNone) {
    PictureBox box(1, 1);
    box.SetBackColor(Black);
    box.SetAutoSize(true);
    box.LoadPicture(Write("alpha.png", Encoded(AlphaRow(), "PNG")));
    ASSERT_FALSE(box.PictureAlpha().IsEmpty());
    // The box is resized after the load with AutoSize still on, and the alpha is checked again to
    // show it still survives.
    box.SetSize(8, 2);
    EXPECT_FALSE(box.PictureAlpha().IsEmpty()) << "resizing keeps the drawing and its alpha";
    box.ClearPicture();
    EXPECT_TRUE(box.PictureAlpha().IsEmpty());

    box.LoadPicture(Write("alpha.png", Encoded(AlphaRow(), "PNG")));
    // The picture is reloaded first so that Cls, not the earlier ClearPicture, is what empties the
    // plane.
    box.Cls();
    EXPECT_TRUE(box.PictureAlpha().IsEmpty()) << "clearing the box drops the picture";

    // An alpha channel that is opaque everywhere takes the opaque road.
    QImage opaque = Halves(qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255), QImage::Format_ARGB32);
    box.LoadPicture(Write("opaque.png", Encoded(opaque, "PNG")));
    // Every alpha value here is 255, so no plane is kept even though the PNG has an alpha channel.
    EXPECT_TRUE(box.PictureAlpha().IsEmpty());
    // Pixel (12, 4) lies in the right half, which shows that the opaque picture was still drawn.
    EXPECT_EQ(GetPixel(box.hDC(), 12, 4), Blue);
}

// --- Orientation and icon sizes ---------------------------------------------------

TEST_F(Files, AnExifOrientationTurnsThePhotoUpright) {
    // Stored sideways: red on the left, blue on the right; orientation 6 asks
    // for a quarter turn clockwise, which puts the left side on top.
    const QByteArray jpeg = Encoded(Halves(RedPixel, BluePixel), "JPEG", 100);
    PictureBox box(1, 1);
    box.SetAutoSize(true);
    box.LoadPicture(Write("photo.jpg", WithExifOrientation(jpeg, 6)));
    // A 16 by 8 photo turned a quarter becomes 8 by 16. The former left half (red) is now rows 0
    // to 7 and the right half (blue) rows 8 to 15, so y = 3 and y = 12 fall inside each.
    EXPECT_EQ(box.Width(), 8);
    EXPECT_EQ(box.Height(), 16);
    EXPECT_LE(Distance(GetPixel(box.hDC(), 4, 3), Red), 12);
    EXPECT_LE(Distance(GetPixel(box.hDC(), 4, 12), Blue), 12);
}

TEST_F(Files, AnIconFileFliesItsLargestEntry) {
    auto square = [](int side, QRgb colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    // The 48-pixel entry is placed in the middle, so picking the first or last entry would fail.
    const QByteArray icon = IconFile({square(16, qRgba(255, 0, 0, 255)), square(48, qRgba(0, 255, 0, 255)),
                                      square(32, qRgba(0, 0, 255, 255))});
    for (const char* name : {"three.ico", "three.cur"}) {
        QByteArray bytes = icon;
        if (std::string(name) == "three.cur") {
            // Byte 2 is the file-type field of the icon header: 1 marks an icon and 2 a cursor;
            // the rest of the file is unchanged.
            bytes[2] = 2;
        }
        PictureBox box(1, 1);
        box.SetAutoSize(true);
        box.LoadPicture(Write(name, bytes));
        EXPECT_EQ(box.Width(), 48) << name;
        EXPECT_EQ(box.Height(), 48) << name;
        // The corner (47, 47) exists only in the 48-pixel entry, and green is its colour.
        EXPECT_EQ(GetPixel(box.hDC(), 47, 47), RGB(0, 255, 0)) << name;
    }
}

// --- Broken and hostile files -------------------------------------------------------

// 64 x 64 with a different colour in every pixel, so that a file cut in half
// loses picture data, not just padding.
QImage Busy() {
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x * y) & 0xFF));
        }
    }
    return image;
}

QByteArray Half(const QByteArray& bytes) {
    // Integer division means an odd-sized file keeps the smaller half, for example 101 bytes
    // become 50.
    return bytes.left(bytes.size() / 2);
}

// The bytes are taken by value, so the caller's copy is untouched; the value is written high byte
// first into the four bytes starting at offset.
QByteArray WithBigEndian32(QByteArray bytes, int offset, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

struct BrokenCase {
    const char* name;
    std::function<QByteArray()> bytes;
    // This is the ErrorNumber that FailureOf must report for the case.
    int error;
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
    return out << c.name;
}

const BrokenCase BrokenCases[] = {
    {"PngCutShort", [] { return Half(Encoded(Busy(), "PNG")); }, ErrorNumber::InvalidFileFormat},
    {"JpegCutShort", [] { return Half(Encoded(Busy(), "JPEG", 95)); }, ErrorNumber::InvalidFileFormat},
    {"JpegWithoutScan", [] { return Encoded(Busy(), "JPEG", 95).left(200); }, ErrorNumber::InvalidFileFormat},
    {"GifCutShort", [] { return Half(HalvesGif()); }, ErrorNumber::InvalidFileFormat},
    {"WebPCutShort", [] { return Half(Encoded(Busy(), "WEBP", 90)); }, ErrorNumber::InvalidFileFormat},
    {"TiffCutShort", [] { return Half(Encoded(Busy(), "TIFF")); }, ErrorNumber::InvalidFileFormat},
    {"SvgCutShort", [] { return Half(HalvesSvg("16", "8")); }, ErrorNumber::InvalidFileFormat},
    {"XpmCutShort", [] { return Half(Encoded(Busy(), "XPM")); }, ErrorNumber::InvalidFileFormat},
    {"PpmCutShort", [] { return Half(Encoded(Busy(), "PPM")); }, ErrorNumber::InvalidFileFormat},
    {"BmpCutShort", [] { return Half(Encoded(Busy(), "BMP")); }, ErrorNumber::InvalidFileFormat},
    {"IcoCutShort", [] { return Half(Encoded(Busy(), "ICO")); }, ErrorNumber::InvalidFileFormat},
    // Sizes beyond the limits are refused before any pixels are decoded.
    {"SvgClaimingHugeSize", [] { return HalvesSvg("40000", "20000"); }, ErrorNumber::OutOfMemory},
    {"SvgClaimingTooManyPixels", [] { return HalvesSvg("20000", "10000"); }, ErrorNumber::OutOfMemory},
    {"PngClaimingHugeSize",
     [] { return WithBigEndian32(WithBigEndian32(Encoded(Busy(), "PNG"), 16, 60000), 20, 60000); },
     ErrorNumber::InvalidFileFormat},
    {"PpmClaimingHugeSize", [] { return QByteArray("P6\n60000 60000\n255\n") + QByteArray(64, 'x'); },
     ErrorNumber::InvalidFileFormat},
};

class BrokenTable : public Files, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTable, IsRefusedAndTheBoxStaysBlack) {
    const BrokenCase& c = GetParam();
    const std::string path = Write("broken.dat", c.bytes());
    // As sprite preparation loads: a black box that takes the picture's size.
    PictureBox box(5, 4);
    box.SetBackColor(Black);
    box.SetAutoSize(true);
    // FailureOf must report exactly the case's error, not merely some failure.
    EXPECT_EQ(FailureOf([&] { box.LoadPicture(path); }), c.error);
    // The size must still be 5 by 4: a refused load must not apply AutoSize, and every one of the
    // 20 pixels must keep the black background.
    EXPECT_EQ(box.Width(), 5);
    EXPECT_EQ(box.Height(), 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(GetPixel(box.hDC(), x, y), Black) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PictureFormats, BrokenTable, testing::ValuesIn(BrokenCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo
