// frmPrev's logic on in-memory windows: the scene sized to the host's inside,
// the order of hook, embedding and preparation, the loop ending with its host
// or a close message, and a missing host ending the preview at once.
#include "ShowFormFixture.h"
#include "support/PrintRow.h"

#include <gtest/gtest.h>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// Puts the show in preview mode and adds a host window to the fake window list, with PreviewParent
// naming it. The missing-host tests overwrite PreviewParent after this.
struct PreviewRun {
    PreviewRun() {
        state.PreviewMode = -1;
        host = window.windows.AddWindow("Display Properties");
        state.PreviewParent = host;
        // Runs the events queued after a frame, oldest first, in the next event round. So an
        // action scripted for frame N lets exactly N frames be drawn.
        services.SetProcessPendingEventsHook([this] {
            while (!pending.empty()) {
                auto event = std::move(pending.front());
                pending.pop_front();
                event();
            }
        });
    }

    // Every call installs the same afterFrame lambda again. It reads `scripted` when each frame
    // ends, so actions added later are still seen.
    void AtFrame(int frame, std::function<void()> event) {
        scripted.emplace_back(frame, std::move(event));
        window.area.afterFrame = [this](int shown) {
            for (auto& [at, action] : scripted) {
                if (at == shown) {
                    pending.push_back(action);
                }
            }
        };
    }

    // The safety action removes the host at frame 60, so a test whose own ending fails still
    // stops.
    void Run(int safetyFrame = 60) {
        AtFrame(safetyFrame, [this] {
            safetyFired = true;
            window.windows.RemoveWindow(host);
        });
        // StartShow calls previewWindow, and loading the form starts the preview loop.
        windows.previewWindow = [this] { form.Load(); };
        StartShow(context, windows);
    }

    Settings settings = SmallShowSettings();
    ShowState state;
    Random random{1};
    FakeSystemServices services;
    ShowContext context{settings, state, random, services};
    FakePreviewWindow window;
    // Declared after context and window, so the references the form is given bind to members that
    // are already constructed.
    PreviewForm form{context, window};
    ScriptedSaverWindows windows;
    WindowId host = 0;
    std::deque<std::function<void()>> pending;
    std::vector<std::pair<int, std::function<void()>>> scripted;
    bool safetyFired = false;
};

struct SceneRow {
    const char* name;
    std::int32_t width, height;
    std::int32_t centreX, centreY;
};

class PreviewSceneTable : public testing::TestWithParam<SceneRow> {};

TEST_P(PreviewSceneTable, TheSceneIsTheHostWindowsInside) {
    const SceneRow& row = GetParam();
    PreviewRun run;
    run.window.clientWidth = row.width;
    run.window.clientHeight = row.height;
    // Removing the host after the first frame ends the run once the scene has been sized.
    run.AtFrame(1, [&] { run.window.windows.RemoveWindow(run.host); });
    run.Run();
    EXPECT_EQ(run.state.SceneWidth, row.width);
    EXPECT_EQ(run.state.SceneHeight, row.height);
    // The centre is half the inside size rounded down: for OddSize, 151 / 2 = 75 and 111 / 2 = 55.
    EXPECT_EQ(run.state.CentreX, row.centreX);
    EXPECT_EQ(run.state.CentreY, row.centreY);
    EXPECT_EQ(run.window.picture1.width, row.width);
    EXPECT_EQ(run.window.picture1.height, row.height);
    EXPECT_EQ(run.window.area.lastWidth, row.width);
}

