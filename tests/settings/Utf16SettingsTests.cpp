// Settings files saved as UTF-16 with a byte order mark, in either byte order
// and with any of the three line ends: read like 8-bit ones, and saved back in
// their own encoding, mark and line ends with every other byte kept.
#include "settings/Settings.h"
#include "settings/TextFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace nimbolo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// UTF-8 to UTF-16 in the given byte order, by the C library.
std::string Utf16(const std::string& utf8, const char* order) {
    iconv_t convert = iconv_open(order, "UTF-8");
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::string out(in.size() * 4 + 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(convert);
    out.resize(out.size() - outLeft);
    return out;
}

struct Utf16Row {
    const char* name;
    const char* order; // UTF-16LE or UTF-16BE
    const char* mark;
    const char* ending;
};

void PrintTo(const Utf16Row& row, std::ostream* out) {
    *out << row.name;
}

std::string Lines(std::initializer_list<const char*> lines, const std::string& ending) {
    std::string text;
    for (const char* line : lines) {
        text += std::string(line) + ending;
    }
    return text;
}

class Utf16SettingsFile : public testing::TestWithParam<Utf16Row> {
protected:
    std::string Encoded(const std::string& utf8) const {
        return GetParam().mark + Utf16(utf8, GetParam().order);
    }
    TempFolder folder_;
};

TEST_P(Utf16SettingsFile, IsReadSavedInItsOwnFormAndSavedAgainUnchanged) {
    const std::string ending = GetParam().ending;
    const std::string head = Lines({"; written by a Windows editor: Grüße", "[nimbolo]"}, ending);
    const std::string keys = Lines({"Playspeed=33", "UserText=Grüße 😀 ﻿", "NumPics = 40 "}, ending);
    const std::string tail = Lines({"[other]", "Key=ü€𝄞"}, ending);
    const std::string path = folder_.File("nimbolo.ini");
    WriteFile(path, Encoded(head + keys + tail));

    Settings settings;
    LoadSettings(settings, path, folder_.Path());
    EXPECT_EQ(settings.Playspeed, 33);
    EXPECT_EQ(settings.NumPics, 40);
    EXPECT_EQ(settings.UserText, "Grüße 😀 ﻿");
    EXPECT_EQ(settings.UserFntNm, "Arial") << "a key the file lacks has its default";

    settings.Playspeed = 90;
    settings.UserText = "Ünïcödé 𝄞";
    ASSERT_TRUE(SaveSettings(settings, path));
    const std::string saved = ReadFile(path);

    // The same mark and byte order, the untouched lines byte for byte, and
    // every added line with the file's own line end.
    const std::string headBytes = Encoded(head);
    ASSERT_GE(saved.size(), headBytes.size());
    EXPECT_EQ(saved.substr(0, headBytes.size()), headBytes);
    const std::string tailBytes = Utf16(tail, GetParam().order);
    ASSERT_GE(saved.size(), tailBytes.size());
    EXPECT_EQ(saved.substr(saved.size() - tailBytes.size()), tailBytes);
    const std::string middle =
        saved.substr(headBytes.size(), saved.size() - headBytes.size() - tailBytes.size());
    const std::string middleText = Lines({"Playspeed=90", "UserText=Ünïcödé 𝄞", "NumPics=40"}, ending);
    EXPECT_EQ(middle.substr(0, Utf16(middleText, GetParam().order).size()),
              Utf16(middleText, GetParam().order));
    const std::string lastAdded = Utf16("SmoothMot=-1" + ending, GetParam().order);
    EXPECT_EQ(middle.substr(middle.size() - lastAdded.size()), lastAdded);

    Settings reread;
    LoadSettings(reread, path, folder_.Path());
    EXPECT_EQ(reread, settings);

    ASSERT_TRUE(SaveSettings(reread, path));
    EXPECT_EQ(ReadFile(path), saved) << "a second save changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf16SettingsFile,
                         testing::Values(Utf16Row{"LittleEndianCrLf", "UTF-16LE", "\xFF\xFE", "\r\n"},
                                         Utf16Row{"LittleEndianLf", "UTF-16LE", "\xFF\xFE", "\n"},
                                         Utf16Row{"LittleEndianCr", "UTF-16LE", "\xFF\xFE", "\r"},
                                         Utf16Row{"BigEndianCrLf", "UTF-16BE", "\xFE\xFF", "\r\n"},
                                         Utf16Row{"BigEndianLf", "UTF-16BE", "\xFE\xFF", "\n"},
                                         Utf16Row{"BigEndianCr", "UTF-16BE", "\xFE\xFF", "\r"}),
                         [](const testing::TestParamInfo<Utf16Row>& row) {
                             return std::string(row.param.name);
                         });

TEST(Utf16SettingsFileOddBytes, ALoneSurrogateAndAnOddLastByteSurviveASave) {
    TempFolder folder;
    const std::string path = folder.File("nimbolo.ini");
    // "; \xD800\r\n[nimbolo]\r\nNumPics=20\r\n" in UTF-16LE, then one stray byte.
    const std::string head =
        std::string("\xFF\xFE;\0 \0\x00\xD8\r\0\n\0", 12) + Utf16("[nimbolo]\r\n", "UTF-16LE");
    const std::string file = head + Utf16("NumPics=20\r\n", "UTF-16LE") + "X";
    WriteFile(path, file);

    Settings settings;
    LoadSettings(settings, path, folder.Path());
    EXPECT_EQ(settings.NumPics, 20);
    ASSERT_TRUE(SaveSettings(settings, path));
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.substr(0, head.size()), head);
    EXPECT_EQ(saved.back(), 'X');
    EXPECT_EQ(saved.size() % 2, 1u);
}

TEST(Utf16Text, AnyBytesAfterAMarkComeBackUnchanged) {
    // Random units, surrogates (paired, lone, reversed) and odd lengths among
    // them: decoding and encoding again gives the file's own bytes.
    std::mt19937 random(20261217);
    const std::array<std::uint16_t, 8> units{0x000A, 0x000D, 0x0041, 0x00FC, 0xD800, 0xDBFF, 0xDC00, 0xFEFF};
    for (int round = 0; round < 2000; ++round) {
        const bool little = round % 2 == 0;
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            const std::uint16_t unit =
                random() % 3 == 0 ? static_cast<std::uint16_t>(random()) : units[random() % units.size()];
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        if (random() % 4 == 0) {
            bytes += static_cast<char>(random());
        }
        const DecodedText decoded = DecodeText(bytes);
        ASSERT_EQ(decoded.encoding, little ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian);
        ASSERT_EQ(EncodeText(decoded.encoding, decoded.text, decoded.oddByte), bytes) << "round " << round;
    }
}

TEST(Utf16SettingsFileOddBytes, AnEightBitFileStaysEightBit) {
    TempFolder folder;
    const std::string path = folder.File("nimbolo.ini");
    WriteFile(path, "\xEF\xBB\xBF[nimbolo]\r\nNumPics=20\r\n");
    Settings settings;
    LoadSettings(settings, path, folder.Path());
    EXPECT_EQ(settings.NumPics, 20);
    ASSERT_TRUE(SaveSettings(settings, path));
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.substr(0, 26), "\xEF\xBB\xBF[nimbolo]\r\nNumPics=20\r\n");
    EXPECT_EQ(saved.find('\0'), std::string::npos);
}

} // namespace
} // namespace nimbolo
