// Hostile pictures through the picture box, decoded in the decoder process:
// each comes back (refused, or as the harmless picture it also is) without
// taking the program along, the program and its decoder under 1.2 GB at
// their peak, and with at most one line on standard error, which names the
// file.
#include "PictureBoxFailure.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/Gdi.h"
#include "support/HostilePictures.h"
#include "support/StandardError.h"
#include "support/WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include <sys/resource.h>

namespace nimbolo {
namespace {

using test::HostilePicture;

constexpr long PeakLimitKilobytes = 1200L * 1000 * 1000 / 1024;

long PeakKilobytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

class Hostile : public testing::TestWithParam<HostilePicture> {};

TEST_P(Hostile, ComesBackHarmlessWithOneLineAtMost) {
    const HostilePicture& row = GetParam();
    QTemporaryDir folder;
    const std::string path = row.make(folder.path().toStdString());
    // As sprite preparation loads: a black box that takes the picture's size.
    PictureBox box(5, 4);
    box.SetBackColor(RGB(0, 0, 0));
    box.SetAutoSize(true);
    std::optional<int> failure;
    const auto start = std::chrono::steady_clock::now();
    const std::string written =
        test::StandardErrorOf([&] { failure = FailureOf([&] { box.LoadPicture(path); }); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::HangLimit);

    if (row.refused) {
        EXPECT_EQ(failure.has_value(), *row.refused) << written;
    }
    if (failure) {
        EXPECT_EQ(box.Width(), 5);
        EXPECT_EQ(box.Height(), 4);
    }
    const auto lines = std::count(written.begin(), written.end(), '\n');
    EXPECT_EQ(lines, failure ? 1 : std::min<long>(lines, 1)) << written;
    if (lines > 0) {
        EXPECT_NE(written.find("picture " + path + ": "), std::string::npos) << written;
    }
    // Every decoder this process has reaped so far, and this process.
    EXPECT_LT(PeakKilobytes(RUSAGE_CHILDREN) + PeakKilobytes(RUSAGE_SELF), PeakLimitKilobytes);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Hostile, testing::ValuesIn(test::HostilePictures()),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo
