// Start-up through Main with the window system, the system services and the
// modes replaced by in-memory ones: the command-line table, the refusals by
// window title, the failures that are shown and the ones that pass silently.
#include "common/RuntimeError.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "startup/Main.h"
#include "support/FakeSystemServices.h"
#include "support/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbolo {
namespace {

using test::FakeWindowSystem;

// What a mode saw when Main called it.
struct ModeCall {
    // Either "show" or "setup", the name Record is given by StartShow or ShowSetupDialog.
    std::string Mode;
    // Copied from ShowState at the moment of the call, so it shows what Main had set before it
    // chose the mode.
    std::int16_t PreviewMode = 0;
    WindowId PreviewParent = 0;
    // Copied from Settings at the moment of the call; it equals the ini's 42 only if Main read the
    // settings before running the mode.
    std::int16_t Playspeed = 0;
};

// Records each mode Main asks for instead of running it. It keeps references to the fixture's
// state and settings so that every call captures their values at that point.
class RecordingModes final : public StartupModes {
public:
    // The references must outlive this object; the fixture declares settings and state before
    // modes, so both are built first and destroyed last.
    RecordingModes(const ShowState& state, const Settings& settings) : state_(state), settings_(settings) {}
    void StartShow() override { Record("show"); }
    void ShowSetupDialog() override { Record("setup"); }
    std::vector<ModeCall> Calls;

private:
    void Record(std::string mode) {
        // A fresh snapshot is taken per call, so a second call would show the values as they were
        // at that time.
        Calls.push_back({std::move(mode), state_.PreviewMode, state_.PreviewParent, settings_.Playspeed});
    }
    const ShowState& state_;
    const Settings& settings_;
};

// While missing stays true, the default, ChangePassword fails with DllFunctionNotFound, which Main
// reports as the 453 message.
class RecordingPasswords final : public PasswordProvider {
public:
    void ChangePassword(std::int32_t owner) override {
        // The owner is recorded before the failure is raised, so a failing call still shows which
        // owner Main passed.
        Owners.push_back(owner);
        if (missing) {
            Raise(ErrorNumber::DllFunctionNotFound);
        }
    }
    bool missing = true;
    std::vector<std::int32_t> Owners;
};

// Keeps only the message texts and drops the captions, so a test's rows can compare whole vectors
// of strings.
std::vector<std::string> MessageTexts(const FakeSystemServices& services) {
    std::vector<std::string> texts;
    for (const auto& shown : services.MessagesShown()) {
        texts.push_back(shown.message);
    }
    return texts;
}

class MainTest : public ::testing::Test {
protected:
    MainTest() {
        // The fake clock moves on at every read.
        services.SetTimeStepPerRead(0.001);
        // The process id in the folder name keeps test processes running at the same time from
        // sharing or deleting each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("nimbolo-main-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // Main gives AppPath with a trailing "/", and the lambda in Run appends "nimbolo.ini", so
        // this file is the one read, with CRLF line ends. The Playspeed of 42 is what the dispatch
        // test expects a mode to see.
        std::ofstream(folder_ / "nimbolo.ini") << "[nimbolo]\r\nPlayspeed=42\r\n";
    }
    ~MainTest() override { std::filesystem::remove_all(folder_); }

    // Runs Main with the program in folder_, or in programDirectory when given.
    void Run(const std::string& argumentText, const std::string& programDirectory = "") {
        // The members are listed in MainContext's field order; the lambda derives the ini path
        // from the app path Main computes.
        MainContext context{argumentText,
                            programDirectory.empty() ? folder_.string() : programDirectory,
                            [](const std::string& appPath) { return appPath + "nimbolo.ini"; },
                            settings,
                            state,
                            services,
                            windows,
                            passwords,
                            modes};
        // Main runs to the end before it returns, so each test reads the fakes' records
        // afterwards.
        Main(context);
    }

