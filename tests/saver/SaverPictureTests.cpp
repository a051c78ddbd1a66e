// Pictures of every kind a Linux desktop holds, flown by nimbolo-saver in a
// host window: each format shows its colour on screen (a picture of 5800 x
// 5800 too), a picture's see-through pixels never show the colour they hide,
// a photo stored sideways with an orientation tag flies upright, an icon file
// with several sizes flies at its largest, and a broken file of each format
// leaves only the stars, with one line on standard error. Hostile pictures
// leave the show flying; a decoder that crashes gives the stars, and a stop
// during a decoding ends the saver and its decoder. The fixtures are made
// here, a few kilobytes each.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

// Qt comes before the fixture, whose Xlib defines macros Qt would trip on.
#include "SaverHostFixture.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr int PictureWidth = 48;
constexpr int PictureHeight = 36;
// The pictures' colour, far from the stars' greys and from black.
constexpr QRgb Colour = qRgb(200, 40, 160);
// What see-through pixels hold, which must never reach the screen.
constexpr QRgb HiddenColour = qRgb(0, 230, 230);

bool Near(unsigned long pixel, QRgb colour, int tolerance) {
    const int red = static_cast<int>((pixel >> 16) & 0xFF);
    const int green = static_cast<int>((pixel >> 8) & 0xFF);
    const int blue = static_cast<int>(pixel & 0xFF);
    return std::abs(red - qRed(colour)) <= tolerance && std::abs(green - qGreen(colour)) <= tolerance &&
           std::abs(blue - qBlue(colour)) <= tolerance;
}

QImage Solid(QRgb colour) {
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// 5800 x 5800 in one colour of a palette: past Qt's default limit for one
// picture, within the 2^26 pixels shown, a small file quick to decode.
QImage Large(QRgb colour) {
    QImage image(5800, 5800, QImage::Format_Indexed8);
    image.setColorTable({colour});
    image.fill(0);
    return image;
}

std::string Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return {};
    }
    return bytes.toStdString();
}

// A GIF of the solid colour, written here as Qt reads GIF but does not write
// it: a two-colour table and every pixel index 0, each code a clear code and
// a 0 so that the codes stay three bits wide.
std::string SolidGif(QRgb colour) {
    std::string gif = "GIF89a";
    const auto word = [&](int value) {
        gif += static_cast<char>(value & 0xFF);
        gif += static_cast<char>((value >> 8) & 0xFF);
    };
    word(PictureWidth);
    word(PictureHeight);
    gif += '\x80'; // a global table of two colours
    gif += '\0';
    gif += '\0';
    for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour), 0, 0, 0}) {
        gif += static_cast<char>(channel);
    }
    gif += ',';
    word(0);
    word(0);
    word(PictureWidth);
    word(PictureHeight);
    gif += '\0';
    gif += '\2'; // codes start three bits wide
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= value << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < PictureWidth * PictureHeight; ++i) {
        code(4);
        code(0);
    }
    code(5);
    if (count > 0) {
        data += static_cast<char>(bits & 0xFF);
    }
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

std::string SolidSvg(QRgb colour) {
    char fill[16];
    std::snprintf(fill, sizeof fill, "#%02x%02x%02x", qRed(colour), qGreen(colour), qBlue(colour));
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(PictureWidth) +
           "\" height=\"" + std::to_string(PictureHeight) +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"" + fill + "\"/></svg>";
}

// The picture in the colour with its surrounding field see-through, the
// field's pixels holding the hidden colour.
std::string SeeThroughPng() {
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            const bool body = x >= 12 && x < 36 && y >= 9 && y < 27;
            const QRgb colour = body ? Colour : HiddenColour;
            image.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), body ? 255 : 0));
        }
    }
    return Encode(image, "png");
}

// Upright, the colour above a band of the second colour; stored turned a
// quarter to the left with a tag that turns it back.
constexpr QRgb LowerColour = qRgb(40, 200, 220);

QImage UprightTwoBands() {
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            image.setPixel(x, y, y < PictureHeight / 2 ? Colour : LowerColour);
        }
    }
    return image;
}

