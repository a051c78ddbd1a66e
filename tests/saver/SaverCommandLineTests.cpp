// nimbolo-saver's command line: every form the hosts use, with the window it
// picks or the answer it gives.
#include "startup/SaverCommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

constexpr std::uint32_t Root = 0; // stands for "the root window" in the rows

struct CommandRow {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> hostWindow; // $XSCREENSAVER_WINDOW
    SaverAction action;
    std::uint32_t window = Root;      // with Run
    const char* problemMentions = ""; // with Refuse
};

void PrintTo(const CommandRow& row, std::ostream* out) {
    *out << row.name;
}

class SaverCommandLineTable : public testing::TestWithParam<CommandRow> {};

TEST_P(SaverCommandLineTable, GivesTheOutcome) {
    const CommandRow& row = GetParam();
    const SaverCommand command = ParseSaverCommandLine(row.arguments, row.hostWindow);
    ASSERT_EQ(command.Action, row.action) << command.Problem;
    if (row.action == SaverAction::Run) {
        EXPECT_EQ(command.Window.value_or(Root), row.window);
    }
    if (row.action == SaverAction::Refuse) {
        EXPECT_NE(command.Problem.find(row.problemMentions), std::string::npos) << command.Problem;
        EXPECT_EQ(command.Problem.find('\n'), std::string::npos) << "one line";
    }
}

using A = SaverAction;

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
        CommandRow{"NothingAtAll", {}, std::nullopt, A::Refuse, Root, "--window-id"},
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
        CommandRow{"VisualMissingValue", {"--root", "--visual"}, std::nullopt, A::Refuse, Root, "visual"}),
    [](const testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

TEST(SaverUsage, NamesEveryOptionAndTheIgnoredOnes) {
    const std::string usage = SaverUsage("nimbolo-saver");
    for (const char* word : {"nimbolo-saver", "--window-id", "--root", "XSCREENSAVER_WINDOW", "--help",
                             "--version", "--install", "--visual", "--fps", "--no-fps", "--pair", "--mono"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

} // namespace
} // namespace nimbolo
