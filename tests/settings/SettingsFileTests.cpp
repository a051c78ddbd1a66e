// LoadSettings and SaveSettings on real files in temporary folders: defaults,
// conversions, files written by Windows and by hand, round trips, and saves
// that fail without harming the old file.
#include "settings/Settings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace nimbolo {

// Readable failure messages: every field by name.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{Playspeed=" << s.Playspeed << " NumPics=" << s.NumPics << " UserText=\""
        << s.UserText.substr(0, 60) << "\" UserColor=" << s.UserColor << " UserFntNm=" << s.UserFntNm
        << " UserFntBd=" << s.UserFntBd << " UserFntIt=" << s.UserFntIt << " UserFntSz=" << s.UserFntSz
        << " UserFntSt=" << s.UserFntSt << " UserFntUl=" << s.UserFntUl << " ShadEnabl=" << s.ShadEnabl
        << " StarEnabl=" << s.StarEnabl << " StockField=" << s.StockField << " RandColor=" << s.RandColor
        << " NumStars=" << s.NumStars << " IsImage=" << s.IsImage << " ImageName=" << s.ImageName
        << " ImagePath=" << s.ImagePath << " TransPrnt=" << s.TransPrnt << "}";
}

namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
using namespace std::string_literals;

// Gives each parameterised case its own name as the test-name suffix, so a failure names the case
// instead of a row index.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

// Every field set away from its default and from every other field.
Settings UnusualSettings() {
    // Starts from a default-constructed Settings, and every field is then assigned. A field that
    // is dropped, swapped with another or left at its default on save or load therefore shows up
    // as a mismatch.
    Settings s;
    s.Playspeed = 100;
    s.NumPics = 75;
    // Holds '=', ';' and brackets, so a round trip shows that the value is written and read back
    // as text. It must not be taken as a separator, a comment or a section header.
    s.UserText = "Hello, wide world = yes; [not a section]";
    s.UserColor = "65280";
    s.UserFntNm = "Liberation Serif";
    s.UserFntBd = "True";
    s.UserFntIt = "False";
    s.UserFntSz = 48;
    s.UserFntSt = -1;
    // The two ends of the 16-bit range: -32768 here and 32767 in RandColor.
    s.UserFntUl = -32768;
    s.ShadEnabl = -1;
    s.StarEnabl = 0;
    s.StockField = 1;
    s.RandColor = 32767;
    s.NumStars = 200;
    s.IsImage = 1;
    // A blank inside the value must survive without quotes.
    s.ImageName = "pic ture.bmp";
    // A path with bytes outside ASCII and a trailing slash, kept byte for byte.
    s.ImagePath = "/home/me/Pictures/caf\xC3\xA9/";
    s.TransPrnt = -2;
    s.SmoothMot = 0;
    return s;
}

// Each test gets its own temporary folder. The settings path inside it is only a name, and nothing
// is created until a test writes it.
class SettingsFileTest : public testing::Test {
protected:
    // Loads into a default-constructed Settings and passes the test folder as the program folder.
    // DefaultSettings uses that folder for the ImagePath default.
    Settings Load() {
        Settings s;
        LoadSettings(s, file, folder.Path());
        return s;
    }

    TempFolder folder;
    // Members are built in declaration order, so folder must stay declared before file, which asks
    // it for a path.
    std::string file = folder.File("nimbolo.ini");
};

struct DefaultsCase {
    const char* name;
    // Puts the file in the state under test (absent, a folder, or a file without the section)
    // before the load runs.
    void (*prepare)(const std::string& file);
};

void PrintTo(const DefaultsCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDefaults : public SettingsFileTest, public testing::WithParamInterface<DefaultsCase> {};

TEST_P(SettingsDefaults, GivesEveryDefault) {
    GetParam().prepare(file);
    // Whatever prepare did, the load must give exactly the defaults for this folder, field by
    // field.
    EXPECT_EQ(Load(), DefaultSettings(folder.Path()));
}

// Covers three cases: nothing written at all, a directory where the file should be, and a file
// whose keys all sit under another section. Keys from [other] must not leak into the result.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDefaults,
    testing::Values(DefaultsCase{"MissingFile", [](const std::string&) {}},
                    DefaultsCase{"UnreadableFile",
                                 [](const std::string& file) { std::filesystem::create_directory(file); }},
                    DefaultsCase{"FileWithoutTheSection",
                                 [](const std::string& file) {
                                     WriteFile(file, "[other]\r\nPlayspeed=5\r\nUserText=x\r\n");
                                 }}),
    CaseName<DefaultsCase>);

TEST_F(SettingsFileTest, ReadsAFileAsWindowsWritesIt) {
    // The file has another section first, CRLF line ends, upper- and lower-case key names, one
    // value in double quotes and one in single quotes, backslashes, and no line end after the last
    // key.
    WriteFile(file, "[Desktop]\r\nWallpaper=x\r\n\r\n[Nimbolo]\r\nPlayspeed=55\r\nNUMPICS=30\r\n"
                    "UserText=\"  Quoted  \"\r\nUserColor=255\r\nuserfntnm=Courier New\r\nUserFntBd=True\r\n"
                    "UserFntIt=False\r\nUserFntSz=36\r\nUserFntSt=-1\r\nUserFntUl=-1\r\nShadEnabl=-1\r\n"
                    "StarEnabl=0\r\nStockField=1\r\nRandColor=-1\r\nNumStars=120\r\nIsImage=1\r\n"
                    "ImageName='a b.bmp'\r\nImagePath=C:\\Pics\\\r\nTransPrnt=-1");
    // Starts from a default-constructed Settings, so every field the file names is set explicitly
    // below.
    Settings expected;
    expected.Playspeed = 55;
    expected.NumPics = 30;
    // The quotes are stripped, but the blanks inside them are kept.
    expected.UserText = "  Quoted  ";
    expected.UserColor = "255";
    expected.UserFntNm = "Courier New";
    expected.UserFntBd = "True";
    expected.UserFntIt = "False";
    expected.UserFntSz = 36;
    expected.UserFntSt = -1;
    expected.UserFntUl = -1;
    expected.ShadEnabl = -1;
    expected.StarEnabl = 0;
    expected.StockField = 1;
    expected.RandColor = -1;
    expected.NumStars = 120;
    expected.IsImage = 1;
    expected.ImageName = "a b.bmp";
    // Backslashes are kept as they are, not treated as escapes.
    expected.ImagePath = "C:\\Pics\\";
    expected.TransPrnt = -1;
    // A key the design's files do not have: even motion, its default.
    expected.SmoothMot = -1;
    EXPECT_EQ(Load(), expected);
}

