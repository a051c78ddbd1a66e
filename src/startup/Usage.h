// What the two programs print for --help and --version, and the line that
// follows a mistake on the command line.
#pragma once

#include <string>
#include <string_view>

namespace nimbolo {

// nimbolo's command line: the saver's modes, and --help and --version as
// every Unix program has them.
std::string ProgramUsage(std::string_view program);

// nimbolo-saver's options.
std::string SaverUsage(std::string_view program);

// "nimbolo 2.1" and the like.
std::string VersionLine(std::string_view program);

// The line after an error message: where the options are explained.
std::string TryHelpLine(std::string_view program);

// What nimbolo's argument text asks for besides a mode: --help (or -h) or
// --version as its only argument. Any other text keeps its meaning as a mode
// (/S, /P, /C, /A or the setup dialog).
enum class InformationRequest { Mode, Help, Version };
InformationRequest ProgramInformationRequest(std::string_view argumentText);

} // namespace nimbolo
