// The conversions between text and numbers that decide how the settings file,
// the command line and the dialogs' number fields are read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbolo {

// The number at the start of a text: blanks, tabs and line feeds anywhere are
// skipped; sign, digits, '.' and an E or D exponent; &H and &O prefixes read
// hexadecimal and octal. A text without digits gives 0. Never fails.
double LeadingNumber(std::string_view text);

// Nearest integer, halves to even; outside the type's range raises error 6.
std::int16_t NearestInt16(double x);
std::int32_t NearestInt32(double x);

// The whole text (blanks around it allowed) must be a decimal number: error 13
// otherwise, error 6 outside the 32-bit range; fractions round halves to even.
std::int32_t TextToLong(std::string_view text);

// "True" / "False" or a number (non-zero is true); anything else is error 13.
bool TextToBool(std::string_view text);

// "70", "-1": digits with a minus sign for negative values and no leading blank.
std::string DecimalText(std::int64_t value);

// The run time's own number formatting: one leading blank when not negative.
std::string SignedDecimalText(std::int64_t value);

} // namespace nimbolo
