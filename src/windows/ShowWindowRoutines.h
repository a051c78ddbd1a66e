// The full-screen window's own routines: the registry read of the password
// option, the platform query and the count of significant mouse moves.
#pragma once

#include "platform/ScreenSaverSystem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbolo {

class SystemServices;
struct ShowState;

// What the full-screen window keeps from one show to the next in a process:
// the start of the current window of counted mouse moves, in whole seconds
// since midnight (0: no window open).
struct ShowWindowMemory {
    std::int32_t MoveWindowStart = 0;
};

// The value `valueName` of key `subKey` under the predefined root `rootKey` as
// text: a REG_DWORD as its number formatted "000" and cut to the data size
// less one (so 1 gives "001"), any other type as its data without the
// terminating zero. Empty when nothing is found; a root outside the predefined
// ones reads nothing at all. Never fails.
std::string ReadRegistryString(ScreenSaverSystem& system, RegistryKey rootKey, std::string_view subKey,
                               std::string_view valueName);

// PlatformId := dwPlatformId of the version record (0 when the query fails).
void ReadPlatform(ScreenSaverSystem& system, std::int32_t& PlatformId);

// Counts a move of more than one pixel from the last position seen; the
// third counted move sets StopRequested. The count starts again when a move
// comes more than 4 seconds after the whole second at which the current
// window of moves opened.
void TrackMouseMove(ShowState& state, ShowWindowMemory& memory, SystemServices& services, float x, float y);

} // namespace nimbolo
