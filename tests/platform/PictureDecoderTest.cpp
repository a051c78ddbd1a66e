// Pictures decoded in the decoder process. The program's side against a
// stand-in decoder that misbehaves on purpose (a crash, a hang, a result that
// does not add up, text that is not fit for a terminal): each is a picture
// that failed, with its reason, and no process is left behind. The real
// decoder: a JPEG decoded at libjpeg's own reduced sizes, a picture past
// Qt's default allocation limit, files out of reach of the sandbox, a
// decoder's warnings as one line, and the probe that reads only the kind and
// the size.
#include "platform/picture/PictureDecoder.h"
#include "PictureBoxFailure.h"
#include "common/RuntimeError.h"
#include "platform/picture/PictureBox.h"
#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFile.h"
#include "support/ChildProcess.h"
#include "support/EncodedPicture.h"
#include "support/StandardError.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbolo {
namespace {

using test::Encoded;

using test::HangLimit;
using test::StandardErrorOf;
using test::WaitFor;

// A temporary folder that holds the files each test writes; QTemporaryDir deletes it, with
// everything in it, when the Folder is destroyed.
class Folder {
public:
    // Writes the bytes under the given name and returns the full path; a failed open is reported
    // as a test failure but the path is still returned, so the caller goes on and fails later on a
    // missing file.
    std::string Write(const char* name, const QByteArray& bytes) const {
        const std::string path = Path(name);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::string Path(const char* name) const {
        return QDir(folder_.path()).filePath(QString::fromLatin1(name)).toStdString();
    }

private:
    QTemporaryDir folder_;
};

// Reads the first integer in the file; a missing file, a file without a number, or a number of
// zero or below all give no process id.
std::optional<pid_t> PidIn(const std::string& file) {
    std::ifstream in(file);
    int pid = 0;
    if (in >> pid && pid > 0) {
        return pid;
    }
    return std::nullopt;
}

// Whether the process has ended and been reaped (or never was).
bool Gone(pid_t pid) {
    // Signal 0 only checks that the process exists, and ESRCH means it does not; an ended child
    // that was never waited for still exists, so this is true only once the decoder has been
    // reaped.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// --- The stand-in decoder -----------------------------------------------------------

class FakeDecoder : public testing::Test {
protected:
    void SetUp() override { picture = folder.Write("picture.png", "any bytes: the stand-in reads none"); }
    // The mode variables are set per test with setenv, so they are cleared here to keep one test's
    // mode from reaching the next.
    void TearDown() override {
        unsetenv("FAKE_DECODER_MODE");
        unsetenv("FAKE_DECODER_PID_FILE");
    }
    void Mode(const char* mode) {
        // Overwrites any earlier value; the pid file tells each test which process the decoder
        // started, so it can check afterwards that this process is gone.
        setenv("FAKE_DECODER_MODE", mode, 1);
        setenv("FAKE_DECODER_PID_FILE", pidFile.c_str(), 1);
    }
    static std::string Fake() { return std::getenv("NIMBOLO_FAKE_DECODER"); }
    std::optional<pid_t> DecoderPid() const { return PidIn(pidFile); }
    // The process id the stand-in wrote into the first pixel of its picture.
    static pid_t PidInPicture(const DecodedPicture& decoded) {
        // Only the low 24 bits are kept, which drops the alpha byte: a pixel of 0xFF001092 gives
        // the process id 4242.
        return static_cast<pid_t>(decoded.image.pixel(0, 0) & 0xFFFFFFu);
    }

    Folder folder;
    std::string picture;
    // Initialised from folder, which works only because folder is declared above and so
    // constructed first.
    std::string pidFile = folder.Path("decoder.pid");
};

struct MisbehaviourRow {
    const char* name;
    const char* mode;
    const char* reason;
};

// Lets gtest print a row by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const MisbehaviourRow& row) {
    return out << row.name;
}

constexpr const char* DamagedResult = "the decoder gave back a damaged result";

const MisbehaviourRow Misbehaviours[] = {
    {"Crash", "crash", "the decoder crashed (Segmentation fault)"},
    {"ExitStatus", "exit", "the decoder failed (exit status 7)"},
    {"NoResultWritten", "nothing", DamagedResult},
    {"SizeBeyondTheLimits", "huge", DamagedResult},
    {"NegativeSize", "negative", DamagedResult},
    {"UnknownPixelFormat", "format", DamagedResult},
    {"NoFullSize", "fullsize", DamagedResult},
    {"ReasonWithControlCharacters", "reason", "bad ?[31mred?[0m?news"},
    {"UnknownErrorNumber", "unknown", "bad ?[31mred?[0m?news"},
};

class Misbehaving : public FakeDecoder, public testing::WithParamInterface<MisbehaviourRow> {};

// Whatever the mode, the result has no image, and the pid file proves a decoder was started, so
// that checking it is gone means something.
TEST_P(Misbehaving, IsAPictureThatFailedWithItsReason) {
    const MisbehaviourRow& row = GetParam();
    Mode(row.mode);
    PictureDecoder decoder(Fake());
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels);
    EXPECT_EQ(decoded.error, ErrorNumber::InvalidFileFormat);
    EXPECT_EQ(decoded.reason, row.reason);
    EXPECT_TRUE(decoded.image.isNull());
    const std::optional<pid_t> pid = DecoderPid();
    ASSERT_TRUE(pid);
    EXPECT_TRUE(Gone(*pid)) << "the decoder is reaped";
}

// The lambda names each instance after its row, so a failure reads as Misbehaving/Crash rather
// than a number.
INSTANTIATE_TEST_SUITE_P(PictureDecoder, Misbehaving, testing::ValuesIn(Misbehaviours),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FakeDecoder, AHangingDecoderIsKilledAndReapedAtTheTimeLimit) {
    Mode("sleep");
    PictureDecoder decoder(Fake());
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels);
    EXPECT_EQ(decoded.error, ErrorNumber::InvalidFileFormat);
    // The limit in the reason is the decoder's own; the test only waits that long once.
    EXPECT_EQ(decoded.reason, "the decoder took longer than 2 s");
    const std::optional<pid_t> pid = DecoderPid();
    ASSERT_TRUE(pid);
    EXPECT_TRUE(Gone(*pid));
}

TEST_F(FakeDecoder, TheSizeNeededIsAnsweredAndTheWarningsAreOneLine) {
    Mode("talk");
    PictureDecoder decoder(Fake());
    int asked = 0;
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels, [&](PictureSize size) {
        ++asked;
        EXPECT_EQ(size, (PictureSize{4000, 3000}));
        return PictureSize{1000, 750};
    });
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(decoded.image.size(), QSize(1000, 750));
    EXPECT_EQ(decoded.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(decoded.fullSize, (PictureSize{4000, 3000}));
    // Three warnings come back as the first one and a count of the others.
    EXPECT_EQ(decoded.warning, "first warning (and 2 more)");
    // The pixel carries the id of the process that decoded it, so this shows the decoding came
    // from the process that wrote the pid file.
    EXPECT_EQ(std::optional<pid_t>(PidInPicture(decoded)), DecoderPid());
}

TEST_F(FakeDecoder, ADecoderStartedAheadTakesTheNextPicture) {
    Mode("ready");
    PictureDecoder decoder(Fake());
    // Start launches a decoder before any picture is asked for; WaitFor polls until that process
    // has written its pid file.
    decoder.Start();
    ASSERT_TRUE(WaitFor([&] { return DecoderPid().has_value(); }));
    const pid_t ready = *DecoderPid();
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels);
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    // The same process decodes the picture, so no second decoder was started.
    EXPECT_EQ(PidInPicture(decoded), ready);
}

TEST_F(FakeDecoder, AReadyDecoderThatEndedIsReplaced) {
    Mode("ready");
    PictureDecoder decoder(Fake());
    decoder.Start();
    ASSERT_TRUE(WaitFor([&] { return DecoderPid().has_value(); }));
    const pid_t ready = *DecoderPid();
    // The ready decoder is killed and the test waits until it has ended, so Decode finds a dead
    // process rather than racing with it.
    ASSERT_EQ(kill(ready, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return test::ProcessEnded(ready); }));
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels);
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    // A different process decoded the picture, and Gone shows the killed one was also reaped
    // rather than left behind.
    EXPECT_NE(PidInPicture(decoded), ready);
    EXPECT_TRUE(Gone(ready));
}

