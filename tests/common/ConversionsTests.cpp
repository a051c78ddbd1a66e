// Tables of conversion cases: how texts read as numbers and numbers as texts.
#include "RowName.h"
#include "common/Conversions.h"
#include "common/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace nimbolo {
namespace {

// Runs a conversion and returns the error number it raised, if any.
template <typename Conversion> std::optional<int> ErrorOf(Conversion&& conversion) {
    // Calls the conversion once; only a RuntimeError is caught here, so any other exception
    // escapes and gtest reports the test as failed.
    try {
        conversion();
    } catch (const RuntimeError& failure) {
        return failure.Number();
    }
    // Reached when the conversion returned normally; its result is discarded.
    return std::nullopt;
}

// ---------------------------------------------------------------- LeadingNumber

struct LeadingNumberCase {
    const char* name;
    std::string text;
    // The value read; a text with no leading number gives 0.
    double expected;
};

class LeadingNumberTest : public testing::TestWithParam<LeadingNumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheNumberAtTheStart) {
    const auto& row = GetParam();
    // The text is printed between brackets so that blanks, tabs and line feeds at its ends show in
    // a failure message.
    EXPECT_DOUBLE_EQ(LeadingNumber(row.text), row.expected) << "text: [" << row.text << "]";
}

// Rows show that spaces, tabs and line feeds are skipped anywhere, even inside the exponent and
// after the sign, while a carriage return ends the number: a 1, a line feed and a 2 read as 12,
// but "1\r2" reads as 1. E and D both start an exponent, and an exponent with no digits is
// dropped, so "7E+x" gives 7. &H and &O read hex and octal only at the very start: "&10" gives 0
// and "1&H10" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, LeadingNumberTest,
    testing::Values(
        LeadingNumberCase{"Integer", "1234", 1234.0}, LeadingNumberCase{"TrailingLetters", "12abc", 12.0},
        LeadingNumberCase{"BlankBetweenDigits", "1 2", 12.0},
        LeadingNumberCase{"TabsAndLineFeedsAnywhere", "\t1\n2 3\t", 123.0},
        LeadingNumberCase{"CarriageReturnStops", "1\r2", 1.0}, LeadingNumberCase{"NoDigits", "abc", 0.0},
        LeadingNumberCase{"Empty", "", 0.0}, LeadingNumberCase{"OnlyBlanks", "   ", 0.0},
        LeadingNumberCase{"OnlySign", "-", 0.0}, LeadingNumberCase{"OnlyPoint", ".", 0.0},
        LeadingNumberCase{"ExponentE", "1.5E2", 150.0}, LeadingNumberCase{"ExponentLowerE", "1.5e2", 150.0},
        LeadingNumberCase{"ExponentD", "1.5D2", 150.0}, LeadingNumberCase{"ExponentLowerD", "25d-1", 2.5},
        LeadingNumberCase{"ExponentNegative", "125E-2", 1.25},
        LeadingNumberCase{"ExponentPlus", "2E+3", 2000.0},
        LeadingNumberCase{"ExponentWithoutDigits", "7E", 7.0},
        LeadingNumberCase{"ExponentSignWithoutDigits", "7E+x", 7.0},
        LeadingNumberCase{"ExponentLettersAfter", "3Ex5", 3.0},
        LeadingNumberCase{"BlanksInsideExponent", "1 E 2", 100.0},
        LeadingNumberCase{"Negative", "-42", -42.0}, LeadingNumberCase{"Plus", "+42", 42.0},
        LeadingNumberCase{"BlankAfterSign", "- 4 2", -42.0}, LeadingNumberCase{"DoubleSign", "--1", 0.0},
        LeadingNumberCase{"SignAfterDigits", "5-3", 5.0}, LeadingNumberCase{"Fraction", "3.25", 3.25},
        LeadingNumberCase{"LeadingPoint", ".5", 0.5}, LeadingNumberCase{"NegativeLeadingPoint", "-.5", -0.5},
        LeadingNumberCase{"TrailingPoint", "5.", 5.0}, LeadingNumberCase{"SecondPointStops", "1.2.3", 1.2},
        LeadingNumberCase{"CommaIsNotAPoint", "1,5", 1.0}, LeadingNumberCase{"LeadingZeros", "007", 7.0},
        LeadingNumberCase{"Hex", "&H1F", 31.0}, LeadingNumberCase{"HexLowerCase", "&hff", 255.0},
        LeadingNumberCase{"HexFFFF", "&HFFFF", 65535.0},
        LeadingNumberCase{"HexBlanksAnywhere", " & H 1 0", 16.0},
        LeadingNumberCase{"HexStopsAtNonDigit", "&H1G", 1.0},
        LeadingNumberCase{"HexWithoutDigits", "&H", 0.0}, LeadingNumberCase{"Octal", "&O17", 15.0},
        LeadingNumberCase{"OctalStopsAtEight", "&O178", 15.0},
        LeadingNumberCase{"OctalLowerCase", "&o10", 8.0}, LeadingNumberCase{"AmpersandAlone", "&10", 0.0},
        LeadingNumberCase{"HexNotAtStart", "1&H10", 1.0},
        LeadingNumberCase{"Huge", "123456789012345678901234567890", 1.2345678901234568e29},
        LeadingNumberCase{"TinyUnderflowsToZero", "1E-400", 0.0},
        LeadingNumberCase{"ManyLeadingZeroesInFraction", "0.0000000001", 1e-10},
        LeadingNumberCase{"LongExponentDigits", "1E-99999999999999999999", 0.0}),
    RowName());