    std::filesystem::path folder_;
    Settings settings;
    ShowState state;
    FakeSystemServices services;
    FakeWindowSystem windows;
    RecordingPasswords passwords;
    // Declared after state and settings, because its constructor binds references to both.
    RecordingModes modes{state, settings};
};

// The general text Main shows for error 13 (type mismatch) when that error escapes start-up; rows
// whose parsing fails expect it.
const std::string GeneralMessage13 =
    "Error in Sub Main ( 13 Type mismatch).  Please report this error so we can update the program.";
const std::string GeneralMessage453 =
    "Error in Sub Main ( 453 Specified DLL function not found).  Please report this error so we can update "
    "the program.";

struct DispatchRow {
    const char* Name;
    std::string ArgumentText;
    std::optional<std::string> Mode; // the mode Main ran, if any
    // -1 is what the preview rows expect Main to have stored; 0 is left for the other modes.
    std::int16_t PreviewMode;
    WindowId PreviewParent;
    std::vector<std::string> Messages;
};

class MainDispatch : public MainTest, public ::testing::WithParamInterface<DispatchRow> {};

// Each row runs Main once with its command line and then checks the mode chosen, what that mode
// saw and the messages shown.
TEST_P(MainDispatch, RunsTheModeTheCommandLineSelects) {
    const DispatchRow& row = GetParam();
    Run(row.ArgumentText);
    if (row.Mode) {
        ASSERT_EQ(modes.Calls.size(), 1u);
        EXPECT_EQ(modes.Calls[0].Mode, *row.Mode);
        EXPECT_EQ(modes.Calls[0].PreviewMode, row.PreviewMode);
        EXPECT_EQ(modes.Calls[0].PreviewParent, row.PreviewParent);
        // The settings are read before any mode runs.
        EXPECT_EQ(modes.Calls[0].Playspeed, 42);
    } else {
        // Rows with no mode, such as "/a", must run neither show nor setup.
        EXPECT_TRUE(modes.Calls.empty());
    }
    EXPECT_EQ(MessageTexts(services), row.Messages);
}

// In the table, the letter after "/" picks the mode in either case, and any other text opens
// setup. For "/P", the character right after the letter is taken as a separator, so "/P1234"
// yields 234. "12.5" rounds half to even, giving 12. A bare "/P" gives 0 silently, while a blank
// only, a letter or stray bytes still run show but show message 13. Values that overflow fall to 0
// without a message.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, MainDispatch,
    ::testing::Values(DispatchRow{"NoArguments", "", "setup", 0, 0, {}},
                      DispatchRow{"ConfigureRequest", "/c:1234", "setup", 0, 0, {}},
                      DispatchRow{"AnyOtherText", "hello", "setup", 0, 0, {}},
                      DispatchRow{"ShowUpper", "/S", "show", 0, 0, {}},
                      DispatchRow{"ShowLower", "/s", "show", 0, 0, {}},
                      DispatchRow{"ShowWithTail", "/s:99", "show", 0, 0, {}},
                      DispatchRow{"PreviewBlank", "/p 1234", "show", -1, 1234, {}},
                      DispatchRow{"PreviewColon", "/P:1234", "show", -1, 1234, {}},
                      DispatchRow{"PreviewBlanksAround", "/P  1234  ", "show", -1, 1234, {}},
                      DispatchRow{"PreviewFractionHalfToEven", "/P 12.5", "show", -1, 12, {}},
                      DispatchRow{"PreviewNoSeparator", "/P1234", "show", -1, 234, {}},
                      DispatchRow{"PreviewAlone", "/P", "show", -1, 0, {}},
                      DispatchRow{"PreviewBlankOnly", "/P ", "show", -1, 0, {GeneralMessage13}},
                      DispatchRow{"PreviewLetter", "/P x", "show", -1, 0, {GeneralMessage13}},
                      DispatchRow{"PreviewNumberThenLetter", "/P 12x", "show", -1, 0, {GeneralMessage13}},
                      DispatchRow{"PreviewOverflow", "/P 99999999999", "show", -1, 0, {}},
                      DispatchRow{"PreviewHugeExponent", "/P 1e999999999999", "show", -1, 0, {}},
                      DispatchRow{
                          "PreviewThousandsOfDigits", "/P " + std::string(5000, '9'), "show", -1, 0, {}},
                      DispatchRow{"PreviewBinaryBytes", "/P \x01\xFF", "show", -1, 0, {GeneralMessage13}},
                      DispatchRow{"PasswordChange", "/a 1234", std::nullopt, 0, 0, {GeneralMessage453}}),
    [](const ::testing::TestParamInfo<DispatchRow>& p) { return std::string(p.param.Name); });

struct OwnerRow {
    const char* Name;
    std::string ArgumentText;
    std::int32_t Owner;
};

class PasswordOwner : public MainTest, public ::testing::WithParamInterface<OwnerRow> {};

// With the password function made available, only the owner's parse is under test. No message is
// shown, and no mode runs after the change.
TEST_P(PasswordOwner, IsTheLeadingNumberAfterTheModeKey) {
    passwords.missing = false;
    Run(GetParam().ArgumentText);
    ASSERT_EQ(passwords.Owners.size(), 1u);
    EXPECT_EQ(passwords.Owners[0], GetParam().Owner);
    EXPECT_TRUE(MessageTexts(services).empty());
    EXPECT_TRUE(modes.Calls.empty());
}