TEST_F(FakeDecoder, AMissingDecoderProgramIsNamed) {
    // A path with no program behind it; the reason must name the program so the message shows what
    // could not be started.
    PictureDecoder decoder(folder.Path("no-decoder-here"));
    const DecodedPicture decoded = decoder.Decode(picture, DecodeDepth::Pixels);
    EXPECT_EQ(decoded.error, ErrorNumber::InvalidFileFormat);
    EXPECT_NE(decoded.reason.find("no-decoder-here cannot be started"), std::string::npos) << decoded.reason;
}

// Files that are not files are refused before any decoder sees them: a FIFO
// would block whoever opens it.
TEST_F(FakeDecoder, OnlyFilesAreOpened) {
    Mode("talk");
    const std::string fifo = folder.Path("fifo");
    // The FIFO must exist for the check to see a path that is not a regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PictureDecoder decoder(Fake());
    struct Row {
        std::string path;
        const char* reason;
    };
    // The folder's own path with an empty name is expected to be refused like the FIFO, while a
    // missing name and an empty path are not found at all.
    for (const Row& row : {Row{fifo, "not a file"}, Row{folder.Path(""), "not a file"},
                           Row{folder.Path("missing.png"), "no such file"}, Row{"", "no such file"}}) {
        const DecodedPicture decoded = decoder.Decode(row.path, DecodeDepth::Pixels);
        EXPECT_EQ(decoded.error, ErrorNumber::FileNotFound) << row.path;
        EXPECT_EQ(decoded.reason, row.reason) << row.path;
    }
    EXPECT_FALSE(DecoderPid()) << "no decoder was started";
}

// --- The real decoder -------------------------------------------------------------------

class RealDecoder : public testing::Test {
protected:
    // Goes through the decoder ForProcess returns; the default need is empty.
    static DecodedPicture Decode(const std::string& path, const PictureSizeNeed& need = {}) {
        return PictureDecoder::ForProcess().Decode(path, DecodeDepth::Pixels, need);
    }
    Folder folder;
};

// Every block a different colour, so that a reduced decoding shows which
// blocks it took.
QImage Busy(int width, int height) {
    // The red channel changes every pixel across, green every pixel down, and blue every 8 x 8
    // block, so pixels taken from the wrong place show up.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x / 8) * 31 + (y / 8) * 17) & 0xFF));
        }
    }
    return image;
}

// A JPEG of the stored size, the size the callback says is needed, and the size the decoding is
// expected to have.
struct ReductionRow {
    const char* name;
    QSize stored;
    QSize needed;
    QSize decoded;
};

std::ostream& operator<<(std::ostream& out, const ReductionRow& row) {
    return out << row.name;
}

// Scales run one eighth, a quarter, a half and whole, rounding up: 801 x 601 at an eighth is 101 x
// 76; 101 x 75 needed from 800 x 600 is wider than the eighth's 100, so a quarter, 200 x 150; 300
// x 151 is taller than the quarter's 150, so a half, 400 x 300.
const ReductionRow Reductions[] = {
    {"NothingNeededTakesAnEighth", {801, 601}, {0, 0}, {101, 76}},
    {"AnEighthCoversExactly", {800, 600}, {100, 75}, {100, 75}},
    {"APixelMoreTakesAQuarter", {800, 600}, {101, 75}, {200, 150}},
    {"SizesRoundUp", {801, 601}, {101, 76}, {101, 76}},
    {"AHalfForTheHeight", {800, 600}, {300, 151}, {400, 300}},
    {"MoreThanHalfTakesAll", {800, 600}, {401, 300}, {800, 600}},
    {"MoreThanAllTakesAll", {80, 60}, {1000, 1000}, {80, 60}},
};

class JpegReduction : public RealDecoder, public testing::WithParamInterface<ReductionRow> {};