TEST_F(SettingsFileTest, ReadsWhatItCanFromAMangledFile) {
    // A 300,000-byte line of junk bytes tests that one overlong line does not stop the reading of
    // the lines after it.
    const std::string longJunk(300'000, '\xFF');
    // NumPics before any section, NUL and control bytes, a header with blanks, a commented-out
    // key, a key padded with blanks, a line with no '=', and a junk key name. The section ends at
    // [other], so IsImage=1 is not read; only NumStars=7 and the two empty values count.
    WriteFile(file, "NumPics=9\n\0\x01\x02\n[ nimbolo ]\n"s + longJunk +
                        "\n; NumStars=99\n  numstars  =  7 \n"
                        "UserText=\n\xFE\xFF=3\nPlayspeed\nImagePath=\n[other]\nIsImage=1\n"s);
    // Starts from the defaults, because every key that is unread or skipped must come out at its
    // default.
    Settings expected = DefaultSettings(folder.Path());
    expected.NumStars = 7;
    expected.UserText = "";  // present but empty: not the default
    expected.ImagePath = ""; // likewise, not the program's folder
    EXPECT_EQ(Load(), expected);
}

struct NumberCase {
    const char* name;
    std::string value;
    // This is the value both fields are expected to hold after the load.
    std::int16_t expected; // kPreset when the field must keep its old value
};

// This value matches no expected result in the table, so a field that kept its old value cannot
// pass for a parsed one.
constexpr std::int16_t kPreset = 1234;

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsNumber : public SettingsFileTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(SettingsNumber, ReadsTheLeadingNumberToTheNearestInteger) {
    const NumberCase& c = GetParam();
    // The same text feeds two keys, showing that both numeric fields go through the same
    // conversion.
    WriteFile(file, "[nimbolo]\nPlayspeed=" + c.value + "\nNumStars=" + c.value + "\n");
    Settings s;
    // The preset shows whether the field was overwritten or left alone.
    s.Playspeed = kPreset;
    s.NumStars = kPreset;
    LoadSettings(s, file, folder.Path());
    EXPECT_EQ(s.Playspeed, c.expected);
    EXPECT_EQ(s.NumStars, c.expected);
    // A failing key is skipped; the next keys are still read.
    EXPECT_EQ(s.UserText, "ZEB");
    EXPECT_EQ(s.IsImage, 0);
}

// Worked cases: "12abc" reads 12, "abc" and "" read 0, and "7 0" reads 70 because inner blanks are
// skipped. Halves round to even, so 70.5 gives 70 and 71.5 gives 72. "1.5E2" gives 150 and "&H10"
// gives 16. -32768.4 rounds into range, but 32767.5 rounds to 32768, which is out of range, so the
// field keeps kPreset. 1e999 and 5,000 nines do the same.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsNumber,
    testing::Values(
        NumberCase{"Plain", "70", 70}, NumberCase{"Negative", "-1", -1}, NumberCase{"Letters", "abc", 0},
        NumberCase{"Empty", "", 0}, NumberCase{"HalfDownToEven", "70.5", 70},
        NumberCase{"HalfUpToEven", "71.5", 72}, NumberCase{"TrailingLetters", "12abc", 12},
        NumberCase{"BlanksInside", "7 0", 70}, NumberCase{"Quoted", "\"42\"", 42},
        NumberCase{"Exponent", "1.5E2", 150}, NumberCase{"Hexadecimal", "&H10", 16},
        NumberCase{"Largest", "32767", 32767}, NumberCase{"Smallest", "-32768", -32768},
        NumberCase{"RoundsToSmallest", "-32768.4", -32768}, NumberCase{"AboveRange", "32768", kPreset},
        NumberCase{"RoundsAboveRange", "32767.5", kPreset}, NumberCase{"BelowRange", "-40000", kPreset},
        NumberCase{"Huge", "1e999", kPreset}, NumberCase{"ManyDigits", std::string(5000, '9'), kPreset}),
    CaseName<NumberCase>);

// The key is present, so no default is applied. The out-of-range value leaves the field as Load's
// fresh Settings had it, and the test expects 0.
TEST_F(SettingsFileTest, OverflowOnAFreshStartLeavesZero) {
    WriteFile(file, "[nimbolo]\nPlayspeed=99999\n");
    EXPECT_EQ(Load().Playspeed, 0);
}

// Every field leaves its default here, so one save and load checks that each key is written and
// read back to the same field.
TEST_F(SettingsFileTest, EveryFieldSurvivesSaveAndLoad) {
    const Settings saved = UnusualSettings();
    ASSERT_TRUE(SaveSettings(saved, file));
    EXPECT_EQ(Load(), saved);
}

// Checks the other way round: default values, including the program-folder ImagePath, also survive
// the file.
TEST_F(SettingsFileTest, DefaultsSurviveSaveAndLoad) {
    const Settings saved = DefaultSettings(folder.Path());
    ASSERT_TRUE(SaveSettings(saved, file));
    EXPECT_EQ(Load(), saved);
}

