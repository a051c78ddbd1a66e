// A setting that the file holds as text and its readers use as a value: the
// text is converted once, when it is set, and readers take the result.
#pragma once

#include "common/Conversions.h"
#include "common/RuntimeError.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace nimbolo {

// The text is kept exactly as set (the file gets it back unchanged); the
// value is what Convert made of it. A text that does not convert keeps the
// conversion's error number, and Get raises it, so a reader that skips a
// failing step skips it just as if it had converted the text itself.
template <typename Value, Value (*Convert)(std::string_view)> class TextSetting {
public:
    TextSetting() : TextSetting(std::string()) {}
    TextSetting(std::string text) : text_(std::move(text)) {
        try {
            value_ = Convert(text_);
        } catch (const RuntimeError& failure) {
            failure_ = failure.Number();
        }
    }
    TextSetting(const char* text) : TextSetting(std::string(text)) {}

    const std::string& Text() const { return text_; }

    // The converted value; raises the conversion's error when the text did
    // not convert.
    Value Get() const {
        if (failure_ != 0) {
            Raise(failure_);
        }
        return value_;
    }

    // Settings compare by their texts, as the file holds them.
    bool operator==(const TextSetting& other) const { return text_ == other.text_; }

    friend std::ostream& operator<<(std::ostream& out, const TextSetting& setting) {
        return out << setting.text_;
    }

private:
    std::string text_;
    Value value_{};
    int failure_ = 0;
};

// UserFntBd and UserFntIt: "True", "False" or a number (non-zero is true).
using FlagText = TextSetting<bool, TextToBool>;
// UserColor: the decimal text of a 32-bit colour value.
using ColourText = TextSetting<std::int32_t, TextToLong>;

} // namespace nimbolo
