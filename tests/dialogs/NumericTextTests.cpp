// Which texts the number boxes take as numbers, and their values.
#include "dialogs/NumericText.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace nimbolo::test {
namespace {

// One row per text: value is what NumericValue must return and rounded what RoundedNumericValue
// must return, std::nullopt where the text is not taken as a number, and name labels the row in
// test output.
struct NumericRow {
    const char* name;
    const char* text;
    std::optional<double> value;
    std::optional<std::int32_t> rounded;
};

class NumericTextTest : public ::testing::TestWithParam<NumericRow> {};

// Both readers get the same text, so each row also pins how they differ: "1e12" is a number whose
// rounded value does not fit, and "12.5" rounds to 12 but "13.5" to 14, half to even.
TEST_P(NumericTextTest, ReadsTheWholeTextAsOneNumber) {
    EXPECT_EQ(NumericValue(GetParam().text), GetParam().value);
    EXPECT_EQ(RoundedNumericValue(GetParam().text), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericTextTest,
    ::testing::Values(NumericRow{"Integer", "55", 55.0, 55}, NumericRow{"Fraction", "12.5", 12.5, 12},
                      NumericRow{"HalfToEvenUp", "13.5", 13.5, 14},
                      NumericRow{"BlanksAround", "  7 ", 7.0, 7}, NumericRow{"Negative", "-3", -3.0, -3},
                      NumericRow{"Exponent", "1e2", 100.0, 100},
                      NumericRow{"Empty", "", std::nullopt, std::nullopt},
                      NumericRow{"Letters", "abc", std::nullopt, std::nullopt},
                      NumericRow{"TrailingLetters", "12abc", std::nullopt, std::nullopt},
                      NumericRow{"InnerBlank", "1 2", std::nullopt, std::nullopt},
                      NumericRow{"TooLargeToRoundButANumber", "1e12", 1e12, std::nullopt}),
    RowName{});

} // namespace
} // namespace nimbolo::test