// Past the largest double the result is an infinity carrying the text's sign, whether the overflow
// comes from the exponent or from 400 nines of mantissa.
TEST(LeadingNumber, OverflowingTextsGiveInfinityWithTheirSign) {
    EXPECT_EQ(LeadingNumber("1E400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("-1D99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

// A minus sign never leaves a negative zero: not on "-0", not on a lone sign, and not when a
// negative value underflows to zero.
TEST(LeadingNumber, NeverGivesNegativeZero) {
    EXPECT_FALSE(std::signbit(LeadingNumber("-0")));
    EXPECT_FALSE(std::signbit(LeadingNumber("-")));
    EXPECT_FALSE(std::signbit(LeadingNumber("-1E-400")));
}

// ------------------------------------------------------------ NearestInt16/32

struct NearestCase {
    const char* name;
    double x;
    // An empty optional means the conversion must raise Overflow, error 6; int64 holds both the
    // 16-bit and the 32-bit bounds.
    std::optional<std::int64_t> expected; // nothing: overflow (error 6)
};

class NearestInt16Test : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestInt16Test, RoundsHalvesToEven) {
    const auto& row = GetParam();
    // Rows with a value check the result; rows without one check that error 6 is raised instead of
    // a value.
    if (row.expected) {
        EXPECT_EQ(NearestInt16(row.x), *row.expected);
    } else {
        EXPECT_EQ(ErrorOf([&] { NearestInt16(row.x); }), ErrorNumber::Overflow);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NearestInt16Test,
    testing::Values(NearestCase{"TwoAndAHalf", 2.5, 2}, NearestCase{"ThreeAndAHalf", 3.5, 4},
                    NearestCase{"MinusTwoAndAHalf", -2.5, -2}, NearestCase{"MinusThreeAndAHalf", -3.5, -4},
                    NearestCase{"HalfGoesToZero", 0.5, 0}, NearestCase{"MinusHalfGoesToZero", -0.5, 0},
                    NearestCase{"JustAboveHalf", 0.5000001, 1}, NearestCase{"JustBelowHalf", 2.4999999, 2},
                    NearestCase{"Top", 32767.0, 32767}, NearestCase{"TopPlusFraction", 32767.4, 32767},
                    NearestCase{"TopPlusHalfOverflows", 32767.5, std::nullopt},
                    NearestCase{"BelowTopHalfToEven", 32766.5, 32766},
                    NearestCase{"OneAboveTop", 32768.0, std::nullopt},
                    NearestCase{"Bottom", -32768.0, -32768},
                    NearestCase{"BottomMinusFraction", -32768.4, -32768},
                    NearestCase{"BottomMinusHalfIsEven", -32768.5, -32768},
                    NearestCase{"AboveBottomHalfToEven", -32767.5, -32768},
                    NearestCase{"BottomMinusMoreOverflows", -32768.6, std::nullopt},
                    NearestCase{"Infinity", std::numeric_limits<double>::infinity(), std::nullopt},
                    NearestCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), std::nullopt}),
    RowName());

// Shares NearestCase and the half-to-even rule with the 16-bit test, at the bounds of a 32-bit
// integer.
class NearestInt32Test : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestInt32Test, RoundsHalvesToEven) {
    const auto& row = GetParam();
    if (row.expected) {
        EXPECT_EQ(NearestInt32(row.x), *row.expected);
    } else {
        EXPECT_EQ(ErrorOf([&] { NearestInt32(row.x); }), ErrorNumber::Overflow);
    }
}

