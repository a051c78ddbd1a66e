// The command line of nimbolo-saver, the program that screen-saver hosts
// start: which window to draw into, the settings to change for this run, or
// help, version, or a mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbolo {

struct Settings;

enum class SaverAction {
    Run,     // draw into Window, the root window, or a window of its own
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Refuse,  // print Problem and a pointer to --help on standard error, exit 1
};

// One row of the option table (SaverCommandLine.cpp).
struct SaverOption;

// The settings that options change for one run, in the order given, each with
// its value as checked (a number within the setup dialog's range, a colour as
// 0x00BBGGRR in decimal, a picture as an absolute path, a message with its
// blanks folded). An option not given leaves the settings file's value.
struct SaverOverrides {
    std::vector<std::pair<const SaverOption*, std::string>> Changes;

    // The picture file, when --picture was given.
    std::optional<std::string> Picture() const;

    bool operator==(const SaverOverrides&) const = default;
};

struct SaverCommand {
    SaverAction Action = SaverAction::Refuse;
    // The window to draw into; empty with Run means the root window, or a
    // window of the saver's own with OwnWindow.
    std::optional<std::uint32_t> Window;
    bool OwnWindow = false;
    // With Refuse: one line saying what is wrong.
    std::string Problem;
    SaverOverrides Overrides;
};

// Reads the arguments after the program's name. `hostWindow` is the value of
// $XSCREENSAVER_WINDOW when it is set: it names the window for --root and for
// a command line without a window option; --window-id names one directly.
// Without any of the three the saver opens a window of its own, as the hacks
// of xscreensaver do when started by hand. --help answers Help only when
// every other argument is valid, so that a host can check a command line
// with `ARGS --help`.
SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow);

// Puts the overrides into the settings in the form the setup dialog writes
// them. A picture makes the picture fly, wherever --text stands; a message
// without one makes text fly.
void ApplySaverOverrides(const SaverOverrides& overrides, Settings& settings);

// A window id as hosts write it: hexadecimal with 0x, or decimal; X window
// ids are non-zero and fit 32 bits. Empty for anything else.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// Every option the command line knows, without dashes, in table order.
std::vector<std::string_view> SaverOptionNames();

} // namespace nimbolo