std::string SidewaysJpeg() {
    const QImage stored = UprightTwoBands().transformed(QTransform().rotate(-90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    if (!writer.write(stored) || !bytes.startsWith("\xFF\xD8")) {
        return {};
    }
    // An Exif segment after the start marker whose one tag, the orientation,
    // says 6: turn a quarter to the right to show.
    static const char exif[] = "\xFF\xE1\x00\x22"
                               "Exif\0\0"
                               "MM\0\x2A\0\0\0\x08"
                               "\0\x01"
                               "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                               "\0\0\0\0";
    bytes.insert(2, QByteArray(exif, sizeof exif - 1));
    return bytes.toStdString();
}

// An icon file's entries: squares of one colour each, in the file's order.
struct IconEntry {
    int side;
    QRgb colour;
};

// The icon file written by hand, as Qt writes only one size: the directory,
// then each entry as a 32-bit bitmap (its height doubled for the mask that
// follows the colours, bottom row first) with an all-opaque mask.
std::string SolidIcon(const std::vector<IconEntry>& entries) {
    const auto word = [](std::string& into, int value) {
        into += static_cast<char>(value & 0xFF);
        into += static_cast<char>((value >> 8) & 0xFF);
    };
    const auto dword = [&](std::string& into, int value) {
        word(into, value & 0xFFFF);
        word(into, (value >> 16) & 0xFFFF);
    };
    std::vector<std::string> images;
    for (const IconEntry& entry : entries) {
        const int maskRow = (entry.side + 31) / 32 * 4;
        const int pixelBytes = entry.side * entry.side * 4 + maskRow * entry.side;
        std::string& image = images.emplace_back();
        dword(image, 40);
        dword(image, entry.side);
        dword(image, entry.side * 2);
        word(image, 1);
        word(image, 32);
        dword(image, 0);
        dword(image, pixelBytes);
        for (int unused = 0; unused < 4; ++unused) {
            dword(image, 0);
        }
        for (int pixel = 0; pixel < entry.side * entry.side; ++pixel) {
            for (const int channel : {qBlue(entry.colour), qGreen(entry.colour), qRed(entry.colour), 255}) {
                image += static_cast<char>(channel);
            }
        }
        image.append(static_cast<std::size_t>(maskRow * entry.side), '\0');
    }
    std::string icon;
    word(icon, 0);
    word(icon, 1);
    word(icon, static_cast<int>(entries.size()));
    int offset = 6 + 16 * static_cast<int>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A side of 256 is written as 0.
        icon += static_cast<char>(entries[i].side & 0xFF);
        icon += static_cast<char>(entries[i].side & 0xFF);
        icon += '\0';
        icon += '\0';
        word(icon, 1);
        word(icon, 32);
        dword(icon, static_cast<int>(images[i].size()));
        dword(icon, offset);
        offset += static_cast<int>(images[i].size());
    }
    for (const std::string& image : images) {
        icon += image;
    }
    return icon;
}

struct PictureRow {
    const char* name;
    const char* file;
    std::function<std::string()> make;
    // How far the screen's colour may be from the picture's (lossy formats).
    int tolerance;
};

std::ostream& operator<<(std::ostream& out, const PictureRow& row) {
    return out << row.name;
}

const PictureRow Formats[] = {
    {"Png", "picture.png", [] { return Encode(Solid(Colour), "png"); }, 0},
    {"Jpeg", "picture.jpg", [] { return Encode(Solid(Colour), "jpeg"); }, 12},
    {"Gif", "picture.gif", [] { return SolidGif(Colour); }, 0},
    {"WebP", "picture.webp", [] { return Encode(Solid(Colour), "webp"); }, 12},
    {"Tiff", "picture.tif", [] { return Encode(Solid(Colour), "tiff"); }, 0},
    {"Svg", "picture.svg", [] { return SolidSvg(Colour); }, 0},
    {"Xpm", "picture.xpm", [] { return Encode(Solid(Colour), "xpm"); }, 0},
    {"Ppm", "picture.ppm", [] { return Encode(Solid(Colour), "ppm"); }, 0},
    {"Bmp", "picture.bmp", [] { return Encode(Solid(Colour), "bmp"); }, 0},
    {"Ico", "picture.ico", [] { return Encode(Solid(Colour), "ico"); }, 0},
    {"PngOf5800Squared", "large.png", [] { return Encode(Large(Colour), "png"); }, 0},
};

// Each file's first bytes as its format has them, then nothing readable.
const PictureRow Broken[] = {
    {"Png", "broken.png", [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24); }, 0},
    {"Jpeg", "broken.jpg", [] { return std::string("\xFF\xD8\xFF\xE0 garbage"); }, 0},
    {"Gif", "broken.gif", [] { return std::string("GIF89a garbage"); }, 0},
    {"WebP", "broken.webp", [] { return std::string("RIFF\x10\0\0\0WEBPVP8 garbage", 20); }, 0},
    {"Tiff", "broken.tif", [] { return std::string("II*\0 garbage", 12); }, 0},
    {"Svg", "broken.svg", [] { return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" <<"); }, 0},
    {"Xpm", "broken.xpm", [] { return std::string("/* XPM */\nstatic char *x[] = { garbage"); }, 0},
    {"Ppm", "broken.ppm", [] { return std::string("P6\n48 36\n255\n"); }, 0},
    {"Bmp", "broken.bmp", [] { return std::string("BM garbage"); }, 0},
    {"Ico", "broken.ico", [] { return std::string("\0\0\1\0\1\0garbage", 13); }, 0},
};

