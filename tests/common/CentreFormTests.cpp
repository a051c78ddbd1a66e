// CentreForm: offsets rounded halves-to-even and halved toward zero, clamped at
// the screen's corner, 16-bit overflow raised before anything moves, and
// minimised or maximised forms left alone.
#include "common/CommonRoutines.h"
#include "common/RuntimeError.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <optional>

namespace nimbolo {
namespace {

// One table row: the screen's size, the form as it starts, where its Left and Top must end up, and
// the error number CentreForm must raise, if any. When an error is expected, the expected position
// is the form's starting one, since nothing may move before the raise.
struct CentreCase {
    const char* name;
    double screenWidth;
    double screenHeight;
    FormGeometry form;
    double expectedLeft;
    double expectedTop;
    std::optional<int> error;
};

constexpr FormWindowState kNormal = FormWindowState::Normal;

class CentreFormTest : public testing::TestWithParam<CentreCase> {};

TEST_P(CentreFormTest, PlacesTheForm) {
    const auto& row = GetParam();
    // Works on a copy so that row.form stays as given and the width and height checks below can
    // compare against it.
    FormGeometry form = row.form;
    std::optional<int> error;
    try {
        CentreForm(form, row.screenWidth, row.screenHeight);
    } catch (const RuntimeError& failure) {
        error = failure.Number();
    }
    // An empty optional on both sides means no RuntimeError escaped; a number means that error was
    // raised and caught above.
    EXPECT_EQ(error, row.error);
    // These hold on the failing rows too: an overflow row expects Left 7 and Top 8, the values the
    // form started with.
    EXPECT_EQ(form.Left, row.expectedLeft);
    EXPECT_EQ(form.Top, row.expectedTop);
    EXPECT_EQ(form.Width, row.form.Width);
    EXPECT_EQ(form.Height, row.form.Height);
}

// Worked row: Centred gives Left (15360 - 6000) / 2 = 4680 and Top (11520 - 4000) / 2 = 3760. The
// overflow edge lies between a rounded difference of 65535, halved toward zero to 32767, and
// 65536, which halves to 32768 and raises 6; HalfRoundsIntoOverflow reaches 65536 by rounding
// 65535.5 to even. Negative sides mirror it: -65537 halves to -32768 and fits, -65538 halves to
// -32769 and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, CentreFormTest,
    testing::Values(
        CentreCase{"Centred", 15360, 11520, {100, 200, 6000, 4000, kNormal}, 4680, 3760, std::nullopt},
        CentreCase{"OddDifferenceTruncates", 1001, 2003, {0, 0, 0, 0, kNormal}, 500, 1001, std::nullopt},
        CentreCase{"RoundsBeforeHalving", 1001.7, 1001.3, {0, 0, 0, 0, kNormal}, 501, 500, std::nullopt},
        CentreCase{"HalfDifferences", 1000.5, 1001.5, {0, 0, 0, 0, kNormal}, 500, 501, std::nullopt},
        CentreCase{"LargerThanScreen", 9000, 6000, {50, 60, 9600, 7200, kNormal}, 0, 0, std::nullopt},
        CentreCase{"WiderOnly", 9000, 6000, {50, 60, 9600, 2000, kNormal}, 0, 2000, std::nullopt},
        CentreCase{"Minimised",
                   15360,
                   11520,
                   {100, 200, 6000, 4000, FormWindowState::Minimized},
                   100,
                   200,
                   std::nullopt},
        CentreCase{"Maximised",
                   15360,
                   11520,
                   {100, 200, 6000, 4000, FormWindowState::Maximized},
                   100,
                   200,
                   std::nullopt},
        CentreCase{"LargestOffset",
                   65535 + 1000,
                   65535 + 1000,
                   {7, 8, 1000, 1000, kNormal},
                   32767,
                   32767,
                   std::nullopt},
        CentreCase{"WidthOverflowsBeforeMoving", 65536 + 1000, 5000, {7, 8, 1000, 1000, kNormal}, 7, 8, 6},
        CentreCase{"HeightOverflowsBeforeMoving", 5000, 65536 + 1000, {7, 8, 1000, 1000, kNormal}, 7, 8, 6},
        CentreCase{"HalfRoundsIntoOverflow", 65535.5 + 1000, 5000, {7, 8, 1000, 1000, kNormal}, 7, 8, 6},
        CentreCase{"MostNegativeOffset",
                   1000,
                   1000,
                   {7, 8, 1000 + 65537, 1000 + 65537, kNormal},
                   0,
                   0,
                   std::nullopt},
        CentreCase{"NegativeOverflow", 1000, 1000, {7, 8, 1000 + 65538, 1000, kNormal}, 7, 8, 6},
        CentreCase{"BeyondThirtyTwoBits", 1e12, 1000, {7, 8, 1000, 1000, kNormal}, 7, 8, 6},
        CentreCase{"MinimisedStillOverflows",
                   65536 + 1000,
                   5000,
                   {7, 8, 1000, 1000, FormWindowState::Minimized},
                   7,
                   8,
                   6}),
    RowName());

} // namespace
} // namespace nimbolo
