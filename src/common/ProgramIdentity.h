// The names by which the system, the display settings and the program's other
// processes know it: its title, its string resource and its window captions.
#pragma once

#include <string_view>

namespace nimbolo {

// The program's title: message boxes that name no caption show it.
inline constexpr std::string_view ProgramTitle = "SCRNSAVE:Nimbolo";
// String resource 1: the name under which the display settings list the saver.
inline constexpr std::string_view ResourceName = "Nimbolo";

// Captions by which processes of the program find one another's windows.
inline constexpr std::string_view ShowCaption = "Nimbolo";
inline constexpr std::string_view PreviewCaption = "Nimbolo Preview";
inline constexpr std::string_view SetupCaption = "Nimbolo Setup";

// The help document beside the program, which F1 in a dialog opens.
inline constexpr std::string_view HelpFileName = "nimbolo.html";

} // namespace nimbolo
