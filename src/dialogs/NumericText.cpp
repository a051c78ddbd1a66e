// Number box input read with the program's own conversions, so that a box
// accepts exactly the texts the rest of the program reads as numbers.
#include "dialogs/NumericText.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"

namespace nimbolo {

std::optional<double> NumericValue(std::string_view text) {
    try {
        // TextToLong decides whether the whole text is a number; a number too
        // large for it is still a number.
        (void)TextToLong(text);
    } catch (const RuntimeError& failure) {
        if (failure.Number() != ErrorNumber::Overflow) {
            return std::nullopt;
        }
    }
    return LeadingNumber(text);
}

std::optional<std::int32_t> RoundedNumericValue(std::string_view text) {
    const std::optional<double> value = NumericValue(text);
    if (!value) {
        return std::nullopt;
    }
    try {
        return NearestInt32(*value);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

} // namespace nimbolo