// Blanks inside the number are dropped ("12 34" gives 1234), a colon right after the letter gives
// 0, and 2.5 rounds to 2. Decimal or "&H" hex overflow and an underflowing exponent all yield 0
// without a message.
INSTANTIATE_TEST_SUITE_P(CommandLines, PasswordOwner,
                         ::testing::Values(OwnerRow{"Blank", "/a 1234", 1234}, OwnerRow{"Alone", "/A", 0},
                                           OwnerRow{"ColonEndsTheNumber", "/A:1234", 0},
                                           OwnerRow{"BlanksInside", "/A 12 34", 1234},
                                           OwnerRow{"HalfToEven", "/A 2.5", 2},
                                           OwnerRow{"OverflowIsSilent", "/A 99999999999", 0},
                                           OwnerRow{"HexOverflowIsSilent", "/A &H" + std::string(40, 'F'), 0},
                                           OwnerRow{"TinyExponent", "/A -1e-99999", 0}),
                         [](const ::testing::TestParamInfo<OwnerRow>& p) {
                             return std::string(p.param.Name);
                         });

// AppPath is the program folder plus "/", and the help file is nimbolo.html in that folder.
TEST_F(MainTest, StartUpSetsAppPathAndHelpFile) {
    Run("/S");
    EXPECT_EQ(state.AppPath, folder_.string() + "/");
    EXPECT_EQ(services.HelpFile(), folder_.string() + "/nimbolo.html");
}

// Where F1's document is looked for: beside the program first (build tree,
// portable install), then in an installed program's data folder.
struct HelpRow {
    const char* Name;
    // When false, the test puts a folder of that name beside the program, so the lookup must check
    // for a file and not just a name.
    bool Beside;    // nimbolo.html lies beside the program
    bool Installed; // nimbolo.html lies in the installed data folder
    bool ExpectInstalled;
};

class HelpLookup : public MainTest, public ::testing::WithParamInterface<HelpRow> {};

// Builds a program folder at prefix/bin with the installed data folder relative to it. The
// installed path is normalised so it compares equal to the chosen path once that is normalised
// too.
TEST_P(HelpLookup, StartUpPicksTheDocumentThatExists) {
    const HelpRow& row = GetParam();
    const auto program = folder_ / "prefix" / "bin";
    const auto installed = (program / std::string(InstalledHelpFolder)).lexically_normal();
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(installed);
    if (row.Beside) {
        std::ofstream(program / "nimbolo.html") << "<html></html>";
    } else {
        // A folder of that name is no document.
        std::filesystem::create_directories(program / "nimbolo.html" / "x");
    }
    if (row.Installed) {
        std::ofstream(installed / "nimbolo.html") << "<html></html>";
    }

    // The program folder is passed explicitly, so AppPath and the lookup start from prefix/bin
    // rather than folder_.
    Run("/S", program.string());

    const std::filesystem::path chosen(services.HelpFile());
    if (row.ExpectInstalled) {
        EXPECT_EQ(chosen.lexically_normal(), installed / "nimbolo.html");
    } else {
        // The beside path is compared unnormalised, since it is built directly from the program
        // folder.
        EXPECT_EQ(chosen, program / "nimbolo.html");
    }
}

// When neither document exists, the path beside the program is still the one named.
INSTANTIATE_TEST_SUITE_P(Layouts, HelpLookup,
                         ::testing::Values(HelpRow{"BesideOnly", true, false, false},
                                           HelpRow{"InstalledOnly", false, true, true},
                                           HelpRow{"BesideWinsOverInstalled", true, true, false},
                                           HelpRow{"NeitherNamesTheOneBeside", false, false, false}),
                         [](const ::testing::TestParamInfo<HelpRow>& p) {
                             return std::string(p.param.Name);
                         });

// With the password function missing, "/A 5" shows 453 under the screensaver caption. The pointer
// turns to the hourglass first and is back at the default when Main returns.
TEST_F(MainTest, PasswordChangeReportsTheMissingFunctionThenResetsThePointer) {
    Run("/A 5");
    ASSERT_EQ(MessageTexts(services), std::vector<std::string>{GeneralMessage453});
    EXPECT_EQ(services.MessagesShown()[0].caption, "SCRNSAVE:Nimbolo");
    ASSERT_FALSE(services.PointerChanges().empty());
    EXPECT_EQ(services.PointerChanges().front(), MousePointer::Hourglass);
    EXPECT_EQ(services.PointerChanges().back(), MousePointer::Default);
}

struct RefusalRow {
    const char* Name;
    std::string ArgumentText;
    std::string RunningWindow;
    bool Refused;
};

class TitleRefusal : public MainTest, public ::testing::WithParamInterface<RefusalRow> {};

// One window with the row's title exists before Main runs. Refusal means no mode runs, and in no
// row is a message shown.
TEST_P(TitleRefusal, GivesWayToARunningWindow) {
    windows.AddWindow(GetParam().RunningWindow);
    Run(GetParam().ArgumentText);
    EXPECT_EQ(modes.Calls.empty(), GetParam().Refused);
    EXPECT_TRUE(MessageTexts(services).empty());
}