TEST_F(SettingsFileTest, LongUserTextSurvivesWhole) {
    // Lengths just below, at and above 128, plus 100,000, so any fixed-size line buffer used on
    // save or load would cut the text.
    for (std::size_t length : {127u, 128u, 200u, 100'000u}) {
        Settings saved = DefaultSettings(folder.Path());
        saved.UserText.clear();
        for (std::size_t i = 0; i < length; ++i) {
            // The letters cycle a to z, so a lost or repeated chunk changes the text instead of
            // hiding in a run of one letter.
            saved.UserText += static_cast<char>('a' + i % 26);
        }
        ASSERT_TRUE(SaveSettings(saved, file));
        // Streaming the length names the case that failed inside the loop.
        EXPECT_EQ(Load().UserText, saved.UserText) << length;
    }
}

TEST_F(SettingsFileTest, NewFileHoldsTheKeysInOrder) {
    ASSERT_TRUE(SaveSettings(UnusualSettings(), file));
    // With no old file, the output is the section header, then one key per line in field order.
    // Values are unquoted and every line, the last included, ends with a bare LF.
    EXPECT_EQ(ReadFile(file), "[nimbolo]\n"
                              "Playspeed=100\n"
                              "NumPics=75\n"
                              "UserText=Hello, wide world = yes; [not a section]\n"
                              "UserColor=65280\n"
                              "UserFntNm=Liberation Serif\n"
                              "UserFntBd=True\n"
                              "UserFntIt=False\n"
                              "UserFntSz=48\n"
                              "UserFntSt=-1\n"
                              "UserFntUl=-32768\n"
                              "ShadEnabl=-1\n"
                              "StarEnabl=0\n"
                              "StockField=1\n"
                              "RandColor=32767\n"
                              "NumStars=200\n"
                              "IsImage=1\n"
                              "ImageName=pic ture.bmp\n"
                              "ImagePath=/home/me/Pictures/caf\xC3\xA9/\n"
                              "TransPrnt=-2\n"
                              "SmoothMot=0\n");
}

TEST_F(SettingsFileTest, SaveKeepsCommentsAndForeignSections) {
    // The file has a comment before any section, a Playspeed in [Other], an upper-case header, a
    // padded upper-case key, an unknown key, a duplicate Playspeed, a blank line before [Last],
    // and no final line end.
    WriteFile(file, "; Written by hand\r\n"
                    "[Other]\r\n"
                    "Playspeed=1\r\n"
                    "\r\n"
                    "[NIMBOLO]\r\n"
                    "; how fast\r\n"
                    "PLAYSPEED = 3\r\n"
                    "Unknown=kept\r\n"
                    "numpics=4\r\n"
                    "Playspeed=ignored duplicate\r\n"
                    "\r\n"
                    "[Last]\r\n"
                    "x=y");
    // The defaults give PLAYSPEED=70, numpics=15 and ImagePath=/opt/nimbolo/ in the expected text.
    Settings s = DefaultSettings("/opt/nimbolo/");
    ASSERT_TRUE(SaveSettings(s, file));
    // Existing keys are rewritten in place, keeping their spelling but losing the blanks around
    // '='. Only the first Playspeed is rewritten. The comment, the unknown key, the other sections
    // and the missing final line end are kept. Missing keys follow the section's last key, before
    // the blank line, with CRLF.
    EXPECT_EQ(ReadFile(file), "; Written by hand\r\n"
                              "[Other]\r\n"
                              "Playspeed=1\r\n"
                              "\r\n"
                              "[NIMBOLO]\r\n"
                              "; how fast\r\n"
                              "PLAYSPEED=70\r\n"
                              "Unknown=kept\r\n"
                              "numpics=15\r\n"
                              "Playspeed=ignored duplicate\r\n"
                              "UserText=ZEB\r\n"
                              "UserColor=16711680\r\n"
                              "UserFntNm=Arial\r\n"
                              "UserFntBd=-1\r\n"
                              "UserFntIt=-1\r\n"
                              "UserFntSz=24\r\n"
                              "UserFntSt=0\r\n"
                              "UserFntUl=0\r\n"
                              "ShadEnabl=0\r\n"
                              "StarEnabl=-1\r\n"
                              "StockField=0\r\n"
                              "RandColor=0\r\n"
                              "NumStars=5\r\n"
                              "IsImage=0\r\n"
                              "ImageName=\r\n"
                              "ImagePath=/opt/nimbolo/\r\n"
                              "TransPrnt=0\r\n"
                              "SmoothMot=-1\r\n"
                              "\r\n"
                              "[Last]\r\n"
                              "x=y");
    // On reading, the first Playspeed counts, so the text of the later duplicate does not break
    // the load.
    EXPECT_EQ(Load(), s);
}

// A file in each line-end style: every key is read, and a save writes the
// values over the same lines in the same style instead of adding a second set.
struct LineEndCase {
    const char* name;
    // WithEnds swaps each "|" for the ending under test, so the file layout is written once for
    // every style.
    std::string text; // "|" stands for the line ends under test
    std::string ending;
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

// This suite takes its parameter from TestWithParam, not from SettingsFileTest, so it declares its
// own folder and file in the same order.
class SettingsLineEnds : public testing::TestWithParam<LineEndCase> {
protected:
    TempFolder folder;
    std::string file = folder.File("nimbolo.ini");
};

// Builds the file text for one style. For example, "a|b" with "\r\n" gives "a\r\nb". Every '|' is
// replaced, so the layouts must not hold a literal '|'.
std::string WithEnds(const std::string& text, const std::string& ending) {
    std::string result;
    for (const char c : text) {
        result += c == '|' ? ending : std::string(1, c);
    }
    return result;
}

TEST_P(SettingsLineEnds, ReadsEveryKeyAndSaveKeepsTheLayout) {
    const LineEndCase& c = GetParam();
    WriteFile(file, WithEnds(c.text, c.ending));
    Settings loaded;
    LoadSettings(loaded, file, folder.Path());
    EXPECT_EQ(loaded.Playspeed, 55);
    EXPECT_EQ(loaded.NumPics, 30);
    EXPECT_EQ(loaded.UserText, "Hi");
    EXPECT_EQ(loaded.TransPrnt, -1);

    // One changed value makes the save's edit visible. Every key is already present, so nothing
    // else should change.
    loaded.NumPics = 31;
    ASSERT_TRUE(SaveSettings(loaded, file));
    const std::string saved = ReadFile(file);
    // The expected text is the input with the two digits after "NumPics=" (8 characters) changed
    // from 30 to 31. The offset is found in the saved text, which is valid only while every byte
    // before the key is untouched.
    EXPECT_EQ(saved, WithEnds(c.text, c.ending).replace(saved.find("NumPics=") + 8, 2, "31"))
        << "the only change";
    // A second save of the same values must give the same bytes, so a save neither adds lines nor
    // changes line ends.
    ASSERT_TRUE(SaveSettings(loaded, file));
    EXPECT_EQ(ReadFile(file), saved);
}

// Every key is present, and the [other] section's Playspeed=1 must be ignored on load and left
// alone on save.
const std::string allKeys =
    "[other]|Playspeed=1||[nimbolo]|Playspeed=55|NumPics=30|UserText=Hi|UserColor=255|"
    "UserFntNm=Arial|UserFntBd=-1|UserFntIt=-1|UserFntSz=24|UserFntSt=0|UserFntUl=0|"
    "ShadEnabl=0|StarEnabl=-1|StockField=0|RandColor=0|NumStars=5|IsImage=0|ImageName=|"
    "ImagePath=/p/|TransPrnt=-1|SmoothMot=-1";

// Covers CR only, with and without a final ending, CRLF, and LF.
INSTANTIATE_TEST_SUITE_P(Styles, SettingsLineEnds,
                         testing::Values(LineEndCase{"CarriageReturnOnly", allKeys + "|", "\r"},
                                         LineEndCase{"CarriageReturnOnlyNoFinalEnding", allKeys, "\r"},
                                         LineEndCase{"WindowsCrlf", allKeys + "|", "\r\n"},
                                         LineEndCase{"LineFeed", allKeys + "|", "\n"}),
                         CaseName<LineEndCase>);

TEST_F(SettingsFileTest, MixedLineEndsAreEachKept) {
    // The lines end with CR, then CRLF, then LF, then CR, so each line's own ending must be kept.
    const std::string original = "[nimbolo]\rPlayspeed=55\r\nNumPics=30\nUserText=Hi\r";
    WriteFile(file, original);
    Settings loaded = Load();
    EXPECT_EQ(loaded.Playspeed, 55);
    EXPECT_EQ(loaded.NumPics, 30);
    EXPECT_EQ(loaded.UserText, "Hi");
    ASSERT_TRUE(SaveSettings(loaded, file));
    const std::string saved = ReadFile(file);
    // The file held only keys whose values do not change, so its bytes must come back as an
    // unchanged prefix.
    EXPECT_EQ(saved.substr(0, original.size()), original);
    // The keys the file lacked follow in the first line's style.
    EXPECT_NE(saved.find("\rUserColor=16711680\rUserFntNm=Arial\r"), std::string::npos);
    // No LF may appear after the original text, so every appended line uses CR alone.
    EXPECT_EQ(saved.find('\n', original.size()), std::string::npos);
}

TEST_F(SettingsFileTest, SaveCreatesMissingFolders) {
    // None of a, b or c exists yet, so the save must create the whole chain.
    const std::string deep = folder.File("a/b/c/nimbolo.ini");
    ASSERT_TRUE(SaveSettings(UnusualSettings(), deep));
    Settings s;
    LoadSettings(s, deep, folder.Path());
    EXPECT_EQ(s, UnusualSettings());
}

TEST_F(SettingsFileTest, SaveKeepsTheFilesPermissions) {
    WriteFile(file, "[nimbolo]\n");
    // 0640 differs from the usual new-file mode, so a save that creates a new file without copying
    // the mode fails here.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SaveSettings(UnusualSettings(), file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits, leaving only the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SettingsFileTest, SaveThroughASymbolicLinkUpdatesItsTarget) {
    const std::string real = folder.File("dotfiles/nimbolo.ini");
    std::filesystem::create_directory(folder.File("dotfiles"));
    WriteFile(real, "; mine\n");
    // The link target is relative, so it resolves from the link's own folder to
    // dotfiles/nimbolo.ini.
    std::filesystem::create_symlink("dotfiles/nimbolo.ini", file);
    ASSERT_TRUE(SaveSettings(UnusualSettings(), file));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // rfind with position 0 tests whether the text starts with the string. The old content is
    // kept, and the new section follows it after one blank line.
    EXPECT_EQ(ReadFile(real).rfind("; mine\n\n[nimbolo]\n", 0), 0u);
    EXPECT_EQ(Load(), UnusualSettings());
}

// Entries of the folder other than the settings file: leftovers of a save.
std::vector<std::string> Leftovers(const std::string& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != keep) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

TEST_F(SettingsFileTest, SaveUnderARegularFileFailsAndSaysWhere) {
    WriteFile(folder.File("blocker"), "not a folder");
    // "blocker" is a regular file, so the folder blocker/nimbolo cannot be created.
    const std::string blocked = folder.File("blocker/nimbolo/nimbolo.ini");
    const SaveResult result = SaveSettings(UnusualSettings(), blocked);
    EXPECT_FALSE(result);
    // The failure reason must name the full path that was asked for.
    EXPECT_NE(result.Reason.find(blocked), std::string::npos) << result.Reason;
    EXPECT_EQ(ReadFile(folder.File("blocker")), "not a folder");
}

TEST_F(SettingsFileTest, SaveOverAFolderFailsAndLeavesItAlone) {
    // The path is a non-empty directory. A save that removed or renamed over it would lose
    // "inside".
    std::filesystem::create_directory(file);
    WriteFile(file + "/inside", "x");
    const SaveResult result = SaveSettings(UnusualSettings(), file);
    EXPECT_FALSE(result);
    EXPECT_NE(result.Reason.find(file), std::string::npos) << result.Reason;
    EXPECT_EQ(ReadFile(file + "/inside"), "x");
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail part-way, as a full disk would,
    // whatever the user's rights.
    const std::string old = "[nimbolo]\nPlayspeed=12\n";
    WriteFile(file, old);
    Settings big = UnusualSettings();
    big.UserText = std::string(10'000, 'z');

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Over the size limit the kernel sends SIGXFSZ, whose default action ends the process. While
    // it is ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes is above the old file's size but below the 10,000-byte UserText, so the new
    // contents cannot be written whole.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult result = SaveSettings(big, file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result);
    EXPECT_NE(result.Reason.find(file), std::string::npos) << result.Reason;
    EXPECT_EQ(ReadFile(file), old);
    // Whatever partial file the save wrote must be gone, not just left unused.
    EXPECT_TRUE(Leftovers(folder.Path(), "nimbolo.ini").empty());
    EXPECT_EQ(Load().Playspeed, 12);
}

TEST_F(SettingsFileTest, ValueWithALineBreakFailsAndLeavesTheOldFileWhole) {
    const std::string old = "[nimbolo]\r\nPlayspeed=12\r\n";
    WriteFile(file, old);
    Settings s = UnusualSettings();
    // Written raw, this name would add a second section and a Playspeed line. The save must refuse
    // the value instead.
    s.ImageName = "evil\n[nimbolo]\nPlayspeed=1.bmp";
    const SaveResult result = SaveSettings(s, file);
    EXPECT_FALSE(result);
    // The reason names both the offending key and the file.
    EXPECT_NE(result.Reason.find("ImageName"), std::string::npos) << result.Reason;
    EXPECT_NE(result.Reason.find(file), std::string::npos) << result.Reason;
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_TRUE(Leftovers(folder.Path(), "nimbolo.ini").empty());
}

// A file marked read-only (directly or at the end of a link) keeps its bytes
// and its mode: a save in a writable folder could rename a new file over it,
// but the mark says it is not to be changed. No write bit at all binds the
// superuser too.
TEST_F(SettingsFileTest, ReadOnlyFileIsNotReplacedAndTheSaveSaysWhy) {
    // The first pass makes the settings file itself read-only. The second makes it a link to a
    // read-only real.ini.
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "ThroughALink" : "TheFileItself");
        const std::string real = folder.File(throughLink ? "real.ini" : "nimbolo.ini");
        const std::string old = "[nimbolo]\nPlayspeed=12\n";
        WriteFile(real, old);
        // With no write bit for anyone, a save that checked only open-for-write could still
        // replace the file by renaming in the writable folder.
        ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
        if (throughLink) {
            std::filesystem::create_symlink("real.ini", file);
        }
        const SaveResult result = SaveSettings(UnusualSettings(), file);
        EXPECT_FALSE(result);
        EXPECT_NE(result.Reason.find(file), std::string::npos) << result.Reason;
        EXPECT_NE(result.Reason.find("read-only"), std::string::npos) << result.Reason;
        EXPECT_EQ(ReadFile(real), old);
        struct stat info {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(Load().Playspeed, 12);
        // Removing a file depends on the folder's permissions, not the file's mode, so both passes
        // can clean up. The folder must then be empty for the next pass.
        std::filesystem::remove(file);
        std::filesystem::remove(real);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a temporary file was left behind";
    }
}

TEST_F(SettingsFileTest, SuccessfulSaveLeavesNoTemporaryFile) {
    WriteFile(file, "[nimbolo]\n");
    ASSERT_TRUE(SaveSettings(UnusualSettings(), file));
    // The second save overwrites a file the first one wrote, so both the create path and the
    // replace path are checked for leftovers.
    ASSERT_TRUE(SaveSettings(DefaultSettings(folder.Path()), file));
    EXPECT_TRUE(Leftovers(folder.Path(), "nimbolo.ini").empty());
    // A successful save carries an empty Reason, not just a true result.
    EXPECT_TRUE(SaveSettings(UnusualSettings(), file).Reason.empty());
}

} // namespace
} // namespace nimbolo