// The same edges moved to 32 bits: 2147483647.5 rounds to the even 2147483648 and overflows, while
// -2147483648.5 rounds to -2147483648 and fits. 70000.5 shows that the 16-bit bound no longer
// applies.
INSTANTIATE_TEST_SUITE_P(
    Table, NearestInt32Test,
    testing::Values(NearestCase{"TwoAndAHalf", 2.5, 2}, NearestCase{"ThreeAndAHalf", 3.5, 4},
                    NearestCase{"MinusTwoAndAHalf", -2.5, -2},
                    NearestCase{"BeyondSixteenBits", 70000.5, 70000},
                    NearestCase{"Top", 2147483647.0, 2147483647},
                    NearestCase{"TopPlusFraction", 2147483647.4, 2147483647},
                    NearestCase{"TopPlusHalfOverflows", 2147483647.5, std::nullopt},
                    NearestCase{"BelowTopHalfToEven", 2147483646.5, 2147483646},
                    NearestCase{"OneAboveTop", 2147483648.0, std::nullopt},
                    NearestCase{"Bottom", -2147483648.0, -2147483648LL},
                    NearestCase{"BottomMinusHalfIsEven", -2147483648.5, -2147483648LL},
                    NearestCase{"AboveBottomHalfToEven", -2147483647.5, -2147483648LL},
                    NearestCase{"BottomMinusMoreOverflows", -2147483648.6, std::nullopt},
                    NearestCase{"Huge", 1e300, std::nullopt},
                    NearestCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), std::nullopt}),
    RowName());

// ------------------------------------------------------------------ TextToLong

struct TextToLongCase {
    const char* name;
    std::string text;
    // Ignored on error rows, which hold 0 here.
    std::int64_t expected; // used when error is 0
    // 0 for a value, ErrorNumber::Overflow (6) when the number read is too large for 32 bits, and
    // ErrorNumber::TypeMismatch (13) when the text as a whole is not a number.
    int error;             // 0, 6 or 13
};

class TextToLongTest : public testing::TestWithParam<TextToLongCase> {};

TEST_P(TextToLongTest, ReadsTheWholeText) {
    const auto& row = GetParam();
    // Error rows go through ErrorOf, so a row that returns a value instead fails with an empty
    // optional against the expected number.
    if (row.error == 0) {
        EXPECT_EQ(TextToLong(row.text), row.expected) << "text: [" << row.text << "]";
    } else {
        EXPECT_EQ(ErrorOf([&] { TextToLong(row.text); }), row.error) << "text: [" << row.text << "]";
    }
}

// Unlike LeadingNumber, the whole text must be a number: only spaces around it are allowed, so "1
// 2", a tab before 12, trailing letters, a bare E or an &H prefix raise 13. Fractions round half
// to even, so "2.5" gives 2, "3.5" gives 4 and ".6" gives 1. Overflow is judged after rounding, so
// "2147483647.5" raises 6.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToLongTest,
    testing::Values(
        TextToLongCase{"Plain", "1234", 1234, 0}, TextToLongCase{"BlanksAround", "  1234  ", 1234, 0},
        TextToLongCase{"Negative", "-1", -1, 0}, TextToLongCase{"Plus", "+7", 7, 0},
        TextToLongCase{"Colour", "16711680", 16711680, 0}, TextToLongCase{"FractionHalfToEven", "2.5", 2, 0},
        TextToLongCase{"FractionHalfUp", "3.5", 4, 0}, TextToLongCase{"Fraction", "7.6", 8, 0},
        TextToLongCase{"Exponent", "1.5E3", 1500, 0}, TextToLongCase{"ExponentD", "2D2", 200, 0},
        TextToLongCase{"LeadingPoint", ".6", 1, 0}, TextToLongCase{"Top", "2147483647", 2147483647, 0},
        TextToLongCase{"Bottom", "-2147483648", -2147483648LL, 0},
        TextToLongCase{"TopPlusOneOverflows", "2147483648", 0, ErrorNumber::Overflow},
        TextToLongCase{"TopPlusHalfOverflows", "2147483647.5", 0, ErrorNumber::Overflow},
        TextToLongCase{"HugeOverflows", "99999999999999999999999", 0, ErrorNumber::Overflow},
        TextToLongCase{"HugeExponentOverflows", "1E999", 0, ErrorNumber::Overflow},
        TextToLongCase{"Empty", "", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"OnlyBlanks", "   ", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"LetterFirst", "x1", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"LetterAfter", "12abc", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"BlankInside", "1 2", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"TabAround", "\t12", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"OnlySign", "-", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"OnlyPoint", ".", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"ExponentWithoutDigits", "12E", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"Hex", "&H10", 0, ErrorNumber::TypeMismatch},
        TextToLongCase{"Comma", "1,5", 0, ErrorNumber::TypeMismatch}),
    RowName());