// Show gives way only to "Nimbolo", preview gives way to "Nimbolo Preview" or "Nimbolo Setup", and
// setup gives way to "Nimbolo Setup". Titles are compared exactly, so "Nimbolo Setup 2" does not
// count.
INSTANTIATE_TEST_SUITE_P(
    Windows, TitleRefusal,
    ::testing::Values(RefusalRow{"ShowWhileShowRuns", "/S", "Nimbolo", true},
                      RefusalRow{"ShowWhileSetupRuns", "/S", "Nimbolo Setup", false},
                      RefusalRow{"ShowWhilePreviewRuns", "/S", "Nimbolo Preview", false},
                      RefusalRow{"PreviewWhilePreviewRuns", "/P 7", "Nimbolo Preview", true},
                      RefusalRow{"PreviewWhileSetupRuns", "/P 7", "Nimbolo Setup", true},
                      RefusalRow{"PreviewWhileShowRuns", "/P 7", "Nimbolo", false},
                      RefusalRow{"PreviewTitleMustMatchExactly", "/P 7", "Nimbolo Setup 2", false},
                      RefusalRow{"SetupWhileSetupRuns", "", "Nimbolo Setup", true},
                      RefusalRow{"SetupWhileShowRuns", "", "Nimbolo", false}),
    [](const ::testing::TestParamInfo<RefusalRow>& p) { return std::string(p.param.Name); });

TEST_F(MainTest, SetupActivatesTheRunningDialogInsteadOfOpeningAnother) {
    const WindowId running = windows.AddWindow("Nimbolo Setup");
    Run("");
    // The window already running is activated, identified by the id the window system returned for
    // it.
    EXPECT_EQ(windows.Activated, std::vector<WindowId>{running});
    EXPECT_TRUE(modes.Calls.empty());
}

TEST_F(MainTest, SetupDialogClosingBeforeActivationPassesSilently) {
    windows.AddWindow("Nimbolo Setup");
    // The setup window disappears when Main tries to activate it. The test expects no activation,
    // no mode and no message.
    windows.VanishOnActivate();
    Run("");
    EXPECT_TRUE(windows.Activated.empty());
    EXPECT_TRUE(modes.Calls.empty());
    EXPECT_TRUE(MessageTexts(services).empty());
}

TEST_F(MainTest, SetupModeResetsThePointerWhenTheDialogCloses) {
    Run("");
    ASSERT_EQ(modes.Calls.size(), 1u);
    // After the setup dialog returns, the last pointer change is back to the default.
    EXPECT_EQ(services.PointerChanges().back(), MousePointer::Default);
}

TEST_F(MainTest, ShowModeLeavesThePointerToTheShowWindow) {
    Run("/S");
    // Show mode sets only the hourglass and never resets the pointer itself.
    EXPECT_EQ(services.PointerChanges(), std::vector<MousePointer>{MousePointer::Hourglass});
}

// A failure inside a mode counts as a failure of the step that called it:
// shown unless it is one of the numbers start-up passes silently.
class FailingModes final : public StartupModes {
public:
    explicit FailingModes(int number) : number_(number) {}
    // Each call raises the given error number, so the row decides which failure Main meets.
    void StartShow() override { Raise(number_); }
    void ShowSetupDialog() override { Raise(number_); }

private:
    int number_;
};

// Errors 5, 6, 364 and 3718 pass without a message, 53 has its own re-install text, and 13 gets
// the general text.
TEST_F(MainTest, FailuresInsideAModeAreFilteredByNumber) {
    const struct {
        int Number;
        std::vector<std::string> Messages;
    } rows[] = {
        {5, {}},
        {6, {}},
        {364, {}},
        {3718, {}},
        {53, {"53 A required file has been moved, or no longer exists.  Please re-install the screensaver."}},
        {13, {GeneralMessage13}},
    };
    for (const auto& row : rows) {
        // Each row gets fresh services, so its messages are counted alone; settings, state and
        // windows carry over between rows.
        FakeSystemServices fresh;
        fresh.SetTimeStepPerRead(0.001);
        FailingModes failing(row.Number);
        // "/S" makes Main call StartShow, which raises the row's number.
        MainContext context{"/S",
                            folder_.string(),
                            [](const std::string& p) { return p + "nimbolo.ini"; },
                            settings,
                            state,
                            fresh,
                            windows,
                            passwords,
                            failing};
        Main(context);
        EXPECT_EQ(MessageTexts(fresh), row.Messages) << "error " << row.Number;
    }
}

} // namespace
} // namespace nimbolo
