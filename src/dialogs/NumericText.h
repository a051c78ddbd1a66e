// How the dialogs' number boxes read what the user typed: a text that is one
// decimal number (blanks around it allowed) has a value, any other text none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbolo {

// The number the text holds, unrounded; nothing when the text is not one
// decimal number (letters, an empty box, "12abc").
std::optional<double> NumericValue(std::string_view text);

// The text's number rounded to the nearest integer, halves to even; nothing
// when the text is not a number or the rounded value lies outside 32 bits.
std::optional<std::int32_t> RoundedNumericValue(std::string_view text);

} // namespace nimbolo