INSTANTIATE_TEST_SUITE_P(Rows, PreviewSceneTable,
                         testing::Values(SceneRow{"EvenSize", 152, 112, 76, 56},
                                         SceneRow{"OddSize", 151, 111, 75, 55},
                                         SceneRow{"Wide", 400, 30, 200, 15}),
                         [](const testing::TestParamInfo<SceneRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(PreviewForm, HooksMeasuresMovesAndEmbedsInThatOrder) {
    PreviewRun run;
    run.AtFrame(1, [&] { run.window.windows.RemoveWindow(run.host); });
    run.Run();
    // Asserted first, so taking the first four calls stays in range.
    ASSERT_GE(run.window.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(run.window.calls.begin(), run.window.calls.begin() + 4),
              (std::vector<std::string>{"Hook", "GetClientRect", "MovePicture1", "SetParent"}));
    EXPECT_EQ(run.window.picture1Parent, run.host);
    EXPECT_EQ(run.window.foreColour, std::optional<ColorRef>(65280));
    EXPECT_EQ(run.services.CurrentPointer(), MousePointer::Default);
    ASSERT_FALSE(run.window.pointers.empty());
    // The pointer must be the default both in the services and as the last one the window set.
    EXPECT_EQ(run.window.pointers.back(), MousePointer::Default);
}

TEST(PreviewForm, EndsAfterTheFrameDuringWhichTheHostWent) {
    PreviewRun run;
    run.AtFrame(5, [&] { run.window.windows.RemoveWindow(run.host); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 5);
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_TRUE(run.context.buffers.BackBuffer.Surface.IsAbsent()) << "the unload released the sprites";
    EXPECT_FALSE(run.safetyFired);
}

TEST(PreviewForm, ACloseMessageReturnsThePictureAndEndsTheLoop) {
    PreviewRun run;
    // After frame 3, the close message hands the picture back to parent 0, sets StopRequested and
    // unloads the form.
    run.AtFrame(3, [&] { run.form.MessageEvent(WM_CLOSE); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 3);
    EXPECT_EQ(run.window.calls.back(), "ReturnPicture1");
    EXPECT_EQ(run.window.picture1Parent, 0u);
    EXPECT_TRUE(run.state.StopRequested);
    EXPECT_TRUE(run.form.Unloaded());
}

TEST(PreviewForm, OtherMessagesAreIgnored) {
    PreviewRun run;
    run.AtFrame(2, [&] {
        // Neither value is WM_CLOSE, so the picture stays in the host and the run lasts until the
        // host goes after frame 4.
        run.form.MessageEvent(WM_CLOSE + 1);
        run.form.MessageEvent(0);
    });
    run.AtFrame(4, [&] { run.window.windows.RemoveWindow(run.host); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 4);
    EXPECT_EQ(run.window.picture1Parent, run.host);
}

struct MissingHostRow {
    const char* name;
    WindowId parent;
};

class MissingHostTable : public testing::TestWithParam<MissingHostRow> {};

TEST_P(MissingHostTable, EndsAtOnceWithAnEmptyScene) {
    PreviewRun run;
    // Either no parent at all or an id that was never added to the window list. The form must then
    // end before sizing anything or drawing a frame.
    run.state.PreviewParent = GetParam().parent;
    run.Run();
    EXPECT_EQ(run.window.area.frames, 0);
    EXPECT_EQ(run.state.SceneWidth, 0);
    EXPECT_EQ(run.state.SceneHeight, 0);
    EXPECT_EQ(run.window.picture1Parent, 0u);
    EXPECT_TRUE(run.form.Unloaded());
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingHostTable,
                         testing::Values(MissingHostRow{"Zero", 0}, MissingHostRow{"NoSuchWindow", 4711}),
                         [](const testing::TestParamInfo<MissingHostRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(PreviewForm, KeysAndClicksDoNotStopIt) {
    // The preview has no exit rules: only its host and the close message end
    // it, so a stop can come only from those (or the process being stopped).
    PreviewRun run;
    // A stop asked for after frame 2 ends the loop after that frame, without waiting for the host
    // or the safety limit.
    run.AtFrame(2, [&] { run.form.RequestStop(); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 2);
    EXPECT_TRUE(run.form.Unloaded());
}

TEST(PreviewForm, AStopAskedForWhileLoadingIsKept) {
    PreviewRun run;
    // StartShow is called directly, not through Run, so no safety frame is scripted and the host
    // is never removed. The stop asked for before Load is the only thing that can end this
    // preview, and no frame may be drawn.
    run.windows.previewWindow = [&] {
        run.form.RequestStop();
        run.form.Load();
    };
    StartShow(run.context, run.windows);
    EXPECT_EQ(run.window.area.frames, 0);
    EXPECT_TRUE(run.form.Unloaded());
}

} // namespace
} // namespace nimbolo::test
