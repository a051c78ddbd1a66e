// The error messages to the character, the standard descriptions, and the two
// filters working as the failure handlers of SkipOnFailure.
#include "common/ErrorReporting.h"
#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"
#include "support/FakeSystemServices.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

// ------------------------------------------------------ standard descriptions

struct DescriptionCase {
    const char* name;
    int number;
    std::string description;
};

class StandardDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

// StandardDescription, a RuntimeError built from the number alone, and that error's what() must
// all give the same text.
TEST_P(StandardDescriptionTest, UsesTheRunTimesWording) {
    const auto& row = GetParam();
    EXPECT_EQ(StandardDescription(row.number), row.description);
    const RuntimeError failure(row.number);
    EXPECT_EQ(failure.Number(), row.number);
    EXPECT_EQ(failure.Description(), row.description);
    EXPECT_EQ(std::string(failure.what()), row.description);
}

// Numbers without a wording of their own, here 3718 and -1, fall back to the application-defined
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, StandardDescriptionTest,
    testing::Values(DescriptionCase{"InvalidCall", 5, "Invalid procedure call or argument"},
                    DescriptionCase{"Overflow", 6, "Overflow"},
                    DescriptionCase{"OutOfMemory", 7, "Out of memory"},
                    DescriptionCase{"DivisionByZero", 11, "Division by zero"},
                    DescriptionCase{"TypeMismatch", 13, "Type mismatch"},
                    DescriptionCase{"FileNotFound", 53, "File not found"},
                    DescriptionCase{"DeviceUnavailable", 68, "Device unavailable"},
                    DescriptionCase{"PathNotFound", 76, "Path not found"},
                    DescriptionCase{"InvalidFileFormat", 321, "Invalid file format"},
                    DescriptionCase{"ObjectUnloaded", 364, "Object was unloaded"},
                    DescriptionCase{"DllFunctionNotFound", 453, "Specified DLL function not found"},
                    DescriptionCase{"AutoRedraw", 480, "Can't create AutoRedraw image"},
                    DescriptionCase{"Unknown", 3718, "Application-defined or object-defined error"},
                    DescriptionCase{"Negative", -1, "Application-defined or object-defined error"}),
    RowName());

// A description given at construction replaces the standard one, while the number stays 53.
TEST(RuntimeErrorTest, KeepsAnOwnDescription) {
    const RuntimeError failure(ErrorNumber::FileNotFound, "No such picture");
    EXPECT_EQ(failure.Number(), 53);
    EXPECT_EQ(failure.Description(), "No such picture");
}

// ------------------------------------------------------------------ messages

struct MessageCase {
    const char* name;
    std::string_view place;
    int number;
    std::string description;
    // The full message, or empty when this number is never shown.
    std::optional<std::string> expected;
};

class ErrorMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessageTest, WordsTheFailure) {
    const auto& row = GetParam();
    EXPECT_EQ(ErrorMessage(row.place, row.number, row.description), row.expected);
}

// Tail shared by the rows for missing or unreadable files, numbers 53 and 321.
const std::string kReinstall =
    " A required file has been moved, or no longer exists.  Please re-install the screensaver.";
// Tail of the general message; its leading ) closes the bracket opened after the place name.
const std::string kPleaseReport = ").  Please report this error so we can update the program.";

