// A show that is easy to find on the screen: the message "ZEB" in one colour
// at the largest size, 15 copies, 200 stars, at full speed.
#pragma once

#include <string>
#include <string_view>

namespace nimbolo::test {

// The message's green (ColorRef 65280) as the screen holds it, and the stars'
// white.
inline constexpr unsigned long MessagePixel = 0x00FF00;
inline constexpr unsigned long StarPixel = 0xFFFFFF;

// The settings file of that show, with the message in `colour` (a ColorRef in
// decimal) and `extra` lines at the end.
inline std::string ShowSettingsIn(std::string_view colour, std::string_view extra = "") {
    return "[nimbolo]\nPlayspeed=100\nNumPics=15\nUserText=ZEB\nUserColor=" + std::string(colour) +
           "\nUserFntSz=48\nUserFntBd=-1\nShadEnabl=0\nStarEnabl=-1\nNumStars=200\nRandColor=0\nIsImage=0\n" +
           std::string(extra);
}

// The show in green.
inline const std::string ShowSettings = ShowSettingsIn("65280");

} // namespace nimbolo::test