// Decoded at a reduced size, a JPEG is exactly what libjpeg makes of it at
// that scale, its size divided and rounded up.
TEST_P(JpegReduction, TakesTheSmallestScaleThatCoversTheNeed) {
    const ReductionRow& row = GetParam();
    // Quality 90 keeps the encoder's output the same on every run, so the reference decoding
    // matches pixel for pixel.
    const QByteArray jpeg = Encoded(Busy(row.stored.width(), row.stored.height()), "JPEG", 90);
    const std::string path = folder.Write("photo.jpg", jpeg);
    PictureSize told;
    const DecodedPicture decoded = Decode(path, [&](PictureSize size) {
        told = size;
        return PictureSize{row.needed.width(), row.needed.height()};
    });
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    // The callback is told the stored size, and fullSize keeps it even when the image is smaller.
    EXPECT_EQ(told, (PictureSize{row.stored.width(), row.stored.height()}));
    EXPECT_EQ(decoded.fullSize, told);
    ASSERT_EQ(decoded.image.size(), row.decoded);

    // Where the scale divides the size evenly, Qt's reader asked for that
    // size takes the same scale and scales nothing after: the reference.
    const int divisor = row.stored.width() / row.decoded.width();
    if (row.stored.width() % divisor != 0 || row.stored.height() % divisor != 0) {
        return;
    }
    // QBuffer needs a mutable array, so the encoded bytes are copied.
    QByteArray bytes = jpeg;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(row.decoded);
    // Converted to the decoder's pixel format so pixels can be compared as values.
    const QImage reference = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), row.decoded);
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            ASSERT_EQ(decoded.image.pixel(x, y), reference.pixel(x, y)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PictureDecoder, JpegReduction, testing::ValuesIn(Reductions),
                         [](const auto& row) { return std::string(row.param.name); });

// Exif orientation 6 (a quarter turn): the size needed is upright, and so is
// the picture.
TEST_F(RealDecoder, ATurnedJpegIsReducedByItsUprightSize) {
    QByteArray jpeg = Encoded(Busy(800, 600), "JPEG", 90);
    // The Exif block already comes with its length, 32, given explicitly, because the bytes hold
    // zeros that would end a C string.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    QByteArray segment("\xFF\xE1", 2);
    // The segment's length is big-endian and counts its own two bytes: 32 + 2 is 34, written as
    // 0x00 then 0x22.
    segment.append(static_cast<char>((exif.size() + 2) >> 8));
    segment.append(static_cast<char>((exif.size() + 2) & 0xFF));
    // Inserted at offset 2, just after the start-of-image marker every JPEG opens with, so the
    // segment comes before the image data.
    jpeg.insert(2, segment + exif);
    const DecodedPicture decoded = Decode(folder.Write("turned.jpg", jpeg), [](PictureSize size) {
        // 600 x 800 is the upright size, the stored 800 x 600 turned; asking 150 x 200 is more
        // than the eighth's 75 x 100, so a quarter covers it.
        EXPECT_EQ(size, (PictureSize{600, 800}));
        return PictureSize{150, 200};
    });
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    EXPECT_EQ(decoded.image.size(), QSize(150, 200));
}

// Other formats are decoded whole, without asking.
TEST_F(RealDecoder, OtherFormatsAreDecodedWhole) {
    const std::string path = folder.Write("picture.png", Encoded(Busy(800, 600), "PNG"));
    bool asked = false;
    // The callback would hand back the full size, but a PNG must never ask.
    const DecodedPicture decoded = Decode(path, [&](PictureSize size) {
        asked = true;
        return size;
    });
    ASSERT_EQ(decoded.error, 0) << decoded.reason;
    EXPECT_FALSE(asked);
    EXPECT_EQ(decoded.image.size(), QSize(800, 600));
}

