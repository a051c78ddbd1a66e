// render_show's settings: a file's own [nimbolo] section is read, and --set
// overrides win over it.
#include "RenderShowSettings.h"

#include "common/RowName.h"
#include "settings/Settings.h"
#include "support/PrintRow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// The settings the program itself reads from the composed text.
Settings Loaded(const std::string& text) {
    // The composed text goes through a real file and LoadSettings, the same way render_show reads
    // it, so each row checks what the program itself would load; the temporary folder outlives the
    // load because it is destroyed only on return.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("nimbolo.ini")).toStdString();
    // The unnamed stream is flushed and closed at the end of this statement, before LoadSettings
    // opens the file; binary mode keeps the "\r\n" row's line ends byte for byte.
    std::ofstream(path, std::ios::binary) << text;
    Settings settings;
    LoadSettings(settings, path, "/app/");
    return settings;
}

// A row's text and overrides, and the three values expected after loading; keys the row never sets
// expect their defaults.
struct FileRow {
    const char* name;
    std::string fileText;
    std::vector<std::string> overrides;
    std::int16_t numStars;
    std::int16_t numPics;
    std::string userText;
};

// Defaults: NumStars 5, NumPics 15, UserText "ZEB".
const FileRow FileRows[] = {
    {"NoFileGivesTheDefaults", "", {}, 5, 15, "ZEB"},
    {"FileWithItsOwnSection", "[nimbolo]\nNumStars=120\nUserText=Warp\n", {}, 120, 15, "Warp"},
    {"SectionAfterAnotherAndInOtherCase",
     "; mine\r\n[Other]\r\nNumStars=1\r\n[NIMBOLO]\r\nNumStars=80\r\n",
     {},
     80,
     15,
     "ZEB"},
    {"OverridesWinOverTheFile", "[nimbolo]\nNumStars=120\nNumPics=30\n", {"NumStars=60"}, 60, 30, "ZEB"},
    {"OverridesAloneAddTheSection", "", {"NumPics=40", "UserText=a=b"}, 5, 40, "a=b"},
    {"OverrideKeyInOtherCase", "[nimbolo]\nnumstars=120\n", {"NUMSTARS=70"}, 70, 15, "ZEB"},
    {"LaterOverrideWins", "", {"NumStars=70", "NumStars=90"}, 90, 15, "ZEB"},
};

class RenderShowFile : public testing::TestWithParam<FileRow> {};

// For example "OverridesWinOverTheFile": the file says NumStars=120 and NumPics=30, the override
// NumStars=60, so 60 and 30 are loaded, and UserText keeps its default.
TEST_P(RenderShowFile, TheShowReadsTheFilesSectionWithTheOverrides) {
    const FileRow& row = GetParam();
    const auto text = RenderShowSettingsText(row.fileText, row.overrides);
    ASSERT_TRUE(text.has_value());
    const Settings settings = Loaded(*text);
    EXPECT_EQ(settings.NumStars, row.numStars);
    EXPECT_EQ(settings.NumPics, row.numPics);
    EXPECT_EQ(settings.UserText, row.userText);
}

INSTANTIATE_TEST_SUITE_P(Files, RenderShowFile, testing::ValuesIn(FileRows), RowName{});

// "NumStars" has no '=' at all; the other three are expected to be refused by SetValue: an empty
// key, a bracket in the key and a line break in the value.
TEST(RenderShowOverrides, ThoseThatAreNotKeyEqualsValueAreRefused) {
    for (const char* bad : {"NumStars", "=5", "Num]Stars=5", "UserText=two\nlines"}) {
        EXPECT_FALSE(RenderShowSettingsText("", {bad}).has_value()) << bad;
    }
}

} // namespace
} // namespace nimbolo::test
