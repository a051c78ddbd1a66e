// The hosted show's logic on an in-memory host window: the scene at the
// window's size with the full-screen sizes and ramp, a resize followed by the
// next frame, a move ignored, and the window's end or a stop ending it.
#include "ShowFormFixture.h"
#include "engine/SizeTable.h"
#include "windows/HostedForm.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace nimbolo::test {
namespace {

// Stands in for the host window. HostSize counts every query and fails once `exists` is cleared,
// so Destroy and the gone-before-start test make the host vanish through it. The tests read
// sizeQueries to see how often the form measured the window again.
class FakeHostWindow final : public HostedFormWindow {
public:
    void Attach(HostedForm* form) override { attached = form; }
    bool HostSize(std::int32_t& w, std::int32_t& h) override {
        ++sizeQueries;
        if (!exists) {
            return false;
        }
        w = width;
        h = height;
        return true;
    }
    void SetForeColor(ColorRef colour) override { foreColour = colour; }
    PictureBox& picName() override { return picName_; }
    FrameSink& DrawingTarget() override { return area; }

    bool exists = true;
    std::int32_t width = 160;
    std::int32_t height = 120;
    int sizeQueries = 0;
    HostedForm* attached = nullptr;
    std::optional<ColorRef> foreColour;
    FakeDrawingArea area;

private:
    PictureBox picName_;
};

struct HostedRun {
    HostedRun() {
        // Runs every queued event, oldest first, in the show's event round. Actions queued by
        // afterFrame during a frame therefore run between frames, never inside the frame that
        // queued them.
        services.SetProcessPendingEventsHook([this] {
            while (!pending.empty()) {
                auto event = std::move(pending.front());
                pending.pop_front();
                event();
            }
        });
        // Records each frame's width, then queues every scripted action whose number equals the
        // count of frames shown so far. Several actions may share a frame; they are queued in the
        // order they were added.
        window.area.afterFrame = [this](int shown) {
            frameWidths.push_back(window.area.lastWidth);
            for (auto& [at, action] : scripted) {
                if (at == shown) {
                    pending.push_back(action);
                }
            }
        };
    }

    // After frame `frame`, the next event round runs `event`.
    void AtFrame(int frame, std::function<void()> event) { scripted.emplace_back(frame, std::move(event)); }

    // The host window ends after `safetyFrame` frames at the latest.
    void Run(int safetyFrame = 60) {
        // The safety action is added last, so on a shared frame it runs after the test's own
        // action. safetyFired tells a test whether the show ended for its own reason or only
        // because of this limit.
        AtFrame(safetyFrame, [this] {
            safetyFired = true;
            Destroy();
        });
        // The checks after Run depend on StartShow returning once the show has ended, with the
        // final state and released sprites in place.
        HostedSaverWindows saverWindows(window);
        StartShow(context, saverWindows);
    }

    // `exists` is cleared before the form hears of the end, so any HostSize call made in reaction
    // to HostDestroyed already fails. A form must be attached when this is called.
    void Destroy() {
        window.exists = false;
        window.attached->HostDestroyed();
    }