// Known numbers get their own sentence after the bare number, as in "7 Out of memory.", and 480
// shares that wording. Any other number gets "Error in <place> (" followed by the number with a
// blank where a plus sign would be, so 13 gives "( 13" and 0 gives "( 0", while -2147221504
// follows the bracket directly. 3718 gives no message in either place.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorMessageTest,
    testing::Values(
        MessageCase{"FileNotFoundInMain", MainPlace, 53, "File not found", "53" + kReinstall},
        MessageCase{"FileNotFoundInShowLoad", ShowLoadPlace, 53, "File not found", "53" + kReinstall},
        MessageCase{"InvalidFileFormat", ShowLoadPlace, 321, "Invalid file format", "321" + kReinstall},
        MessageCase{"OutOfMemory", MainPlace, 7, "Out of memory", "7 Out of memory."},
        MessageCase{"AutoRedrawImage", ShowLoadPlace, 480, "Can't create AutoRedraw image",
                    "480 Out of memory."},
        MessageCase{"DriveInShowLoad", ShowLoadPlace, 68, "Device unavailable",
                    "68 Could not access the selected drive."},
        MessageCase{"PathNotFound", MainPlace, 76, "Path not found",
                    "76 Screensaver directory no longer exists."},
        MessageCase{
            "HookControlFile", MainPlace, 367, "Can't load control file",
            "367 Cannot load the file MSGHOO32.OCX.  Please re-install the screensaver to restore this "
            "file."},
        MessageCase{"TypeMismatchInMain", MainPlace, 13, "Type mismatch",
                    "Error in Sub Main ( 13 Type mismatch" + kPleaseReport},
        MessageCase{"UnloadedInShowLoad", ShowLoadPlace, 364, "Object was unloaded",
                    "Error in Show - Load ( 364 Object was unloaded" + kPleaseReport},
        MessageCase{"MissingFunction", MainPlace, 453, "Specified DLL function not found",
                    "Error in Sub Main ( 453 Specified DLL function not found" + kPleaseReport},
        MessageCase{"ZeroHasLeadingBlank", MainPlace, 0, "Nothing",
                    "Error in Sub Main ( 0 Nothing" + kPleaseReport},
        MessageCase{"NegativeHasNoBlank", ShowLoadPlace, -2147221504, "Automation error",
                    "Error in Show - Load (-2147221504 Automation error" + kPleaseReport},
        MessageCase{"NeverShownInMain", MainPlace, 3718, "Whatever", std::nullopt},
        MessageCase{"NeverShownInShowLoad", ShowLoadPlace, 3718, "Whatever", std::nullopt}),
    RowName());

TEST(ReportErrorTest, ShowsOneExclamationBoxCaptionedWithTheProgramTitle) {
    FakeSystemServices services;
    // ReportError takes the RuntimeError's own number and description and shows exactly one
    // message box for them.
    ReportError(MainPlace, RuntimeError(ErrorNumber::TypeMismatch), services);
    ASSERT_EQ(services.MessagesShown().size(), 1u);
    EXPECT_EQ(services.MessagesShown()[0].caption, "SCRNSAVE:Nimbolo");
    EXPECT_EQ(services.MessagesShown()[0].message, "Error in Sub Main ( 13 Type mismatch" + kPleaseReport);
}

TEST(ReportErrorTest, ShowsNothingForErrorNeverShown) {
    FakeSystemServices services;
    // A number whose message is empty shows no box at all, rather than an empty one.
    ReportError(ShowLoadPlace, RuntimeError(ErrorNumber::NeverShown), services);
    EXPECT_TRUE(services.MessagesShown().empty());
}

// -------------------------------------------------------------------- filters

struct FilterCase {
    const char* name;
    int number;
    // Whether MainErrorFilter shows this number; false means the number is ignored silently.
    bool mainReports;
    // The same for ShowLoadErrorFilter.
    bool showLoadReports;
};

class ErrorFilterTest : public testing::TestWithParam<FilterCase> {};

// Runs a failing step between two good ones under the filter: the procedure
// goes on with the step after the failing one, and the failure is shown when
// the filter reports it.
template <typename Filter>
std::vector<FakeSystemServices::ShownMessage> RunFailingProcedure(int number, std::vector<int>& stepsRun) {
    // The services live only for this call, so the shown messages are returned by value before
    // they go.
    FakeSystemServices services;
    Filter filter(services);
    int written = 1;
    // SkipOnFailure returns true when its step ran to the end, and false when the filter handled a
    // failure.
    EXPECT_TRUE(SkipOnFailure([&] { stepsRun.push_back(1); }, filter));
    EXPECT_FALSE(SkipOnFailure(
        [&] {
            stepsRun.push_back(2);
            // Raise leaves the step at once, so the assignment below never runs.
            Raise(number);
            written = 2;
        },
        filter));
    // The filter handled the failure and returned, so this third step still runs.
    EXPECT_TRUE(SkipOnFailure([&] { stepsRun.push_back(3); }, filter));
    EXPECT_EQ(written, 1) << "the failing step's value must keep its old content";
    return services.MessagesShown();
}