// ------------------------------------------------------------------ TextToBool

struct TextToBoolCase {
    const char* name;
    std::string text;
    // Only compared when error is 0.
    bool expected; // used when error is 0
    int error;
};

class TextToBoolTest : public testing::TestWithParam<TextToBoolCase> {};

TEST_P(TextToBoolTest, ReadsWordsAndNumbers) {
    const auto& row = GetParam();
    if (row.error == 0) {
        EXPECT_EQ(TextToBool(row.text), row.expected) << "text: [" << row.text << "]";
    } else {
        EXPECT_EQ(ErrorOf([&] { TextToBool(row.text); }), row.error) << "text: [" << row.text << "]";
    }
}

// The words True and False in any case and with blanks around them, or a number: zero, including
// "0.0", is false, and any other value, even 0.4, is true. Anything else, such as "Yes", "Truex"
// or "1x", raises Type mismatch.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToBoolTest,
    testing::Values(TextToBoolCase{"True", "True", true, 0}, TextToBoolCase{"False", "False", false, 0},
                    TextToBoolCase{"TrueAnyCase", "TRUE", true, 0},
                    TextToBoolCase{"FalseAnyCase", "false", false, 0},
                    TextToBoolCase{"TrueWithBlanks", " True ", true, 0},
                    TextToBoolCase{"MinusOne", "-1", true, 0}, TextToBoolCase{"Zero", "0", false, 0},
                    TextToBoolCase{"One", "1", true, 0}, TextToBoolCase{"ZeroPointZero", "0.0", false, 0},
                    TextToBoolCase{"SmallFractionIsTrue", "0.4", true, 0},
                    TextToBoolCase{"ZeroWithBlanks", "  0 ", false, 0},
                    TextToBoolCase{"Word", "abc", false, ErrorNumber::TypeMismatch},
                    TextToBoolCase{"Empty", "", false, ErrorNumber::TypeMismatch},
                    TextToBoolCase{"Yes", "Yes", false, ErrorNumber::TypeMismatch},
                    TextToBoolCase{"TrueWithSuffix", "Truex", false, ErrorNumber::TypeMismatch},
                    TextToBoolCase{"NumberWithSuffix", "1x", false, ErrorNumber::TypeMismatch}),
    RowName());

// ------------------------------------------------------------- Decimal texts

struct DecimalTextCase {
    const char* name;
    std::int64_t value;
    // DecimalText's output: digits, with a minus only for negatives.
    std::string plain;
    // SignedDecimalText's output: like the plain form, but a non-negative value starts with a
    // blank where the minus would stand, so 70 gives " 70".
    std::string signedForm;
};

class DecimalTextTest : public testing::TestWithParam<DecimalTextCase> {};

TEST_P(DecimalTextTest, WritesDigits) {
    const auto& row = GetParam();
    EXPECT_EQ(DecimalText(row.value), row.plain);
    EXPECT_EQ(SignedDecimalText(row.value), row.signedForm);
}

// Lowest64 covers the one int64 value whose magnitude has no positive int64, written out in full
// in both forms.
INSTANTIATE_TEST_SUITE_P(Table, DecimalTextTest,
                         testing::Values(DecimalTextCase{"Seventy", 70, "70", " 70"},
                                         DecimalTextCase{"MinusOne", -1, "-1", "-1"},
                                         DecimalTextCase{"Zero", 0, "0", " 0"},
                                         DecimalTextCase{"Blue", 16711680, "16711680", " 16711680"},
                                         DecimalTextCase{"Lowest64", std::numeric_limits<std::int64_t>::min(),
                                                         "-9223372036854775808", "-9223372036854775808"}),
                         RowName());

TEST(DecimalText, RoundTripsThroughTextToLong) {
    // Written as -2147483647 - 1 to keep every element an int: the literal 2147483648 does not fit
    // in an int, so -2147483648 would have a wider type than the rest of the braced list.
    for (const std::int32_t value : {0, 1, -1, 32767, -32768, 2147483647, -2147483647 - 1}) {
        // Both forms must read back to the same value, so the sign blank of SignedDecimalText must
        // be a blank that TextToLong accepts around the digits.
        EXPECT_EQ(TextToLong(DecimalText(value)), value);
        EXPECT_EQ(TextToLong(SignedDecimalText(value)), value);
    }
}

} // namespace
} // namespace nimbolo
