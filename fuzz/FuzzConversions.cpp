// Text-number conversions on any text: a number or a numbered run-time error,
// never anything else; a whole number written out reads back as itself.
#include "common/Conversions.h"
#include "common/RuntimeError.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace nimbolo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double number = LeadingNumber(text);
    SkipOnFailure([&] { (void)NearestInt16(number); });
    SkipOnFailure([&] { (void)NearestInt32(number); });
    SkipOnFailure([&] { (void)TextToLong(text); });
    SkipOnFailure([&] { (void)TextToBool(text); });

    if (size >= 4) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        if (TextToLong(DecimalText(value)) != value || TextToLong(SignedDecimalText(value)) != value ||
            LeadingNumber(DecimalText(value)) != value) {
            std::abort();
        }
    }
    return 0;
}
