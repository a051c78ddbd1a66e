// nimbolo-saver's command line: every form the hosts use, with the window it
// picks or the answer it gives.
#include "startup/SaverCommandLine.h"

#include "settings/Settings.h"
#include "startup/Usage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

constexpr std::uint32_t Root = 0; // stands for "the root window" in the rows
constexpr std::uint32_t Own = 1;  // stands for "a window of its own"

// Rows are built in field order. Help and Version rows stop after the action and take both
// defaults. Refuse rows must write a window to reach problemMentions, and give Root, which the
// test does not look at for them.
struct CommandRow {
    const char* name;
    std::vector<std::string> arguments;
    // Unset and empty differ in the table, yet act alike: RootWithEmptyVariable ends on Root and
    // NothingWithEmptyVariable on Own, as if the variable were unset.
    std::optional<std::string> hostWindow; // $XSCREENSAVER_WINDOW
    SaverAction action;
    std::uint32_t window = Root;      // with Run
    // Matched with find, so an empty mention is found at position 0 of any problem and checks
    // nothing; every Refuse row here names a text.
    const char* problemMentions = ""; // with Refuse
};

// Googletest prints a parameter with this on a failure; otherwise it would dump the struct's
// bytes, which say nothing for a vector and an optional.
void PrintTo(const CommandRow& row, std::ostream* out) {
    *out << row.name;
}

class SaverCommandLineTable : public testing::TestWithParam<CommandRow> {};

// Parses each row and checks only what its action defines: the chosen window for Run, and the
// problem text for Refuse. Help and Version rows are checked by action alone.
TEST_P(SaverCommandLineTable, GivesTheOutcome) {
    const CommandRow& row = GetParam();
    const SaverCommand command = ParseSaverCommandLine(row.arguments, row.hostWindow);
    // The problem is streamed so that a wrong action shows the parser's own reason.
    ASSERT_EQ(command.Action, row.action) << command.Problem;
    if (row.action == SaverAction::Run) {
        // A set Window gives its id; otherwise OwnWindow picks Own and its absence Root. Row
        // NothingAtAll: no Window, OwnWindow set, so 1 is compared with Own.
        EXPECT_EQ(command.Window.value_or(command.OwnWindow ? Own : Root), row.window);
        // A Run command never carries both a window id and the request for a window of its own.
        EXPECT_FALSE(command.OwnWindow && command.Window);
    }
    if (row.action == SaverAction::Refuse) {
        EXPECT_NE(command.Problem.find(row.problemMentions), std::string::npos) << command.Problem;
        // A problem is one line, so it reads as a single message.
        EXPECT_EQ(command.Problem.find('\n'), std::string::npos) << "one line";
    }
}

using A = SaverAction;