class SaverPictures : public SaverHost {
protected:
    // The saver flying `file` (holding `bytes`) in a host window.
    struct Flight {
        HostWindow host;
        SettingsHome home{ShowSettings};
        std::unique_ptr<ChildProcess> saver;
    };
    std::unique_ptr<Flight> Fly(const std::string& file, const std::string& bytes) {
        return Fly(file, [&](const std::string& folder) { std::ofstream(folder + "/" + file) << bytes; });
    }
    // The saver (the one at `saver`, with `environment` besides its own)
    // flying `file`, which `make` writes into the folder it is given.
    std::unique_ptr<Flight> Fly(const std::string& file, const std::function<void(const std::string&)>& make,
                                const std::string& saver = Saver(),
                                const std::vector<std::string>& environment = {}) {
        auto flight = std::make_unique<Flight>();
        make(flight->home.Path());
        std::string text =
            ShowSettingsIn("65280", "ImageName=" + file + "\nImagePath=" + flight->home.Path() + "/\n");
        text.replace(text.find("IsImage=0"), 9, "IsImage=1");
        flight->home.Write("nimbolo/nimbolo.ini", text);
        std::vector<std::string> variables = flight->home.Environment();
        variables.insert(variables.end(), environment.begin(), environment.end());
        flight->saver = std::make_unique<ChildProcess>(
            saver, std::vector<std::string>{"--window-id", flight->host.Hex()}, variables);
        return flight;
    }

    // The lines the saver wrote on standard error that name `file`, and all
    // it wrote.
    static std::pair<int, std::string> LinesNaming(Flight& flight, const std::string& file) {
        const std::string written = flight.saver->StandardError();
        int naming = 0;
        std::size_t start = 0;
        while (start < written.size()) {
            const std::size_t end = std::min(written.find('\n', start), written.size());
            naming += written.substr(start, end - start).find(file) != std::string::npos ? 1 : 0;
            start = end + 1;
        }
        return {naming, written};
    }

    int Count(const Flight& flight, const std::function<bool(unsigned long)>& wanted) const {
        return CountPixels(flight.host.Id(), wanted);
    }
};

class SaverPictureFormats : public SaverPictures, public testing::WithParamInterface<PictureRow> {};

TEST_P(SaverPictureFormats, ThePictureFliesInItsColour) {
    const PictureRow& row = GetParam();
    const std::string bytes = row.make();
    ASSERT_FALSE(bytes.empty()) << "the fixture could not be written";
    const auto flight = Fly(row.file, bytes);
    const auto colour = [&](unsigned long p) { return Near(p, Colour, row.tolerance); };
    EXPECT_TRUE(WaitFor([&] { return Count(*flight, colour) > 0; })) << flight->saver->StandardError();
    EXPECT_TRUE(flight->saver->Running());
}

INSTANTIATE_TEST_SUITE_P(Pictures, SaverPictureFormats, testing::ValuesIn(Formats),
                         [](const testing::TestParamInfo<PictureRow>& row) {
                             return std::string(row.param.name);
                         });

class SaverBrokenPictures : public SaverPictures, public testing::WithParamInterface<PictureRow> {};

