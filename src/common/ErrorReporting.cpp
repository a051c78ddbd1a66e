// The program's own wording of unexpected failures and the filters that decide
// which failures reach the user.
#include "common/ErrorReporting.h"

#include "common/Conversions.h"
#include "common/ProgramIdentity.h"

#include <algorithm>

namespace nimbolo {

namespace {

// The text that follows the number for the failures the program words itself.
std::optional<std::string_view> TableText(int number) {
    switch (number) {
    case ErrorNumber::OutOfMemory:
    case ErrorNumber::PersistentImageFailed:
        return " Out of memory.";
    case ErrorNumber::FileNotFound:
    case ErrorNumber::InvalidFileFormat:
        return " A required file has been moved, or no longer exists.  Please re-install the screensaver.";
    case ErrorNumber::DeviceUnavailable:
        return " Could not access the selected drive.";
    case ErrorNumber::PathNotFound:
        return " Screensaver directory no longer exists.";
    case ErrorNumber::ControlFileMissing:
        return " Cannot load the file MSGHOO32.OCX.  Please re-install the screensaver to restore this file.";
    default:
        return std::nullopt;
    }
}

} // namespace

// The 3718 check comes first, so neither a table entry nor the general message is ever built for
// that number.
std::optional<std::string> ErrorMessage(std::string_view place, int number, std::string_view description) {
    if (number == ErrorNumber::NeverShown) {
        return std::nullopt;
    }
    // A known number is written by DecimalText with no leading blank, and each table text starts
    // with its own blank, so 7 gives "7 Out of memory."
    if (const auto text = TableText(number)) {
        return DecimalText(number) + std::string(*text);
    }
    // The general form uses SignedDecimalText, whose leading blank for a non-negative number shows
    // inside the brackets: "Sub Main", 9 and "Subscript out of range" give "Error in Sub Main ( 9
    // Subscript out of range).  Please report ...".
    std::string message = "Error in ";
    message += place;
    message += " (";
    message += SignedDecimalText(number);
    message += ' ';
    message += description;
    message += ").  Please report this error so we can update the program.";
    return message;
}

std::optional<std::string> ErrorMessage(std::string_view place, const RuntimeError& failure) {
    return ErrorMessage(place, failure.Number(), failure.Description());
}

void ReportError(std::string_view place, const RuntimeError& failure, SystemServices& services) {
    if (const auto message = ErrorMessage(place, failure)) {
        services.ShowExclamation(*message, ProgramTitle);
    }
}

// Keeps only a pointer to the services, so the filter must not outlive them. The ignored numbers
// are copied into a vector, and a repeated number changes nothing.
ErrorFilter::ErrorFilter(SystemServices& services, std::string_view place, std::initializer_list<int> ignored)
    : services_(&services), place_(place), ignored_(ignored) {}

// A linear search, which is enough for the two or three numbers each filter holds.
bool ErrorFilter::Ignores(int number) const {
    return std::find(ignored_.begin(), ignored_.end(), number) != ignored_.end();
}

// It is const and has no state of its own, so one filter can serve as the handler of any number of
// SkipOnFailure steps.
void ErrorFilter::operator()(const RuntimeError& failure) const {
    if (!Ignores(failure.Number())) {
        ReportError(place_, failure, *services_);
    }
}

MainErrorFilter::MainErrorFilter(SystemServices& services)
    : ErrorFilter(services, MainPlace,
                  {ErrorNumber::InvalidProcedureCall, ErrorNumber::Overflow, ErrorNumber::ObjectUnloaded}) {}

ShowLoadErrorFilter::ShowLoadErrorFilter(SystemServices& services)
    : ErrorFilter(services, ShowLoadPlace, {ErrorNumber::InvalidProcedureCall, ErrorNumber::Overflow}) {}

} // namespace nimbolo