// 5800 x 5800 is within the 2^26 pixels shown, past Qt's default limit of
// 128 MiB for one picture.
TEST_F(RealDecoder, APictureWithinThePixelLimitIsDecoded) {
    // One colour from a palette: the file holds a byte a pixel, quick to
    // decode whatever the machine is doing meanwhile.
    QImage large(5800, 5800, QImage::Format_Indexed8);
    // A single palette entry, and fill with index 0, gives every pixel that colour.
    large.setColorTable({qRgb(200, 40, 160)});
    large.fill(0);
    // 5800 x 5800 is 33,640,000 pixels, under 2^26 (67,108,864); at four bytes a pixel that is
    // 134,560,000 bytes, just over the 134,217,728 of 128 MiB.
    const std::string path = folder.Write("large.png", Encoded(large, "PNG", 0));
    // Frees the test's own copy before decoding, so the process does not hold the picture twice.
    large = QImage();
    const DecodedPicture decoded = Decode(path);
    ASSERT_EQ(decoded.error, 0) << decoded.reason << " " << decoded.warning;
    EXPECT_EQ(decoded.image.size(), QSize(5800, 5800));
    // The last pixel is checked so a decoding cut short at the limit would fail here.
    EXPECT_EQ(decoded.image.pixel(5799, 5799), qRgb(200, 40, 160));
}

// The sandbox: a picture's reference to another file is not followed, where
// the same picture embedded is drawn. Outside the sandbox the reference is
// followed, which shows the fixture is sound.
TEST_F(RealDecoder, AnSvgCannotReachOtherFiles) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QByteArray png = Encoded(red, "PNG");
    const std::string referenced = folder.Write("red.png", png);
    // Builds an 8 x 8 SVG whose only content is an image taken from href, either a file path or
    // inline data.
    const auto svg = [](const QByteArray& href) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' "
               "height='8'><image width='8' height='8' xlink:href='" +
               href + "'/></svg>";
    };
    const std::string byName = folder.Write("by-name.svg", svg(QByteArray::fromStdString(referenced)));
    const std::string embedded = folder.Write("embedded.svg", svg("data:image/png;base64," + png.toBase64()));
    // A null image, or any other colour at the centre, counts as not drawn.
    const auto redAtCentre = [](const QImage& image) {
        return !image.isNull() && image.pixel(4, 4) == qRgb(255, 0, 0);
    };

    // DecodePicture is called directly on an open descriptor, in this process and outside the
    // sandbox, to show the file reference itself works.
    const int fd = open(byName.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(redAtCentre(DecodePicture(fd, DecodeDepth::Pixels).image)) << "followed outside the sandbox";
    close(fd);

    // The embedded picture is checked before the skip below, so it runs on every kernel.
    EXPECT_TRUE(redAtCentre(Decode(embedded).image)) << "embedded";
    std::ifstream seccomp("/proc/self/status");
    std::string status((std::istreambuf_iterator<char>(seccomp)), std::istreambuf_iterator<char>());
    // The Seccomp_filters field of /proc/self/status shows whether this kernel supports system
    // call filters; without them the sandbox could not refuse the file, so the last check is
    // skipped.
    if (status.find("Seccomp_filters:") == std::string::npos) {
        GTEST_SKIP() << "this kernel has no system call filters";
    }
    EXPECT_FALSE(redAtCentre(Decode(byName).image)) << "by name, from the sandbox";
}

// A TIFF with a tag libtiff does not know, which it warns about each time
// Qt's reader opens the file.
QByteArray TiffWithUnknownTag() {
    // A little-endian TIFF header whose first entry directory starts at byte 8, directly after it.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Appends a 16-bit value low byte first, as the II header requires; dword appends a 32-bit
    // value as two such words.
    const auto word = [&](int value) {
        tiff.append(static_cast<char>(value & 0xFF));
        tiff.append(static_cast<char>((value >> 8) & 0xFF));
    };
    const auto dword = [&](int value) {
        word(value & 0xFFFF);
        word((value >> 16) & 0xFFFF);
    };
    const int entries[][3] = {{256, 3, 2},   {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                              {273, 4, 134}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4}, {65000, 3, 7}};
    // The count of directory entries, which must match the ten rows of entries.
    word(10);
    // Each entry takes 12 bytes: tag, type, a count of one, and four bytes of value; a type 3
    // value is a word padded with a zero word to fill its four bytes.
    for (const auto& entry : entries) {
        word(entry[0]);
        word(entry[1]);
        dword(1);
        if (entry[1] == 3) {
            word(entry[2]);
            word(0);
        } else {
            dword(entry[2]);
        }
    }
    // A zero offset says no further directory follows.
    dword(0);
    tiff.append("\x10\x80\xC0\xF0", 4);
    return tiff;
}

