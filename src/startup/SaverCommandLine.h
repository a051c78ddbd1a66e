// The command line of nimbolo-saver, the program that screen-saver hosts
// start: which window to draw into, or help, version, or a mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo {

enum class SaverAction {
    Run,     // draw into Window (or the root window when it is empty)
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Refuse,  // print Problem and the usage on standard error, exit 1
};

struct SaverCommand {
    SaverAction Action = SaverAction::Refuse;
    // The window to draw into; empty with Run means the root window.
    std::optional<std::uint32_t> Window;
    // With Refuse: one line saying what is wrong.
    std::string Problem;
};

// Reads the arguments after the program's name. `hostWindow` is the value of
// $XSCREENSAVER_WINDOW when it is set: it names the window for --root and for
// a command line without a window option; --window-id names one directly.
SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow);

// A window id as hosts write it: hexadecimal with 0x, or decimal; X window
// ids are non-zero and fit 32 bits. Empty for anything else.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The usage text, with the program's name.
std::string SaverUsage(std::string_view program);

} // namespace nimbolo
