// Run-time failures carry the error numbers of the platform's run time, and
// most routines follow one rule for them: a failing step is skipped, the value
// it would have written keeps its old content, and the routine goes on.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace nimbolo {

namespace ErrorNumber {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int DeviceUnavailable = 68;
constexpr int PathNotFound = 76;
constexpr int InvalidFileFormat = 321;
constexpr int ObjectUnloaded = 364;
constexpr int ControlFileMissing = 367;
constexpr int DllFunctionNotFound = 453;
constexpr int PersistentImageFailed = 480;
constexpr int NeverShown = 3718;
} // namespace ErrorNumber

// The run time's standard wording for an error number ("Overflow", "Type
// mismatch", ...); numbers it does not know get "Application-defined or
// object-defined error".
std::string_view StandardDescription(int number);

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    RuntimeError(int number, std::string description);

    int Number() const { return number_; }
    const std::string& Description() const { return description_; }

private:
    int number_;
    std::string description_;
};

[[noreturn]] void Raise(int number);

// Runs one step under the skip-and-continue rule. A RuntimeError (or running
// out of memory, error 7) raised inside the step is handed to the filter and
// swallowed; the result says whether the step ran to its end.
template <typename Step, typename Filter>
bool SkipOnFailure(Step&& step, Filter&& filter) {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const RuntimeError& failure) {
        std::forward<Filter>(filter)(failure);
    } catch (const std::bad_alloc&) {
        std::forward<Filter>(filter)(RuntimeError(ErrorNumber::OutOfMemory));
    }
    return false;
}

template <typename Step>
bool SkipOnFailure(Step&& step) {
    return SkipOnFailure(std::forward<Step>(step), [](const RuntimeError&) {});
}

} // namespace nimbolo
