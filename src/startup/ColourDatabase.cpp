// The X colour database is the server's own text file (rgb.txt): "R G B name"
// lines, read afresh for every name looked up, which happens once a run.
#include "startup/ColourDatabase.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <string>

namespace nimbolo {
namespace {

// The path is fixed. When the file cannot be opened, getline fails at once, so every name lookup
// comes back empty and only the hexadecimal forms convert.
constexpr std::string_view ColourDatabaseFile = "/usr/share/X11/rgb.txt";

// Lower case without blanks: how X compares colour names.
std::string ColourKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c != ' ' && c != '\t') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

// Takes the digits without the '#'. Three digits each widen by times 0x11, so "1a3" gives red
// 0x11, green 0xAA and blue 0x33. Six digits split into byte pairs. Red goes in the low byte, so
// "ff8000" gives 0x0080FF.
std::optional<std::uint32_t> HexColour(std::string_view digits) {
    if (digits.size() != 3 && digits.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // The whole text must be consumed, so "12g" is refused rather than read as 0x12.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.front() == '+' ||
        digits.front() == '-') {
        return std::nullopt;
    }
    std::uint32_t red = 0, green = 0, blue = 0;
    if (digits.size() == 3) {
        red = ((value >> 8) & 0xF) * 0x11;
        green = ((value >> 4) & 0xF) * 0x11;
        blue = (value & 0xF) * 0x11;
    } else {
        red = (value >> 16) & 0xFF;
        green = (value >> 8) & 0xFF;
        blue = value & 0xFF;
    }
    return red | (green << 8) | (blue << 16);
}

std::optional<std::uint32_t> NamedColour(std::string_view name) {
    const std::string wanted = ColourKey(name);
    // A name made only of blanks gives an empty key and returns without reading the file.
    if (wanted.empty()) {
        return std::nullopt;
    }
    std::ifstream database{std::string(ColourDatabaseFile)};
    std::string line;
    while (std::getline(database, line)) {
        // "  R   G   B\t\tname"
        unsigned red = 0, green = 0, blue = 0;
        const char* cursor = line.data();
        const char* const end = line.data() + line.size();
        bool ok = true;
        // Each channel skips blanks and then reads a decimal number. A line whose first field is
        // not a number fails ok and is skipped, as is one with a channel above 255. What follows
        // the blue number is the name, compared through the same key, so "light sea green" matches
        // "LightSeaGreen". The first matching line wins.
        for (unsigned* channel : {&red, &green, &blue}) {
            while (cursor < end && (*cursor == ' ' || *cursor == '\t')) {
                ++cursor;
            }
            const auto result = std::from_chars(cursor, end, *channel);
            ok = ok && result.ec == std::errc{} && *channel <= 255;
            cursor = result.ptr;
        }
        if (ok && ColourKey(std::string_view(cursor, static_cast<std::size_t>(end - cursor))) == wanted) {
            return red | (green << 8) | (blue << 16);
        }
    }
    return std::nullopt;
}

} // namespace

// '#' forms never consult the database. For bare text, a database name wins over a hexadecimal
// reading; only when no name matches is six-character text read as hex, so "00ff00" gives
// 0x00FF00. Empty text matches nothing and its size is not 6, so it gives empty.
std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        return HexColour(text.substr(1));
    }
    if (const auto named = NamedColour(text)) {
        return named;
    }
    return text.size() == 6 ? HexColour(text) : std::nullopt;
}

} // namespace nimbolo
