// Reporting unexpected failures: the message the user sees for an error number
// and the two filters through which start-up and the show window's load send
// their failures (usable as the filter of SkipOnFailure).
#pragma once

#include "platform/SystemServices.h"
#include "common/RuntimeError.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo {

// The place names the two reporting procedures give.
inline constexpr std::string_view MainPlace = "Sub Main";
inline constexpr std::string_view ShowLoadPlace = "Show - Load";

// The message for a failure in `place`: the program's own text for the numbers
// it knows, otherwise the general message naming place, number and
// description. Nothing for error 3718, which is never shown.
std::optional<std::string> ErrorMessage(std::string_view place, int number, std::string_view description);
std::optional<std::string> ErrorMessage(std::string_view place, const RuntimeError& failure);

// Shows the failure's message in a modal exclamation box captioned with the
// program's title and returns when the user has closed it (nothing for 3718).
void ReportError(std::string_view place, const RuntimeError& failure, SystemServices& services);

// A failure handler that drops the expected, harmless error numbers and
// reports every other one for its place.
class ErrorFilter {
  public:
    ErrorFilter(SystemServices& services, std::string_view place, std::initializer_list<int> ignored);

    void operator()(const RuntimeError& failure) const;

    const std::string& Place() const { return place_; }
    bool Ignores(int number) const;

  private:
    SystemServices* services_;
    std::string place_;
    std::vector<int> ignored_;
};

// Start-up's handler: ignores 5, 6 and 364, reports the rest as "Sub Main".
class MainErrorFilter : public ErrorFilter {
  public:
    explicit MainErrorFilter(SystemServices& services);
};

// The show window load's handler: ignores 5 and 6, reports the rest as
// "Show - Load".
class ShowLoadErrorFilter : public ErrorFilter {
  public:
    explicit ShowLoadErrorFilter(SystemServices& services);
};

} // namespace nimbolo