// Stars are greys: nothing of any colour is drawn.
bool Coloured(unsigned long p) {
    return ((p >> 16) & 0xFF) != ((p >> 8) & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
}

TEST_P(SaverBrokenPictures, OnlyStarsFlyAndOneLineSaysWhy) {
    const PictureRow& row = GetParam();
    const auto flight = Fly(row.file, row.make());
    EXPECT_TRUE(ShowsStars(flight->host.Id())) << flight->saver->StandardError();
    EXPECT_EQ(Count(*flight, Coloured), 0);
    EXPECT_TRUE(flight->saver->Running());
    const auto [naming, written] = LinesNaming(*flight, row.file);
    EXPECT_EQ(naming, 1) << written;
}

INSTANTIATE_TEST_SUITE_P(Pictures, SaverBrokenPictures, testing::ValuesIn(Broken),
                         [](const testing::TestParamInfo<PictureRow>& row) {
                             return std::string(row.param.name);
                         });

// Once the body shows, many frames follow, none with the hidden colour.
TEST_F(SaverPictures, SeeThroughPixelsNeverShowTheirColour) {
    const auto flight = Fly("logo.png", SeeThroughPng());
    const auto body = [](unsigned long p) { return Near(p, Colour, 0); };
    const auto hidden = [](unsigned long p) { return Near(p, HiddenColour, 40); };
    ASSERT_TRUE(WaitFor([&] { return Count(*flight, body) > 0; })) << flight->saver->StandardError();
    for (int look = 0; look < 30; ++look) {
        ASSERT_EQ(Count(*flight, hidden), 0) << "look " << look;
    }
}

// The upright picture has its first colour above the second: on screen the
// first colour lies over the second far more often than beside it.
TEST_F(SaverPictures, ASidewaysPhotoWithItsTagFliesUpright) {
    const std::string bytes = SidewaysJpeg();
    ASSERT_FALSE(bytes.empty());
    {
        // The fixture is stored sideways and turned upright by its tag.
        QByteArray data = QByteArray::fromStdString(bytes);
        QBuffer buffer(&data);
        QImageReader raw(&buffer);
        raw.setAutoTransform(false);
        ASSERT_EQ(raw.read().size(), QSize(PictureHeight, PictureWidth));
        buffer.seek(0);
        QImageReader turned(&buffer);
        turned.setAutoTransform(true);
        ASSERT_EQ(turned.read().size(), QSize(PictureWidth, PictureHeight));
    }
    const auto flight = Fly("photo.jpg", bytes);
    const auto upper = [](unsigned long p) { return Near(p, Colour, 24); };
    const auto lower = [](unsigned long p) { return Near(p, LowerColour, 24); };
    // The boundary between the bands is blurred by the compression and merged
    // where a level shrinks: the second colour is looked for a few pixels
    // away.
    constexpr int Reach = 4;
    int above = 0;
    int beside = 0;
    const bool seen = WaitFor([&] {
        XImage* image = XGetImage(X(), flight->host.Id(), 0, 0, 320, 240, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        const auto at = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < image->width && y < image->height
                       ? XGetPixel(image, x, y) & 0xFFFFFF
                       : 0UL;
        };
        above = 0;
        beside = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                if (!upper(at(x, y))) {
                    continue;
                }
                for (int step = 1; step <= Reach; ++step) {
                    above += lower(at(x, y + step)) ? 1 : 0;
                    beside += lower(at(x + step, y)) || lower(at(x - step, y)) ? 1 : 0;
                }
            }
        }
        XDestroyImage(image);
        return above >= 100;
    });
    EXPECT_TRUE(seen) << flight->saver->StandardError();
    EXPECT_GT(above, 4 * beside) << above << " above, " << beside << " beside";
}

// An icon of three sizes, the largest stored between the others: only the
// largest entry's colour ever shows, never the colour of the entry before it
// or after it.
TEST_F(SaverPictures, AThreeSizeIconFliesAtItsLargest) {
    constexpr QRgb MiddleColour = qRgb(30, 180, 60);
    constexpr QRgb SmallColour = qRgb(240, 160, 20);
    const std::vector<IconEntry> entries{{32, MiddleColour}, {256, Colour}, {16, SmallColour}};
    const std::string bytes = SolidIcon(entries);
    {
        // Every entry of the fixture reads as its size in its colour.
        QByteArray data = QByteArray::fromStdString(bytes);
        QBuffer buffer(&data);
        QImageReader reader(&buffer, "ico");
        ASSERT_EQ(reader.imageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(reader.jumpToImage(i)) << i;
            const QImage image = reader.read();
            const IconEntry& entry = entries[static_cast<std::size_t>(i)];
            ASSERT_EQ(image.size(), QSize(entry.side, entry.side)) << i;
            ASSERT_EQ(image.pixel(entry.side / 2, entry.side / 2), entry.colour) << i;
        }
    }
    const auto flight = Fly("icon.ico", bytes);
    const auto largest = [](unsigned long p) { return Near(p, Colour, 0); };
    const auto others = [&](unsigned long p) {
        return Near(p, MiddleColour, 40) || Near(p, SmallColour, 40);
    };
    // The picture shows, in whichever entry's colour was read; then many
    // frames follow with the largest entry's colour and no other.
    ASSERT_TRUE(WaitFor([&] { return Count(*flight, largest) > 0 || Count(*flight, others) > 0; }))
        << flight->saver->StandardError();
    int largestSeen = 0;
    for (int look = 0; look < 30; ++look) {
        ASSERT_EQ(Count(*flight, others), 0) << "look " << look;
        largestSeen += Count(*flight, largest);
    }
    EXPECT_GT(largestSeen, 0);
    EXPECT_TRUE(flight->saver->Running());
}

