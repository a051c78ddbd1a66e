// Settings files in 8-bit text as Windows writes them (Windows-1252): read as
// text, saved back in Windows-1252 byte for byte, and saved as UTF-8 with a
// byte order mark once a value needs characters Windows-1252 lacks, every
// other line's text kept. Files that are UTF-8 stay UTF-8.
#include "settings/Settings.h"
#include "settings/TextFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nimbolo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A whole settings file (every key present, so a save changes only the lines
// whose values change) with a comment and a foreign section around it.
std::string SettingsText(const std::string& mark, const std::string& comment, const std::string& userText,
                         const std::string& other) {
    // The mark goes before everything else, with nothing between it and the comment. The blank
    // line before [other] and the [other] section are part of the expected bytes, so a save must
    // keep them as well.
    return mark + "; " + comment + "\r\n[nimbolo]\r\nPlayspeed=70\r\nNumPics=15\r\nUserText=" + userText +
           "\r\nUserColor=16711680\r\nUserFntNm=Arial\r\nUserFntBd=-1\r\nUserFntIt=-1\r\nUserFntSz=24\r\n"
           "UserFntSt=0\r\nUserFntUl=0\r\nShadEnabl=0\r\nStarEnabl=-1\r\nStockField=0\r\nRandColor=0\r\n"
           "NumStars=5\r\nIsImage=0\r\nImageName=\r\nImagePath=/app/\r\nTransPrnt=0\r\nSmoothMot=-1\r\n\r\n[other]\r\nName=" +
           other + "\r\n";
}

// One row is one file taken through load, an optional edit and save. saved holds the exact
// expected bytes, so a row without a change expects the file back unchanged.
struct EncodingRow {
    const char* name;
    std::string file;                   // the file's bytes
    std::string loaded;                 // UserText as read, in UTF-8
    std::optional<std::string> changed; // the user's new UserText, in UTF-8
    std::string saved;                  // the file's bytes after the save
};

// Shows the row's name in test output in place of a byte dump of its strings.
void PrintTo(const EncodingRow& row, std::ostream* out) {
    *out << row.name;
}

// The UTF-8 byte order mark. Rows pass it, or "", as SettingsText's first argument.
const std::string Mark = "\xEF\xBB\xBF";
// "café \x81" and "“x”" in Windows-1252 (0x81 is one of the five bytes it
// leaves undefined) and in UTF-8.
const std::string Comment1252 = "caf\xE9 \x81";
// The undefined byte 0x81 decodes to the code point with the same number, U+0081. That is how it
// survives when the file turns into UTF-8.
const std::string CommentUtf8 = "caf\xC3\xA9 \xC2\x81";
const std::string Other1252 = "\x93x\x94";
const std::string OtherUtf8 = "\xE2\x80\x9Cx\xE2\x80\x9D";

// Each test gets its own TempFolder, created by the fixture before the test and removed after it.
class Windows1252SettingsFile : public testing::TestWithParam<EncodingRow> {
protected:
    TempFolder folder_;
};

TEST_P(Windows1252SettingsFile, IsReadSavedAndSavedAgain) {
    const EncodingRow& row = GetParam();
    const std::string path = folder_.File("nimbolo.ini");
    WriteFile(path, row.file);

    Settings settings;
    // "/app/" is the same text as the ImagePath line in SettingsText.
    LoadSettings(settings, path, "/app/");
    // UserText is always compared in UTF-8, whatever the file's encoding. For example,
    // Windows-1252 FC DF loads as C3 BC C3 9F.
    EXPECT_EQ(settings.UserText, row.loaded);
    EXPECT_EQ(settings.Playspeed, 70);
    // Rows without a change save the loaded values unchanged, which checks that a save alone
    // rewrites nothing.
    if (row.changed) {
        settings.UserText = *row.changed;
    }
    ASSERT_TRUE(SaveSettings(settings, path));
    // The whole file is compared, so the comment and the [other] section must also come out in
    // whatever encoding the save chose.
    EXPECT_EQ(ReadFile(path), row.saved);

    Settings reread;
    LoadSettings(reread, path, "/app/");
    EXPECT_EQ(reread, settings);
    // This save starts from the file as saved, which may now be UTF-8 with a mark. It must keep
    // that encoding rather than go back to Windows-1252.
    ASSERT_TRUE(SaveSettings(reread, path));
    EXPECT_EQ(ReadFile(path), row.saved) << "a second save changes nothing";
}

