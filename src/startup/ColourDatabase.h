// Colours as X11 programs take them on their command lines: #rgb, #rrggbb,
// or a name from the X colour database.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbolo {

// #rgb, #rrggbb, or a name from the X colour database (any case, blanks
// ignored); also rrggbb without the '#', which a host that reads its command
// line as a shell does would take for a comment. 0x00BBGGRR, or empty.
std::optional<std::uint32_t> ParseColour(std::string_view text);

} // namespace nimbolo