TEST_F(RealDecoder, ADecodersWarningsAreOneLineNamingTheFile) {
    const std::string path = folder.Write("tagged.tif", TiffWithUnknownTag());
    // With auto size on, the box takes the picture's size, so its width shows the picture was
    // loaded.
    PictureBox box(1, 1);
    box.SetAutoSize(true);
    // Loading must not fail; all standard error written meanwhile is captured to count its lines.
    const std::string written =
        StandardErrorOf([&] { ASSERT_EQ(FailureOf([&] { box.LoadPicture(path); }), std::nullopt); });
    EXPECT_EQ(box.Width(), 2);
    // libtiff warns each time the file is opened, yet exactly one newline is expected, so every
    // warning has been joined into one line.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_NE(written.find("picture " + path + ": "), std::string::npos) << written;
    // 65000 is the unknown tag from the entries table, so the warning's own text is kept in the
    // line.
    EXPECT_NE(written.find("65000"), std::string::npos) << written;
}

TEST_F(RealDecoder, ARefusedPictureSaysWhyInOneLine) {
    const std::string path =
        folder.Write("huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40000' height='10'/>");
    PictureBox box(1, 1);
    const std::string written = StandardErrorOf(
        [&] { EXPECT_EQ(FailureOf([&] { box.LoadPicture(path); }), ErrorNumber::OutOfMemory); });
    // 40000 is past the 32767 allowed a side, so the picture is refused as out of memory; the
    // message starts with the program's short name from glibc and ends with a single newline.
    EXPECT_EQ(written, std::string(program_invocation_short_name) + ": picture " + path +
                           ": 40000 x 10 pixels is more than the 32767 a side or 2^26 in all shown\n");
}

// Bytes for a probed file and the problem expected, with no value meaning a readable picture.
struct ProbeRow {
    const char* name;
    // A function, so the bytes are built only when the row's test runs.
    std::function<QByteArray()> bytes;
    std::optional<std::string> problem;
};

std::ostream& operator<<(std::ostream& out, const ProbeRow& row) {
    return out << row.name;
}

const ProbeRow Probes[] = {
    {"Png", [] { return Encoded(Busy(16, 8), "PNG"); }, std::nullopt},
    {"Jpeg", [] { return Encoded(Busy(16, 8), "JPEG"); }, std::nullopt},
    {"Text", [] { return QByteArray("just some words\n"); }, "it is not a picture of a kind shown here"},
    {"JpegCutShort",
     [] {
         // Half the bytes of a valid JPEG, so the kind is recognisable but the data ends early.
         const QByteArray jpeg = Encoded(Busy(64, 64), "JPEG");
         return jpeg.left(jpeg.size() / 2);
     },
     "damaged or cut short"},
    {"SvgTooLarge",
     [] { return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='20000' height='10000'/>"); },
     "20000 x 10000 pixels is more than the 32767 a side or 2^26 in all shown"},
};

class Probing : public RealDecoder, public testing::WithParamInterface<ProbeRow> {};

// The probe reports its problem only in its result; nothing may reach standard error, not even
// library warnings.
TEST_P(Probing, SaysWhatIsWrongAndWritesNothing) {
    const ProbeRow& row = GetParam();
    // The file has no extension, so the probe has to tell the kind from the bytes.
    const std::string path = folder.Write("probed", row.bytes());
    std::optional<std::string> problem;
    const std::string written = StandardErrorOf([&] { problem = ProbePictureFile(path); });
    EXPECT_EQ(problem, row.problem);
    EXPECT_EQ(written, "");
}

INSTANTIATE_TEST_SUITE_P(PictureDecoder, Probing, testing::ValuesIn(Probes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RealDecoder, AMissingFileIsProbedAsSuch) {
    // A missing file is reported by the probe with the same words Decode uses.
    EXPECT_EQ(ProbePictureFile(folder.Path("nothing.png")), "no such file");
}

} // namespace
} // namespace nimbolo