// Hex escapes such as "\xDF" "e" are split because a following hex digit (a to f, 0 to 9) would
// otherwise join the escape. In EuroSignAndCurlyQuotes, every character of the new value exists in
// Windows-1252, so it is saved as 91 'a' 92 ' ' 80 '5' and the file stays 8-bit. One value outside
// Windows-1252 turns every line into UTF-8 and adds the mark.
INSTANTIATE_TEST_SUITE_P(
    Rows, Windows1252SettingsFile,
    testing::Values(
        EncodingRow{"Latin1TextKeptByteForByte",
                    SettingsText("", Comment1252,
                                 "Gr\xFC\xDF"
                                 "e",
                                 Other1252),
                    "Gr\xC3\xBC\xC3\x9F"
                    "e",
                    std::nullopt,
                    SettingsText("", Comment1252,
                                 "Gr\xFC\xDF"
                                 "e",
                                 Other1252)},
        EncodingRow{"NewLatin1ValueSavedInWindows1252",
                    SettingsText("", Comment1252,
                                 "Gr\xFC\xDF"
                                 "e",
                                 Other1252),
                    "Gr\xC3\xBC\xC3\x9F"
                    "e",
                    "\xC3\x86r\xC3\xB8", SettingsText("", Comment1252, "\xC6r\xF8", Other1252)},
        EncodingRow{"EuroSignAndCurlyQuotes",
                    SettingsText("", Comment1252, "\x80 \x93x\x94 \x85 \x99", Other1252),
                    "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\xA6 \xE2\x84\xA2",
                    "\xE2\x80\x98"
                    "a\xE2\x80\x99 \xE2\x82\xAC"
                    "5",
                    SettingsText("", Comment1252,
                                 "\x91"
                                 "a\x92 \x80"
                                 "5",
                                 Other1252)},
        EncodingRow{"UndefinedBytesKept", SettingsText("", Comment1252, "\x81\x8D\x8F\x90\x9D", Other1252),
                    "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", std::nullopt,
                    SettingsText("", Comment1252, "\x81\x8D\x8F\x90\x9D", Other1252)},
        EncodingRow{"ValueNeedingUtf8MakesTheWholeFileUtf8WithAMark",
                    SettingsText("", Comment1252,
                                 "Gr\xFC\xDF"
                                 "e",
                                 Other1252),
                    "Gr\xC3\xBC\xC3\x9F"
                    "e",
                    "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC",
                    SettingsText(Mark, CommentUtf8, "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC", OtherUtf8)},
        EncodingRow{"Utf8WithoutAMarkStaysSo",
                    SettingsText("", CommentUtf8,
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e",
                                 OtherUtf8),
                    "Gr\xC3\xBC\xC3\x9F"
                    "e",
                    "\xE6\x97\xA5\xE6\x9C\xAC",
                    SettingsText("", CommentUtf8, "\xE6\x97\xA5\xE6\x9C\xAC", OtherUtf8)},
        EncodingRow{"Utf8WithAMarkStaysSo", SettingsText(Mark, CommentUtf8, "x", OtherUtf8), "x", "\xC3\xBC",
                    SettingsText(Mark, CommentUtf8, "\xC3\xBC", OtherUtf8)}),
    [](const testing::TestParamInfo<EncodingRow>& row) { return std::string(row.param.name); });

// Which files count as UTF-8: only well-formed UTF-8 does; anything else is
// 8-bit text, however close to UTF-8 it comes.
struct DetectionRow {
    const char* name;
    std::string bytes;
    // The expected result of detection. For Utf8 rows, the decoded text must also equal the bytes.
    TextEncoding encoding;
};

void PrintTo(const DetectionRow& row, std::ostream* out) {
    *out << row.name;
}

// The fixture holds no state, because detection touches no files.
class EncodingDetection : public testing::TestWithParam<DetectionRow> {};

TEST_P(EncodingDetection, TellsUtf8FromWindows1252) {
    const DetectionRow& row = GetParam();
    const DecodedText decoded = DecodeText(row.bytes);
    EXPECT_EQ(decoded.encoding, row.encoding);
    // Only UTF-8 input is compared as is. For MarkedUtf8WithABadByteLater, this means the mark and
    // the stray FC stay in the text.
    if (row.encoding == TextEncoding::Utf8) {
        EXPECT_EQ(decoded.text, row.bytes) << "UTF-8 is used as it is";
    }
    // Called without an odd byte, since only UTF-16 input can leave one over.
    EXPECT_EQ(EncodeText(decoded.encoding, decoded.text), row.bytes) << "encoding again gives the bytes";
}

// A mark settles on UTF-8 even when an ill-formed byte follows. Without a mark, a single
// ill-formed sequence makes the file Windows-1252: a lead byte cut off at the end, an overlong
// form, an encoded surrogate, a value above U+10FFFF or a lone continuation byte. Empty input
// counts as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EncodingDetection,
    testing::Values(DetectionRow{"Empty", "", TextEncoding::Utf8},
                    DetectionRow{"Ascii", "[nimbolo]\nUserText=Hi\n", TextEncoding::Utf8},
                    DetectionRow{"Utf8Letters",
                                 "UserText=Gr\xC3\xBC\xC3\x9F"
                                 "e \xF0\x9F\x98\x80",
                                 TextEncoding::Utf8},
                    DetectionRow{"MarkedUtf8WithABadByteLater", "\xEF\xBB\xBFUserText=\xFC",
                                 TextEncoding::Utf8},
                    DetectionRow{"Latin1Letter", "UserText=\xFC", TextEncoding::Windows1252},
                    DetectionRow{"CutOffSequenceAtTheEnd", "UserText=\xC3", TextEncoding::Windows1252},
                    DetectionRow{"OverlongSlash", "UserText=\xC0\xAF", TextEncoding::Windows1252},
                    DetectionRow{"EncodedSurrogate", "UserText=\xED\xA0\x80", TextEncoding::Windows1252},
                    DetectionRow{"BeyondUnicode", "UserText=\xF4\x90\x80\x80", TextEncoding::Windows1252},
                    DetectionRow{"LoneContinuationByte", "UserText=\x80", TextEncoding::Windows1252}),
    [](const testing::TestParamInfo<DetectionRow>& row) { return std::string(row.param.name); });

TEST(Windows1252Text, EveryByteDecodesAndEncodesBackToItself) {
    std::string bytes;
    // Starting at 1 leaves out NUL. The 0x80 that follows 0x7F is a lone continuation byte, so
    // these bytes cannot pass as UTF-8.
    for (int byte = 1; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    const DecodedText decoded = DecodeText(bytes);
    ASSERT_EQ(decoded.encoding, TextEncoding::Windows1252);
    // All 255 bytes, the five undefined ones included, must map back to themselves.
    EXPECT_EQ(EncodeText(TextEncoding::Windows1252, decoded.text), bytes);
}

} // namespace
} // namespace nimbolo
