// Text-to-number and number-to-text conversions with the run time's rules:
// locale-independent, halves to even, numbered failures.
#include "common/Conversions.h"

#include "common/RuntimeError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nimbolo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// A decimal number found at the start of a text: how far it reaches and its
// value. `digits` is false when no mantissa digit was seen (the value is 0).
struct ScannedNumber {
    std::size_t end = 0;
    bool digits = false;
    double value = 0.0;
};

// Exponents beyond this already overflow or underflow any double whatever the
// mantissa; clamping keeps the exponent's own digits from overflowing.
constexpr long kExponentClamp = 1'000'000;

// The value of a normalised number text ("-123.45e-6"). from_chars is used
// because it ignores the locale: the decimal point is always the full stop.
double ParseNormalised(const std::string& text, long decimalMagnitude) {
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        const bool negative = !text.empty() && text[0] == '-';
        value = decimalMagnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) {
            value = -value;
        }
    }
    return value + 0.0; // no negative zero
}

// Sign, digits, '.', digits, then an exponent (E or D, sign, digits) that only
// counts when it has at least one digit. Reading stops at the first character
// that cannot continue the number.
ScannedNumber ScanDecimal(std::string_view text) {
    ScannedNumber result;
    std::string normalised;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            normalised += '-';
        }
        ++i;
    }
    // Where the first significant digit lies relative to the decimal point,
    // to tell overflow from underflow when the value is out of range.
    long magnitude = 0;
    bool significant = false;
    std::string mantissa;
    while (i < text.size() && IsDigit(text[i])) {
        result.digits = true;
        if (text[i] != '0' || significant) {
            significant = true;
            ++magnitude;
        }
        mantissa += text[i];
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::string fraction;
        while (i < text.size() && IsDigit(text[i])) {
            result.digits = true;
            if (!significant) {
                if (text[i] == '0') {
                    --magnitude;
                } else {
                    significant = true;
                }
            }
            fraction += text[i];
            ++i;
        }
        if (!fraction.empty()) {
            mantissa += (mantissa.empty() ? "0." : ".") + fraction;
        }
    }
    if (!result.digits) {
        result.end = 0;
        return result;
    }
    normalised += mantissa;
    result.end = i;

    if (i < text.size() && (LowerAscii(text[i]) == 'e' || LowerAscii(text[i]) == 'd')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            long exponent = 0;
            while (j < text.size() && IsDigit(text[j])) {
                exponent = std::min(kExponentClamp, exponent * 10 + (text[j] - '0'));
                ++j;
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
            magnitude += exponent;
            normalised += 'e';
            normalised += std::to_string(exponent);
            result.end = j;
        }
    }
    result.value = ParseNormalised(normalised, magnitude);
    return result;
}

// The digits of a &H or &O number; reading stops at the first other character.
double ScanRadix(std::string_view digits, int radix) {
    double value = 0.0;
    for (char c : digits) {
        int digit = 0;
        const char lower = LowerAscii(c);
        if (IsDigit(c)) {
            digit = c - '0';
        } else if (lower >= 'a' && lower <= 'f') {
            digit = lower - 'a' + 10;
        } else {
            break;
        }
        if (digit >= radix) {
            break;
        }
        value = value * radix + digit;
    }
    return value;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The value of a text that, apart from blanks around it, is one decimal number;
// nothing when it is not.
bool WholeDecimal(std::string_view text, double& value) {
    const std::string_view trimmed = TrimBlanks(text);
    const ScannedNumber scanned = ScanDecimal(trimmed);
    if (!scanned.digits || scanned.end != trimmed.size()) {
        return false;
    }
    value = scanned.value;
    return true;
}

double RoundHalfEven(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (fraction < 0.5) {
        return below;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

template <typename Int> Int NearestInt(double x) {
    if (std::isnan(x)) {
        Raise(ErrorNumber::Overflow);
    }
    const double rounded = RoundHalfEven(x);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<Int>(rounded);
}

} // namespace

double LeadingNumber(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            compact += c;
        }
    }
    const std::string_view number(compact);
    if (number.size() >= 2 && number[0] == '&') {
        const char kind = LowerAscii(number[1]);
        if (kind == 'h') {
            return ScanRadix(number.substr(2), 16);
        }
        if (kind == 'o') {
            return ScanRadix(number.substr(2), 8);
        }
    }
    return ScanDecimal(number).value;
}

std::int16_t NearestInt16(double x) {
    return NearestInt<std::int16_t>(x);
}

std::int32_t NearestInt32(double x) {
    return NearestInt<std::int32_t>(x);
}

std::int32_t TextToLong(std::string_view text) {
    double value = 0.0;
    if (!WholeDecimal(text, value)) {
        Raise(ErrorNumber::TypeMismatch);
    }
    return NearestInt32(value);
}

bool TextToBool(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (EqualsIgnoringCase(trimmed, "True")) {
        return true;
    }
    if (EqualsIgnoringCase(trimmed, "False")) {
        return false;
    }
    double value = 0.0;
    if (!WholeDecimal(trimmed, value)) {
        Raise(ErrorNumber::TypeMismatch);
    }
    return value != 0.0;
}

std::string DecimalText(std::int64_t value) {
    return std::to_string(value);
}

std::string SignedDecimalText(std::int64_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace nimbolo