    Settings settings = SmallShowSettings();
    ShowState state;
    Random random{1};
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
    FakeHostWindow window;
    std::deque<std::function<void()>> pending;
    std::vector<std::pair<int, std::function<void()>>> scripted;
    std::vector<std::int32_t> frameWidths;
    bool safetyFired = false;
};

struct SizeRow {
    const char* name;
    std::int32_t width, height;
    std::int32_t centreX, centreY;
};

// Lets GoogleTest print a row by its name alone.
void PrintTo(const SizeRow& row, std::ostream* out) {
    *out << row.name;
}

class HostedSceneTable : public testing::TestWithParam<SizeRow> {};

TEST_P(HostedSceneTable, TheSceneIsTheWholeHostWindowAtFullScreenSizes) {
    const SizeRow& row = GetParam();
    HostedRun run;
    run.window.width = row.width;
    run.window.height = row.height;
    // Frame 30 ends the run well before the safety frame 60, which the last check confirms.
    run.AtFrame(30, [&] { run.Destroy(); });
    run.Run();
    EXPECT_EQ(run.state.SceneWidth, row.width);
    EXPECT_EQ(run.state.SceneHeight, row.height);
    // The centre is half the size rounded down: for the Odd row, 201 / 2 = 100 and 99 / 2 = 49.
    EXPECT_EQ(run.state.CentreX, row.centreX);
    EXPECT_EQ(run.state.CentreY, row.centreY);
    EXPECT_EQ(run.window.area.lastWidth, row.width);
    EXPECT_EQ(run.window.area.lastHeight, row.height);
    EXPECT_EQ(run.window.foreColour, std::optional<ColorRef>(65280));
    // The full-screen show's sizes and ramp, not the preview's halved ones.
    EXPECT_EQ(TopSizeLevel(run.context), run.settings.UserFntSz);
    // For example, a WarpSpeed of 50 needs a ramp of at least 0.5.
    EXPECT_GE(run.state.WarpRamp, static_cast<float>(run.state.WarpSpeed) / 100.0F);
    EXPECT_FALSE(run.safetyFired);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostedSceneTable,
                         testing::Values(SizeRow{"Small", 160, 120, 80, 60}, SizeRow{"Odd", 201, 99, 100, 49},
                                         SizeRow{"Tall", 40, 300, 20, 150}),
                         [](const testing::TestParamInfo<SizeRow>& row) {
                             // The row name becomes the test's name suffix, so each name must be
                             // unique and valid in a test name.
                             return std::string(row.param.name);
                         });

TEST(HostedForm, AResizeIsFollowedByTheNextFrame) {
    HostedRun run;
    // The new size is reported in the round after frame 3, so frames 1 to 3 are 160 wide and
    // frames 4 to 6 are 240 wide.
    run.AtFrame(3, [&] {
        run.window.width = 240;
        run.window.height = 90;
        run.window.attached->HostConfigured(240, 90);
    });
    run.AtFrame(6, [&] { run.Destroy(); });
    run.Run();
    EXPECT_EQ(run.frameWidths, (std::vector<std::int32_t>{160, 160, 160, 240, 240, 240}));
    EXPECT_EQ(run.state.SceneHeight, 90);
    // 240 / 2 = 120, so the centre follows the new width.
    EXPECT_EQ(run.state.CentreX, 120);
    EXPECT_EQ(run.window.sizeQueries, 2) << "prepared once more, for the new size";
    EXPECT_TRUE(run.context.buffers.BackBuffer.Surface.IsAbsent()) << "the sprites were released at the end";
}

TEST(HostedForm, AMoveWithoutAResizeKeepsTheShowGoing) {
    HostedRun run;
    // A configure event with the unchanged 160 x 120 counts as a move. The window is not measured
    // again, and all five frames still come.
    run.AtFrame(2, [&] { run.window.attached->HostConfigured(160, 120); });
    run.AtFrame(5, [&] { run.Destroy(); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 5);
    EXPECT_EQ(run.window.sizeQueries, 1);
}

TEST(HostedForm, TheWindowsEndOrAStopEndsTheShowAfterThatFrame) {
    // A fresh HostedRun for each way of ending, so the two cases share no state.
    for (const bool destroy : {true, false}) {
        HostedRun run;
        run.AtFrame(4, [&] {
            if (destroy) {
                run.Destroy();
            } else {
                run.window.attached->Stop();
            }
        });
        run.Run();
        EXPECT_EQ(run.window.area.frames, 4) << (destroy ? "destroyed" : "stopped");
        EXPECT_FALSE(run.safetyFired);
        // `attached` changes only through Attach, so the form must have called Attach with null as
        // it ended.
        EXPECT_EQ(run.window.attached, nullptr) << "the window no longer reports to the ended form";
        EXPECT_TRUE(run.context.buffers.BackBuffer.Surface.IsAbsent());
    }
}

TEST(HostedForm, AWindowGoneBeforeTheStartShowsNothing) {
    HostedRun run;
    // The first size query already fails, so the show draws no frame.
    run.window.exists = false;
    run.Run();
    EXPECT_EQ(run.window.area.frames, 0);
}

} // namespace
} // namespace nimbolo::test