// Decimal and hex give the same id: 0x1a00005 is 16777216 + 10485760 + 5 = 27262981, and 0x500001
// is 5242881. --window-id beats both --root and the variable, and --root takes the variable when
// it is set and not empty. Order decides little: an unknown option or a bad value refuses whether
// it comes before or after --help. Ids above 32 bits refuse. Each row's name becomes its test's
// name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaverCommandLineTable,
    testing::Values(
        CommandRow{"WindowIdHex", {"--window-id", "0x1a00005"}, std::nullopt, A::Run, 0x1a00005},
        CommandRow{"WindowIdUpperHex", {"--window-id", "0X1A00005"}, std::nullopt, A::Run, 0x1a00005},
        CommandRow{"WindowIdDecimal", {"--window-id", "27262981"}, std::nullopt, A::Run, 27262981},
        CommandRow{"WindowIdOneDash", {"-window-id", "0x400001"}, std::nullopt, A::Run, 0x400001},
        CommandRow{"WindowIdWithEquals", {"--window-id=0x400001"}, std::nullopt, A::Run, 0x400001},
        CommandRow{"WindowIdBeatsTheVariable", {"--window-id", "0x400001"}, "0x500001", A::Run, 0x400001},
        CommandRow{"WindowIdBeatsRoot", {"--root", "--window-id", "77"}, "0x500001", A::Run, 77},
        CommandRow{"RootWithoutVariable", {"--root"}, std::nullopt, A::Run, Root},
        CommandRow{"RootOneDash", {"-root"}, std::nullopt, A::Run, Root},
        CommandRow{"RootWithHexVariable", {"--root"}, "0x500001", A::Run, 0x500001},
        CommandRow{"RootWithDecimalVariable", {"-root"}, "5242881", A::Run, 5242881},
        CommandRow{"RootWithEmptyVariable", {"--root"}, "", A::Run, Root},
        CommandRow{"VariableAlone", {}, "0x500001", A::Run, 0x500001},
        CommandRow{"VariableAloneDecimal", {}, "5242881", A::Run, 5242881},
        CommandRow{"HostOptionsIgnored",
                   {"-install", "--visual", "default", "--fps", "-no-fps", "--pair", "-mono", "--root"},
                   std::nullopt,
                   A::Run,
                   Root},
        CommandRow{"VisualWithEquals", {"--visual=best", "--root"}, std::nullopt, A::Run, Root},
        CommandRow{"Help", {"--help"}, std::nullopt, A::Help},
        CommandRow{"HelpOneDash", {"-help"}, std::nullopt, A::Help},
        CommandRow{"HelpShort", {"-h"}, std::nullopt, A::Help},
        CommandRow{"HelpAfterOthers", {"--root", "--help"}, "0x5", A::Help},
        CommandRow{"Version", {"--version"}, std::nullopt, A::Version},
        CommandRow{"VersionOneDash", {"-version"}, std::nullopt, A::Version},
        CommandRow{"NothingAtAll", {}, std::nullopt, A::Run, Own},
        CommandRow{"ShowOptionsAlone", {"--speed", "5"}, std::nullopt, A::Run, Own},
        CommandRow{"NothingWithEmptyVariable", {}, "", A::Run, Own},
        CommandRow{"UnknownOption", {"--fullscreen"}, std::nullopt, A::Refuse, Root, "--fullscreen"},
        CommandRow{"UnknownBeforeHelp", {"--bogus", "--help"}, std::nullopt, A::Refuse, Root, "--bogus"},
        CommandRow{"OldShowSwitch", {"/S"}, std::nullopt, A::Refuse, Root, "/S"},
        CommandRow{"LoneDash", {"-"}, "0x5", A::Refuse, Root, "'-'"},
        CommandRow{"WindowIdMissing", {"--window-id"}, std::nullopt, A::Refuse, Root, "--window-id"},
        CommandRow{"WindowIdNotANumber", {"--window-id", "abc"}, std::nullopt, A::Refuse, Root, "abc"},
        CommandRow{"WindowIdTrailingJunk", {"--window-id", "12x"}, std::nullopt, A::Refuse, Root, "12x"},
        CommandRow{"WindowIdHexWithoutDigits", {"--window-id", "0x"}, std::nullopt, A::Refuse, Root, "0x"},
        CommandRow{"WindowIdNegative", {"--window-id", "-5"}, std::nullopt, A::Refuse, Root, "-5"},
        CommandRow{"WindowIdZero", {"--window-id", "0"}, std::nullopt, A::Refuse, Root, "'0'"},
        CommandRow{"WindowIdBeyond32Bits",
                   {"--window-id", "0x100000000"},
                   std::nullopt,
                   A::Refuse,
                   Root,
                   "0x100000000"},
        CommandRow{"WindowIdEmptyAfterEquals", {"--window-id="}, std::nullopt, A::Refuse, Root, "''"},
        CommandRow{"VariableNotAWindow", {"--root"}, "junk", A::Refuse, Root, "XSCREENSAVER_WINDOW"},
        CommandRow{"VariableNotAWindowAlone", {}, "0x", A::Refuse, Root, "XSCREENSAVER_WINDOW"},
        CommandRow{"RootTakesNoValue", {"--root=1"}, std::nullopt, A::Refuse, Root, "--root=1"},
        CommandRow{"VisualMissingValue", {"--root", "--visual"}, std::nullopt, A::Refuse, Root, "visual"},
        CommandRow{"HelpWithValidShowOptions", {"--speed", "5", "--bold", "--help"}, std::nullopt, A::Help},
        CommandRow{"HelpBeforeUnknown", {"--help", "--bogus"}, std::nullopt, A::Refuse, Root, "--bogus"},
        CommandRow{
            "HelpWithSpeedTooHigh", {"--speed", "101", "--help"}, std::nullopt, A::Refuse, Root, "101"},
        CommandRow{"SpeedZero", {"--root", "--speed=0"}, std::nullopt, A::Refuse, Root, "1 to 100"},
        CommandRow{"SpeedFraction", {"--root", "--speed", "50.5"}, std::nullopt, A::Refuse, Root, "50.5"},
        CommandRow{"SpeedPlusSign", {"--root", "--speed", "+50"}, std::nullopt, A::Refuse, Root, "+50"},
        CommandRow{"SpeedMissing", {"--root", "--speed"}, std::nullopt, A::Refuse, Root, "--speed"},
        CommandRow{"CopiesBelowRange", {"--root", "--copies", "4"}, std::nullopt, A::Refuse, Root, "5 to 75"},
        CommandRow{"CopiesAboveRange", {"--root", "--copies", "76"}, std::nullopt, A::Refuse, Root, "76"},
        CommandRow{"StarsAboveRange", {"--root", "--stars", "201"}, std::nullopt, A::Refuse, Root, "201"},
        CommandRow{"StarsHuge",
                   {"--root", "--stars", "99999999999999999999"},
                   std::nullopt,
                   A::Refuse,
                   Root,
                   "--stars"},
        CommandRow{
            "FontSizeBelowRange", {"--root", "--font-size", "11"}, std::nullopt, A::Refuse, Root, "12 to 48"},
        CommandRow{"FontSizeAboveRange", {"--root", "-font-size", "49"}, std::nullopt, A::Refuse, Root, "49"},
        CommandRow{"FontEmpty", {"--root", "--font="}, std::nullopt, A::Refuse, Root, "--font"},
        CommandRow{"ColourNoName",
                   {"--root", "--colour", "notacolour"},
                   std::nullopt,
                   A::Refuse,
                   Root,
                   "notacolour"},
        CommandRow{
            "ColourShortHex", {"--root", "--color", "#12345"}, std::nullopt, A::Refuse, Root, "#12345"},
        CommandRow{"ColourFiveDigitsWithoutMark",
                   {"--root", "--color", "12345"},
                   std::nullopt,
                   A::Refuse,
                   Root,
                   "12345"},
        CommandRow{
            "ColourBadHex", {"--root", "--color", "#12345g"}, std::nullopt, A::Refuse, Root, "#12345g"},
        CommandRow{"PictureMissing",
                   {"--root", "--picture", "/no/such/file.bmp"},
                   std::nullopt,
                   A::Refuse,
                   Root,
                   "/no/such/file.bmp"},
        CommandRow{"PictureIsAFolder", {"--root", "--picture", "/"}, std::nullopt, A::Refuse, Root, "'/'"},
        CommandRow{"SwitchWithValue", {"--root", "--bold=1"}, std::nullopt, A::Refuse, Root, "--bold"}),
    [](const testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

// Each row: the options, and what they change in the settings file's values.
struct OverrideRow {
    const char* name;
    std::vector<std::string> arguments;
    // Applied to a second FileSettings() to build the expected values; the comma operator lets one
    // lambda set two fields.
    std::function<void(Settings&)> change;
};

// Same role as the PrintTo for CommandRow: failures name the row.
void PrintTo(const OverrideRow& row, std::ostream* out) {
    *out << row.name;
}

// A settings file's values (its defaults) with a few that no option below
// gives, so that each change shows.
Settings FileSettings() {
    // Called once for the settings the options change and once for the expected ones, so the two
    // start equal and only the row's change can part them.
    Settings settings;
    LoadSettings(settings, "/nonexistent/nimbolo.ini", "/pictures/");
    // The values below differ from every value an option in the rows gives (NumStars 50 against
    // 200, 5 and 9; StockField 7 against 1 and 0; IsImage 7 against 0 and 1), so a change a row
    // forgets shows as a mismatch.
    settings.UserFntIt = "False";
    settings.NumStars = 50;
    settings.StockField = 7;
    settings.IsImage = 7;
    settings.ImageName = "old.bmp";
    settings.SmoothMot = 7;
    // Only the command line's message has its blanks folded.
    settings.UserText = "  From\tthe   file ";
    return settings;
}

class SaverOverrideTable : public testing::TestWithParam<OverrideRow> {};

TEST_P(SaverOverrideTable, ChangesOnlyWhatTheOptionsName) {
    const OverrideRow& row = GetParam();
    // Each row's options follow --root, so the window choice is the same for all rows and only the
    // options differ.
    std::vector<std::string> arguments{"--root"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    // No host variable: with --root the command runs on the root window.
    const SaverCommand command = ParseSaverCommandLine(arguments, std::nullopt);
    ASSERT_EQ(command.Action, SaverAction::Run) << command.Problem;

    Settings settings = FileSettings();
    // Only the parsed overrides are written onto the file's values.
    ApplySaverOverrides(command.Overrides, settings);
    Settings expected = FileSettings();
    row.change(expected);
    // The whole Settings is compared, so a field an option changes beyond what the row lists also
    // fails.
    EXPECT_EQ(settings, expected);

    // The same options with --help are a valid command line.
    arguments.push_back("--help");
    // Rows like HelpWithSpeedTooHigh refuse, so reaching Help here shows these same options pass
    // the value checks.
    EXPECT_EQ(ParseSaverCommandLine(arguments, std::nullopt).Action, SaverAction::Help);
}

std::string ThisTestProgram() {
    // /proc/self/exe is Linux's link to the running program; canonical resolves it to an absolute
    // path and throws if it cannot. It gives --picture an existing file, where PictureMissing and
    // PictureIsAFolder refuse.
    return std::filesystem::canonical("/proc/self/exe").string();
}

// What --picture with this test program gives: it flies as the picture.
void ThisProgramFlies(Settings& s) {
    // The path is split into the file's name and its folder with a trailing slash, so that folder
    // plus name gives the path again.
    const std::filesystem::path self(ThisTestProgram());
    s.ImageName = self.filename().string();
    s.ImagePath = self.parent_path().string() + "/";
    s.IsImage = 1;
}

// Colours come out with red in the low byte: #ff8000 is 0x0080FF = 33023, #0F0 is 0x00FF00 =
// 65280, 0080FF without # is 0xFF8000 = 16744448. Switches that turn a thing on set -1. Text sets
// IsImage 0; a picture wins over text in either order, with the text still stored. Spaces and tabs
// fold to one space and are trimmed at the ends, while the newline and the no-break space stay.
// --stars also turns the field on, and the last of repeated options wins.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaverOverrideTable,
    testing::Values(
        OverrideRow{"NoOptions", {}, [](Settings&) {}},
        OverrideRow{"Text",
                    {"--text", "Hello world"},
                    [](Settings& s) { s.UserText = "Hello world", s.IsImage = 0; }},
        OverrideRow{"EmptyText", {"--text="}, [](Settings& s) { s.UserText = "", s.IsImage = 0; }},
        // xscreensaver wraps a long programs: line inside the quoted message.
        OverrideRow{"TextWrappedByAHost",
                    {"--text", "Hello from\t      \t\t\t\t  xscreensaver"},
                    [](Settings& s) { s.UserText = "Hello from xscreensaver", s.IsImage = 0; }},
        OverrideRow{"TextBlanksAtEitherEnd",
                    {"--text= \t Hi  there\t "},
                    [](Settings& s) { s.UserText = "Hi there", s.IsImage = 0; }},
        OverrideRow{
            "TextOnlyBlanks", {"--text", " \t "}, [](Settings& s) { s.UserText = "", s.IsImage = 0; }},
        OverrideRow{"TextKeepsOtherCharacters",
                    {"--text", "Grüße\n,  \u00A0x"},
                    [](Settings& s) { s.UserText = "Grüße\n, \u00A0x", s.IsImage = 0; }},
        OverrideRow{"Font", {"-font", "DejaVu Serif"}, [](Settings& s) { s.UserFntNm = "DejaVu Serif"; }},
        OverrideRow{"FontSizeLow", {"--font-size", "12"}, [](Settings& s) { s.UserFntSz = 12; }},
        OverrideRow{"FontSizeHigh", {"--font-size=48"}, [](Settings& s) { s.UserFntSz = 48; }},
        OverrideRow{"Bold", {"--bold"}, [](Settings& s) { s.UserFntBd = "True"; }},
        OverrideRow{"NoBold", {"--no-bold"}, [](Settings& s) { s.UserFntBd = "False"; }},
        OverrideRow{"Italic", {"-italic"}, [](Settings& s) { s.UserFntIt = "True"; }},
        OverrideRow{"Underline", {"--underline"}, [](Settings& s) { s.UserFntUl = -1; }},
        OverrideRow{"Strikeout", {"--strikeout"}, [](Settings& s) { s.UserFntSt = -1; }},
        OverrideRow{"ColourHex", {"--colour", "#ff8000"}, [](Settings& s) { s.UserColor = "33023"; }},
        OverrideRow{"ColourShortHex", {"--color", "#0F0"}, [](Settings& s) { s.UserColor = "65280"; }},
        OverrideRow{"ColourName", {"--color", "Yellow"}, [](Settings& s) { s.UserColor = "65535"; }},
        OverrideRow{
            "ColourHexWithoutMark", {"--colour", "0080FF"}, [](Settings& s) { s.UserColor = "16744448"; }},
        OverrideRow{"ColourNameWithBlanks",
                    {"--colour", "dark slate gray"},
                    [](Settings& s) { s.UserColor = "5197615"; }},
        OverrideRow{"Shadow", {"--shadow"}, [](Settings& s) { s.ShadEnabl = -1; }},
        OverrideRow{"RandomColours", {"--random-colours"}, [](Settings& s) { s.RandColor = -1; }},
        OverrideRow{"RandomColors", {"-random-colors"}, [](Settings& s) { s.RandColor = -1; }},
        OverrideRow{"NoRandomColors", {"--random-colors", "--no-random-colors"}, [](Settings&) {}},
        OverrideRow{"Copies", {"--copies", "75"}, [](Settings& s) { s.NumPics = 75; }},
        OverrideRow{"Stars", {"--stars", "200"}, [](Settings& s) { s.NumStars = 200; }},
        OverrideRow{"StarsTurnTheFieldOn",
                    {"--no-stars", "--stars", "5"},
                    [](Settings& s) { s.NumStars = 5, s.StarEnabl = -1; }},
        OverrideRow{"NoStars", {"--no-stars"}, [](Settings& s) { s.StarEnabl = 0; }},
        OverrideRow{"SpeedLow", {"--speed", "1"}, [](Settings& s) { s.Playspeed = 1; }},
        OverrideRow{"SpeedHigh", {"--speed", "100"}, [](Settings& s) { s.Playspeed = 100; }},
        OverrideRow{"Stock", {"--stock"}, [](Settings& s) { s.StockField = 1; }},
        OverrideRow{"Enhanced", {"--enhanced"}, [](Settings& s) { s.StockField = 0; }},
        OverrideRow{"Transparent", {"--transparent"}, [](Settings& s) { s.TransPrnt = -1; }},
        OverrideRow{"WholeSteps", {"--no-smooth"}, [](Settings& s) { s.SmoothMot = 0; }},
        OverrideRow{"EvenMotion", {"--no-smooth", "--smooth"}, [](Settings& s) { s.SmoothMot = -1; }},
        OverrideRow{"Picture", {"--picture", ThisTestProgram()}, ThisProgramFlies},
        OverrideRow{"PictureBeatsText",
                    {"--picture", ThisTestProgram(), "--text", "Hi"},
                    [](Settings& s) { ThisProgramFlies(s), s.UserText = "Hi"; }},
        OverrideRow{"TextAfterPicture",
                    {"--text", "Hi", "--picture", ThisTestProgram()},
                    [](Settings& s) { ThisProgramFlies(s), s.UserText = "Hi"; }},
        OverrideRow{"StarsThenNoStars",
                    {"--stars", "9", "--no-stars"},
                    [](Settings& s) { s.NumStars = 9, s.StarEnabl = 0; }},
        OverrideRow{
            "LastOneWins", {"--speed", "10", "--speed", "20"}, [](Settings& s) { s.Playspeed = 20; }}),
    [](const testing::TestParamInfo<OverrideRow>& row) { return std::string(row.param.name); });

// A name of one character gets one dash and others two, so "h" is looked for as "-h" and "speed"
// as "--speed".
TEST(SaverUsage, NamesEveryOptionTheCommandLineKnows) {
    const std::string usage = SaverUsage("nimbolo-saver");
    for (const std::string_view name : SaverOptionNames()) {
        // -h is the short form of --help.
        const std::string option = name.size() == 1 ? "-" + std::string(name) : "--" + std::string(name);
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // The usage must also name the program, the host variable and both hex colour forms.
    for (const char* word : {"nimbolo-saver", "XSCREENSAVER_WINDOW", "#rgb", "#rrggbb"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

// Both programs' usage texts are checked line by line, each line's length counted in bytes without
// its newline.
TEST(SaverUsage, EveryLineFitsAnEightyColumnTerminal) {
    for (const std::string& text : {SaverUsage("nimbolo-saver"), ProgramUsage("nimbolo")}) {
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            // The text must end with a newline; otherwise its last line has no end and the check
            // stops.
            ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
            EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
            start = end + 1;
        }
    }
}

// nimbolo keeps its saver command line: only --help, -h and --version alone
// are requests of their own.
TEST(ProgramCommandLine, HelpAndVersionAloneAreRequestsEverythingElseAMode) {
    // Each text is passed whole, as one string, and not split into words.
    struct Row {
        const char* text;
        InformationRequest request;
    };
    using I = InformationRequest;
    // Only an exact match is a request: "--help me" and "--HELP" are modes, as is the empty text.
    for (const Row& row :
         {Row{"--help", I::Help}, Row{"-h", I::Help}, Row{"--version", I::Version}, Row{"", I::Mode},
          Row{"/S", I::Mode}, Row{"/c:1234", I::Mode}, Row{"/p 99", I::Mode}, Row{"-s", I::Mode},
          Row{"--help me", I::Mode}, Row{"--HELP", I::Mode}}) {
        EXPECT_EQ(ProgramInformationRequest(row.text), row.request) << row.text;
    }
}

} // namespace
} // namespace nimbolo