TEST_P(ErrorFilterTest, MainReportsAllButItsIgnoredNumbersAndGoesOn) {
    const auto& row = GetParam();
    std::vector<int> stepsRun;
    // stepsRun holds 1, 2, 3 for every row, reported or not: the failing step starts, and the
    // steps on either side of it run.
    const auto shown = RunFailingProcedure<MainErrorFilter>(row.number, stepsRun);
    EXPECT_EQ(stepsRun, (std::vector<int>{1, 2, 3}));
    if (row.mainReports) {
        ASSERT_EQ(shown.size(), 1u);
        // The shown text is what ErrorMessage gives for the same number in this filter's place.
        EXPECT_EQ(shown[0].message, *ErrorMessage(MainPlace, RuntimeError(row.number)));
        EXPECT_EQ(shown[0].caption, ProgramTitle);
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

TEST_P(ErrorFilterTest, ShowLoadReportsAllButItsIgnoredNumbersAndGoesOn) {
    const auto& row = GetParam();
    std::vector<int> stepsRun;
    const auto shown = RunFailingProcedure<ShowLoadErrorFilter>(row.number, stepsRun);
    EXPECT_EQ(stepsRun, (std::vector<int>{1, 2, 3}));
    if (row.showLoadReports) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, *ErrorMessage(ShowLoadPlace, RuntimeError(row.number)));
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// In these rows the filters differ only on 364, which ShowLoadErrorFilter reports and
// MainErrorFilter ignores. Numbers 5, 6 and 3718 are ignored by both, and the other numbers here
// are reported by both.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorFilterTest,
    testing::Values(FilterCase{"InvalidCall", 5, false, false}, FilterCase{"Overflow", 6, false, false},
                    FilterCase{"ObjectUnloaded", 364, false, true},
                    FilterCase{"TypeMismatch", 13, true, true}, FilterCase{"FileNotFound", 53, true, true},
                    FilterCase{"OutOfMemory", 7, true, true}, FilterCase{"MissingFunction", 453, true, true},
                    FilterCase{"NeverShown", 3718, false, false}),
    RowName());

TEST(ErrorFilters, NamesItsPlaceInTheGeneralMessage) {
    FakeSystemServices services;
    // Same number, two filters: only the place named at the message's opening differs.
    SkipOnFailure([] { Raise(ErrorNumber::TypeMismatch); }, MainErrorFilter(services));
    SkipOnFailure([] { Raise(ErrorNumber::TypeMismatch); }, ShowLoadErrorFilter(services));
    ASSERT_EQ(services.MessagesShown().size(), 2u);
    // rfind from position 0 returns 0 only when the message starts with the given text.
    EXPECT_EQ(services.MessagesShown()[0].message.rfind("Error in Sub Main (", 0), 0u);
    EXPECT_EQ(services.MessagesShown()[1].message.rfind("Error in Show - Load (", 0), 0u);
}

TEST(ErrorFilters, RunningOutOfMemoryIsReportedAsErrorSeven) {
    FakeSystemServices services;
    // A std::bad_alloc is not a RuntimeError, yet the filter turns it into error 7 and its own
    // out-of-memory message; the step still counts as failed.
    EXPECT_FALSE(SkipOnFailure([] { throw std::bad_alloc(); }, ShowLoadErrorFilter(services)));
    ASSERT_EQ(services.MessagesShown().size(), 1u);
    EXPECT_EQ(services.MessagesShown()[0].message, "7 Out of memory.");
}

TEST(ErrorFilters, TheProcedureWaitsUntilTheBoxIsClosed) {
    FakeSystemServices services;
    MainErrorFilter filter(services);
    bool nextStepRan = false;
    // Starts true so that the test fails if the box is never shown and the hook never runs.
    bool nextStepRanWhileBoxOpen = true;
    // The hook runs while the box is shown and records whether the next step had already run by
    // then.
    services.SetShowExclamationHook([&](const auto&) { nextStepRanWhileBoxOpen = nextStepRan; });
    SkipOnFailure([] { Raise(ErrorNumber::FileNotFound); }, filter);
    SkipOnFailure([&] { nextStepRan = true; }, filter);
    // False only if the hook found the next step still pending when the box went up.
    EXPECT_FALSE(nextStepRanWhileBoxOpen);
    EXPECT_TRUE(nextStepRan);
}

// One filter object serves a run of failures, each judged on its own number.
TEST(ErrorFilters, EachLaterFailureGoesThroughTheFilterAgain) {
    FakeSystemServices services;
    MainErrorFilter filter(services);
    SkipOnFailure([] { Raise(ErrorNumber::FileNotFound); }, filter);
    // Overflow is ignored by MainErrorFilter, so it adds no box between the other two.
    SkipOnFailure([] { Raise(ErrorNumber::Overflow); }, filter);
    SkipOnFailure([] { Raise(ErrorNumber::PathNotFound); }, filter);
    // Two boxes, for 53 and then 76, in the order the steps failed.
    ASSERT_EQ(services.MessagesShown().size(), 2u);
    EXPECT_EQ(services.MessagesShown()[0].message.substr(0, 3), "53 ");
    EXPECT_EQ(services.MessagesShown()[1].message.substr(0, 3), "76 ");
}

} // namespace
} // namespace nimbolo
