// The desktop's text resolution read from its X resources, and a message's
// pixel size at that resolution.
#include "common/RowName.h"
#include "platform/DesktopResolution.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace nimbolo::test {
namespace {

// One resource text and the resolution expected from it; every row without a usable Xft.dpi line
// expects the default 96.
struct ResourceRow {
    std::string name;
    std::string resources;
    int dpi;
};

class DpiResource : public testing::TestWithParam<ResourceRow> {};

TEST_P(DpiResource, ReadsXftDpi) {
    EXPECT_EQ(DpiFromResources(GetParam().resources), GetParam().dpi);
}

// Per the rows, the name must be exactly Xft.dpi, blanks and a carriage return may surround the
// colon and the value, a later Xft.dpi line replaces an earlier one even when it is broken, and
// zero, negative, too large, empty or colonless values all give 96.
INSTANTIATE_TEST_SUITE_P(
    Table, DpiResource,
    testing::Values(ResourceRow{"Unset", "", 96},
                    ResourceRow{"AsXrdbWritesIt", "Xcursor.size:\t24\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
                    ResourceRow{"LastLineWithoutNewline", "Xft.antialias:\t1\nXft.dpi:\t120", 120},
                    ResourceRow{"SpacesAroundTheValue", "Xft.dpi :  144 \r\n", 144},
                    ResourceRow{"LaterLineWins", "Xft.dpi:\t120\nXft.dpi:\t144\n", 144},
                    ResourceRow{"BrokenLaterLineUnsetsIt", "Xft.dpi:\t120\nXft.dpi:\tlarge\n", 96},
                    ResourceRow{"OtherResourcesOnly", "Xcursor.theme:\tAdwaita\n*.dpi:\t192\n", 96},
                    ResourceRow{"SimilarNameIsNotIt", "Xft.dpiScale:\t2\nXXft.dpi:\t192\n", 96},
                    ResourceRow{"Fraction", "Xft.dpi:\t96.5\n", 96}, ResourceRow{"Zero", "Xft.dpi:\t0\n", 96},
                    ResourceRow{"Negative", "Xft.dpi:\t-192\n", 96},
                    ResourceRow{"BeyondInt", "Xft.dpi:\t99999999999999999999\n", 96},
                    ResourceRow{"NoColon", "Xft.dpi 192\n", 96}, ResourceRow{"EmptyValue", "Xft.dpi:\n", 96}),
    RowName{});

// A resolution, a size in points and the whole pixel size expected at that resolution.
struct PixelRow {
    std::string name;
    int dpi;
    double points;
    int pixels;
};

class MessagePixels : public testing::TestWithParam<PixelRow> {};

TEST_P(MessagePixels, FollowTheDesktopsResolution) {
    // A resolution of 0 or below is taken as 96, so 24 points still give 32 pixels in those rows.
    const PixelRow& row = GetParam();
    // FontPixels divides the points, as twips, by twips per pixel and rounds to nearest: 24 points
    // at 192 dpi are 480 twips over 7.5, 64 pixels; 7 points at 120 dpi are 140 over 12, 11.67, so
    // 12; 8.25 points at 144 dpi are 165 over 10, 16.5, so 17.
    EXPECT_EQ(FontPixels(row.points, TwipsPerPixel(row.dpi)), row.pixels);
}

// The preview draws its message at half the points.
INSTANTIATE_TEST_SUITE_P(
    Table, MessagePixels,
    testing::Values(PixelRow{"At96", 96, 24, 32}, PixelRow{"At120", 120, 24, 40},
                    PixelRow{"At144", 144, 24, 48}, PixelRow{"At192", 192, 24, 64},
                    PixelRow{"PreviewAt96", 96, 12, 16}, PixelRow{"PreviewAt192", 192, 12, 32},
                    PixelRow{"RoundsToNearestAt96", 96, 13, 17}, PixelRow{"RoundsToNearestAt120", 120, 7, 12},
                    PixelRow{"HalfRoundsUpAt144", 144, 8.25, 17}, PixelRow{"TinyIsOnePixel", 96, 0.1, 1},
                    PixelRow{"UnsetResolutionIs96", 0, 24, 32},
                    PixelRow{"NegativeResolutionIs96", -192, 24, 32},
                    PixelRow{"NotANumber", 96, std::numeric_limits<double>::quiet_NaN(), 1},
                    PixelRow{"HugeSaturates", 192, 1e300, INT_MAX},
                    PixelRow{"HugeResolutionSaturates", INT_MAX, 2160, INT_MAX}),
    RowName{});

// A twip is 1/1440 inch, so twips per pixel is 1440 over the resolution: 1440 / 96 = 15, 1440 /
// 192 = 7.5, 1440 / 120 = 12.
TEST(TwipsPerPixel, FifteenAtTheDefaultResolution) {
    EXPECT_DOUBLE_EQ(TwipsPerPixel(DefaultDpi), 15.0);
    EXPECT_DOUBLE_EQ(TwipsPerPixel(192), 7.5);
    EXPECT_DOUBLE_EQ(TwipsPerPixel(120), 12.0);
}

} // namespace
} // namespace nimbolo::test