// A hostile picture never takes the show along: the stars fly, the saver
// runs on, at most one line names the file; a refused one shows nothing of
// its colour.
class SaverHostilePictures : public SaverPictures, public testing::WithParamInterface<HostilePicture> {};

TEST_P(SaverHostilePictures, TheShowFliesOn) {
    const HostilePicture& row = GetParam();
    const auto flight = Fly(row.file, [&](const std::string& folder) { row.make(folder); });
    EXPECT_TRUE(ShowsStars(flight->host.Id())) << flight->saver->StandardError();
    EXPECT_TRUE(flight->saver->Running());
    if (row.refused == true) {
        EXPECT_EQ(Count(*flight, Coloured), 0);
    }
    const auto [naming, written] = LinesNaming(*flight, row.file);
    EXPECT_LE(naming, 1) << written;
    if (row.refused == true) {
        EXPECT_EQ(naming, 1) << written;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SaverHostilePictures, testing::ValuesIn(HostilePictures()),
                         [](const testing::TestParamInfo<HostilePicture>& row) {
                             return std::string(row.param.name);
                         });

// A copy of the saver with the stand-in decoder of the tests beside it, which
// does what FAKE_DECODER_MODE says and writes its process id into
// FAKE_DECODER_PID_FILE once it has the picture.
class SaverWithFakeDecoder : public SaverPictures {
protected:
    void SetUp() override {
        SaverPictures::SetUp();
        namespace fs = std::filesystem;
        fs::copy_file(Saver(), saver_, fs::copy_options::overwrite_existing);
        fs::create_symlink(std::getenv("NIMBOLO_FAKE_DECODER"),
                           programs_.Path() + "/nimbolo-picture-decoder");
    }

    std::unique_ptr<Flight> FlyWith(const char* mode) {
        return Fly("picture.png",
                   [](const std::string& folder) { std::ofstream(folder + "/picture.png") << "bytes"; },
                   saver_, {std::string("FAKE_DECODER_MODE=") + mode, "FAKE_DECODER_PID_FILE=" + pidFile_});
    }

    std::optional<pid_t> DecoderPid() const {
        std::ifstream in(pidFile_);
        int pid = 0;
        return in >> pid && pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
    }

    TempFolder programs_;
    std::string saver_ = programs_.Path() + "/nimbolo-saver";
    std::string pidFile_ = programs_.Path() + "/decoder.pid";
};

TEST_F(SaverWithFakeDecoder, ADecoderThatCrashesLeavesTheStars) {
    const auto flight = FlyWith("crash");
    EXPECT_TRUE(ShowsStars(flight->host.Id())) << flight->saver->StandardError();
    EXPECT_EQ(Count(*flight, Coloured), 0);
    EXPECT_TRUE(flight->saver->Running());
    const auto [naming, written] = LinesNaming(*flight, "picture.png");
    EXPECT_EQ(naming, 1) << written;
    EXPECT_NE(written.find("the decoder crashed (Segmentation fault)"), std::string::npos) << written;
}

struct StopRow {
    const char* name;
    int signal;
};

std::ostream& operator<<(std::ostream& out, const StopRow& row) {
    return out << row.name;
}

class SaverStoppedWhileDecoding : public SaverWithFakeDecoder, public testing::WithParamInterface<StopRow> {};

// The decoder sleeps with the picture and would never end on its own: only
// the end of the saver ends it.
TEST_P(SaverStoppedWhileDecoding, EndsAndLeavesNoDecoderBehind) {
    const auto flight = FlyWith("sleep");
    ASSERT_TRUE(WaitFor([&] { return DecoderPid().has_value(); })) << flight->saver->StandardError();
    const pid_t decoder = *DecoderPid();
    ASSERT_EQ(kill(flight->saver->Pid(), GetParam().signal), 0);
    EXPECT_TRUE(WaitFor([&] { return !flight->saver->Running(); }));
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(decoder); })) << "decoder " << decoder << " still runs";
}

INSTANTIATE_TEST_SUITE_P(Pictures, SaverStoppedWhileDecoding,
                         testing::Values(StopRow{"Terminated", SIGTERM}, StopRow{"Killed", SIGKILL}),
                         [](const testing::TestParamInfo<StopRow>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace nimbolo::test
