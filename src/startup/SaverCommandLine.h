// The command line of nimbolo-saver, the program that screen-saver hosts
// start: which window to draw into, the settings to change for this run, or
// help, version, or a mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo {

struct Settings;

enum class SaverAction {
    Run,     // draw into Window (or the root window when it is empty)
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Refuse,  // print Problem and the usage on standard error, exit 1
};

// The settings that options change for one run; an option not given leaves
// the settings file's value. Numbers are within the setup dialog's ranges.
struct SaverOverrides {
    std::optional<std::string> Text;
    std::optional<std::string> Font;
    std::optional<std::int16_t> FontSize;
    std::optional<bool> Bold;
    std::optional<bool> Italic;
    std::optional<bool> Underline;
    std::optional<bool> Strikeout;
    std::optional<std::uint32_t> Colour; // 0x00BBGGRR
    std::optional<bool> Shadow;
    std::optional<bool> RandomColours;
    std::optional<std::int16_t> Copies;
    std::optional<std::int16_t> Stars;
    std::optional<bool> Starfield;
    std::optional<std::int16_t> Speed;
    std::optional<bool> Stock;
    std::optional<std::string> Picture; // an absolute path to an existing file
    std::optional<bool> Transparent;
    std::optional<bool> Smooth;

    bool operator==(const SaverOverrides&) const = default;
};

struct SaverCommand {
    SaverAction Action = SaverAction::Refuse;
    // The window to draw into; empty with Run means the root window.
    std::optional<std::uint32_t> Window;
    // With Refuse: one line saying what is wrong.
    std::string Problem;
    SaverOverrides Overrides;
};

// Reads the arguments after the program's name. `hostWindow` is the value of
// $XSCREENSAVER_WINDOW when it is set: it names the window for --root and for
// a command line without a window option; --window-id names one directly.
// --help answers Help only when every other argument is valid, so that a host
// can check a command line with `ARGS --help`.
SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow);

// Puts the overrides into the settings in the form the setup dialog writes
// them. A picture makes the picture fly; a message without one makes text fly.
void ApplySaverOverrides(const SaverOverrides& overrides, Settings& settings);

// A window id as hosts write it: hexadecimal with 0x, or decimal; X window
// ids are non-zero and fit 32 bits. Empty for anything else.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// A colour as X11 programs take it: #rgb, #rrggbb, or a name from the X
// colour database (any case, spaces ignored); also rrggbb without the '#'.
// 0x00BBGGRR, or empty.
std::optional<std::uint32_t> ParseColour(std::string_view text);

// The usage text, with the program's name.
std::string SaverUsage(std::string_view program);

} // namespace nimbolo
