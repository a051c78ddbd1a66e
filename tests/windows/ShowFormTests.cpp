// frmShow's logic on an in-memory window: loading and covering the screen,
// the pointer's display count, the exit rules, activation, the password path
// of the Windows 9x family and the order of the unload.
#include "ShowFormFixture.h"
#include "common/RowName.h"
#include "support/PrintRow.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// ---- Load and resize -----------------------------------------------------

TEST(ShowFormLoad, CoversThePrimaryScreenAndSizesTheScene) {
    // ShowRun uses the small scene: three texts in colour 65280, one step per frame.
    ShowRun run;
    // Odd sizes make the rounding visible: 151/2 gives centre 75 and 111/2 gives centre 55.
    run.window.screenWidth = 151;
    run.window.screenHeight = 111;
    // Run(false) loads the form and acts on requests but never activates it, so no frame is drawn.
    run.Run(false);
    using Placement = FakeShowWindow::Placement;
    // Loading places the window twice, and both times it covers the whole primary screen.
    EXPECT_EQ(run.window.moves, (std::vector<Placement>{{0, 0, 151, 111}, {0, 0, 151, 111}}));
    EXPECT_EQ(run.state.SceneWidth, 151);
    EXPECT_EQ(run.state.SceneHeight, 111);
    EXPECT_EQ(run.state.CentreX, 75);
    EXPECT_EQ(run.state.CentreY, 55);
    EXPECT_EQ(run.window.foreColour, std::optional<ColorRef>(65280));
    ASSERT_FALSE(run.window.pointers.empty());
    // The first pointer the window gets is the hourglass, set while loading.
    EXPECT_EQ(run.window.pointers.front(), MousePointer::Hourglass);
}

TEST(ShowFormLoad, TheSceneAndSpritesFollowTheCoveredScreen) {
    ShowRun run;
    // The back buffer is made when the scene already has the window's size.
    int backBufferWidthAtHide = 0;
    run.window.onHide = [&] {
        backBufferWidthAtHide = run.context.buffers.BackBuffer.Surface.Pixels().width;
    };
    run.Run(false);
    // Three texts, from NumPics in SmallShowSettings.
    EXPECT_EQ(run.state.Pics.size(), 3u);
    EXPECT_EQ(run.state.Stars.size(), 5u);
    // The fake's default screen is 160x120, and the back buffer takes the scene's size.
    EXPECT_EQ(run.context.buffers.BackBuffer.Surface.Pixels().width, 160);
    EXPECT_EQ(run.context.buffers.BackBuffer.Surface.Pixels().height, 120);
    // Without activation nothing asks for an unload, so the form stays loaded.
    EXPECT_FALSE(run.form.Unloaded());
}

TEST(ShowFormLoad, AFailingStepIsReportedAsShowLoadAndLoadingGoesOn) {
    ShowRun run;
    run.settings.UserColor = "green"; // type mismatch (13)
    run.Run(false);
    ASSERT_EQ(run.services.MessagesShown().size(), 1u);
    const auto& shown = run.services.MessagesShown().front();
    // The message names the failing step and its error number, and it uses the saver's caption.
    EXPECT_NE(shown.message.find("Show - Load"), std::string::npos) << shown.message;
    EXPECT_NE(shown.message.find("13"), std::string::npos) << shown.message;
    EXPECT_EQ(shown.caption, "SCRNSAVE:Nimbolo");
    // The steps after it still ran.
    EXPECT_FALSE(run.context.buffers.BackBuffer.Surface.Pixels().IsEmpty());
    // The pointer count at or below -6 shows that the hiding step after the failing one still ran.
    EXPECT_LE(run.pointer.Count(), -6);
}

TEST(ShowFormLoad, InvalidArgumentAndOverflowPassSilently) {
    ShowRun run;
    run.window.screenWidth = 0; // the moves fail with error 5
    run.window.screenHeight = 0;
    run.Run(false);
    // Errors 5 and 6 show no message, unlike the type mismatch above.
    EXPECT_TRUE(run.services.MessagesShown().empty());
    // A failed move is not recorded, so the list stays empty.
    EXPECT_TRUE(run.window.moves.empty());
    EXPECT_LE(run.pointer.Count(), -6) << "loading went on to hide the pointer";
}

// ---- The pointer's display count ----------------------------------------

struct PointerRow {
    const char* name;
    // Display count set before the run.
    int before;
    // Count expected once the show has loaded, read at frame 1.
    int afterLoad;
};

class PointerCountTable : public testing::TestWithParam<PointerRow> {};

TEST_P(PointerCountTable, HiddenBelowMinusFiveAfterLoadAndShownAboveFiveAfterClose) {
    const PointerRow& row = GetParam();
    ShowRun run;
    // Each ShowCursor call moves the count by one, so these loops step it to exactly row.before.
    while (run.pointer.Count() < row.before) {
        run.pointer.ShowCursor(true);
    }
    while (run.pointer.Count() > row.before) {
        run.pointer.ShowCursor(false);
    }
    int countAfterLoad = 0;
    // The count is read during the first frame, and a key then ends the show so the count after
    // the close can be checked.
    run.AtFrame(1, [&] {
        countAfterLoad = run.pointer.Count();
        run.form.KeyDown(65, 0);
    });
    run.Run();
    EXPECT_EQ(countAfterLoad, row.afterLoad);
    // Every row ends at exactly 6, whatever the starting count.
    EXPECT_EQ(run.pointer.Count(), 6);
    EXPECT_TRUE(run.form.Unloaded());
}

// From 3, hiding takes nine calls to reach -6; from -10 the count is already below -5, but the
// single call that is always made still gives -11.
INSTANTIATE_TEST_SUITE_P(Rows, PointerCountTable,
                         testing::Values(PointerRow{"FromZero", 0, -6}, PointerRow{"FromThree", 3, -6},
                                         PointerRow{"FromTwenty", 20, -6},
                                         // At least one call, whatever the count was.
                                         PointerRow{"FromMinusTen", -10, -11}),
                         RowName{});

// ---- Exit rules ----------------------------------------------------------

struct ExitRow {
    const char* name;
    // The inner width and height are passed in so that rows can aim at the edges.
    std::function<void(ShowForm&, std::int32_t width, std::int32_t height)> input;
    bool closes;
};

class ExitRulesTable : public testing::TestWithParam<ExitRow> {};

TEST_P(ExitRulesTable, ClosesOnKeysClicksAndMovesInTheSensitiveArea) {
    const ExitRow& row = GetParam();
    ShowRun run;
    // The input comes after frame 2, and the unload at frame 4 ends any row whose input does not
    // close the show.
    run.AtFrame(2, [&] { row.input(run.form, run.window.InnerWidth(), run.window.InnerHeight()); });
    run.AtFrame(4, [&] { run.form.RequestUnload(); });
    run.Run();
    EXPECT_TRUE(run.form.Unloaded());
    // The window is hidden exactly once, whether the input or the later unload ended the show.
    EXPECT_EQ(run.window.hides, 1);
    EXPECT_TRUE(run.state.StopRequested);
    // Input that closes ends the show before another frame; other input
    // leaves it running until the unload at frame 4.
    EXPECT_EQ(run.window.area.frames, row.closes ? 2 : 4);
}

// Left button, with no shift keys.
void Click(ShowForm& form, float x, float y) {
    form.MouseDown(1, 0, x, y);
}

// With inner width w, a click at x = w-3 still closes the show while w-2 and w-1 do not; the
// bottom rows work the same way with h.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExitRulesTable,
    testing::Values(
        ExitRow{"AnyKey", [](ShowForm& f, auto, auto) { f.KeyDown(0x41, 0); }, true},
        ExitRow{"ShiftAlone", [](ShowForm& f, auto, auto) { f.KeyDown(0x10, 1); }, true},
        ExitRow{"AnyCharacter", [](ShowForm& f, auto, auto) { f.KeyPress('a'); }, true},
        ExitRow{"ClickInside", [](ShowForm& f, auto, auto) { Click(f, 10, 10); }, true},
        ExitRow{"RightButtonClick", [](ShowForm& f, auto, auto) { f.MouseDown(2, 0, 10, 10); }, true},
        ExitRow{"ClickInTheLastSensitiveColumn",
                [](ShowForm& f, auto w, auto) { Click(f, float(w - 3), 10); }, true},
        ExitRow{"ClickInTheLastSensitiveRow", [](ShowForm& f, auto, auto h) { Click(f, 10, float(h - 3)); },
                true},
        ExitRow{"ClickInTheSecondRightmostColumn",
                [](ShowForm& f, auto w, auto) { Click(f, float(w - 2), 10); }, false},
        ExitRow{"ClickInTheRightmostColumn", [](ShowForm& f, auto w, auto) { Click(f, float(w - 1), 50); },
                false},
        ExitRow{"ClickInTheSecondBottomRow", [](ShowForm& f, auto, auto h) { Click(f, 10, float(h - 2)); },
                false},
        ExitRow{"ClickInTheBottomRow", [](ShowForm& f, auto, auto h) { Click(f, 70, float(h - 1)); }, false},
        ExitRow{"ThreeCountedMoves",
                [](ShowForm& f, auto, auto) {
                    f.MouseMove(0, 0, 10, 10);
                    f.MouseMove(0, 0, 20, 20);
                    f.MouseMove(0, 0, 30, 30);
                },
                true},
        ExitRow{"TwoCountedMoves",
                [](ShowForm& f, auto, auto) {
                    f.MouseMove(0, 0, 10, 10);
                    f.MouseMove(0, 0, 20, 20);
                },
                false},
        ExitRow{"MovesOfOnePixelAreNotCounted",
                [](ShowForm& f, auto, auto) {
                    // Each step is at most one pixel from the one before in each direction, so
                    // none of them counts.
                    f.MouseMove(0, 0, 1, 1);
                    f.MouseMove(0, 0, 1, 0);
                    f.MouseMove(0, 0, 0, 1);
                    f.MouseMove(0, 0, 1, 1);
                },
                false},
        ExitRow{"MovesInTheRightmostColumnsAreNotCounted",
                [](ShowForm& f, auto w, auto) {
                    // All three moves land in the two rightmost columns.
                    f.MouseMove(0, 0, float(w - 1), 10);
                    f.MouseMove(0, 0, float(w - 2), 40);
                    f.MouseMove(0, 0, float(w - 1), 70);
                },
                false},
        ExitRow{"MovesInTheBottomRowsAreNotCounted",
                [](ShowForm& f, auto, auto h) {
                    f.MouseMove(0, 0, 10, float(h - 1));
                    f.MouseMove(0, 0, 40, float(h - 2));
                    f.MouseMove(0, 0, 70, float(h - 1));
                },
                false},
        // Two counted moves, then one outside: the stop test runs wherever
        // the pointer is, but that move itself is not counted.
        ExitRow{"ThirdMoveOutsideTheAreaDoesNotStop",
                [](ShowForm& f, auto w, auto) {
                    f.MouseMove(0, 0, 10, 10);
                    f.MouseMove(0, 0, 20, 20);
                    f.MouseMove(0, 0, float(w - 1), 30);
                },
                false}),
    RowName{});

// Each move comes in its own event round, so the count must carry over between frames: the third
// move ends the show after frame 3, long before the safety unload at frame 60.
TEST(ShowFormExitRules, MovesCountAcrossEventRounds) {
    ShowRun run;
    run.AtFrame(1, [&] { run.form.MouseMove(0, 0, 10, 10); });
    run.AtFrame(2, [&] { run.form.MouseMove(0, 0, 20, 20); });
    run.AtFrame(3, [&] { run.form.MouseMove(0, 0, 30, 30); });
    run.Run();
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_EQ(run.window.area.frames, 3);
    EXPECT_FALSE(run.safetyFired);
}

// ---- Activation ----------------------------------------------------------

TEST(ShowFormActivation, TheFirstActivationRunsTheLoopWithDefaultPointers) {
    ShowRun run;
    run.AtFrame(3, [&] { run.form.KeyDown(65, 0); });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 3);
    // The last frame was drawn at the full 160x120 scene size and held pixels.
    EXPECT_EQ(run.window.area.lastWidth, 160);
    EXPECT_EQ(run.window.area.lastHeight, 120);
    EXPECT_TRUE(run.window.area.lastFrameHadPixels);
    EXPECT_GE(run.window.repaints, 1);
    EXPECT_EQ(run.window.pointers.back(), MousePointer::Default);
    EXPECT_EQ(run.services.CurrentPointer(), MousePointer::Default);
    // StartShow set the hourglass; activation put the default pointer back.
    ASSERT_FALSE(run.services.PointerChanges().empty());
    EXPECT_EQ(run.services.PointerChanges().front(), MousePointer::Hourglass);
}

// Activate is called again from inside the running loop at frame 2; it must return at once after
// one repaint, and the show must go on to frame 3.
TEST(ShowFormActivation, ALaterActivationOnlyRepaints) {
    ShowRun run;
    bool returned = false;
    int repaintsBefore = 0;
    run.AtFrame(2, [&] {
        repaintsBefore = run.window.repaints;
        run.form.Activate();
        returned = true;
    });
    run.AtFrame(3, [&] { run.form.KeyDown(65, 0); });
    run.Run();
    EXPECT_TRUE(returned);
    EXPECT_EQ(run.window.repaints, repaintsBefore + 1);
    EXPECT_EQ(run.window.area.frames, 3);
}

TEST(ShowFormActivation, AKeyDuringTheFirstEventRoundEndsTheShowBeforeAnyFrame) {
    ShowRun run;
    // The key is queued before Activate, so it runs in the first event round, before any frame is
    // drawn.
    run.windows.showWindow = [&] {
        run.form.Load();
        run.Post([&] { run.form.KeyDown(65, 0); });
        run.form.Activate();
    };
    StartShow(run.context, run.windows);
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_EQ(run.window.area.frames, 0);
}

// ---- The password path (Windows 9x) --------------------------------------

struct PasswordRow {
    const char* name;
    // Registry value for the password option; nullopt leaves the value missing.
    std::optional<FakeScreenSaverSystem::Value> option;
    // 1 for the Windows 9x family; the NT row uses 2.
    std::uint32_t platform;
    std::vector<bool> answers; // the prompts' results, in order
    // When true, the prompt raises an error while it is open, as if its function could not be
    // found.
    bool promptFails;
    int prompts;     // prompts shown
    int closedAfter; // frames shown when the show closed
    bool flagsSet;   // SPI_SETSCREENSAVERRUNNING set at load and cleared at unload
};

class PasswordPathTable : public testing::TestWithParam<PasswordRow> {};

// REG_DWORD data as four bytes in the machine's byte order.
FakeScreenSaverSystem::Value DwordValue(std::uint32_t number) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &number, 4);
    return {Registry::REG_DWORD, bytes};
}

// REG_SZ data with its terminating NUL.
FakeScreenSaverSystem::Value TextValue(const std::string& text) {
    return {Registry::REG_SZ, text + '\0'};
}

TEST_P(PasswordPathTable, AsksBeforeClosingOnlyWithThePasswordOnWindows9x) {
    const PasswordRow& row = GetParam();
    ShowRun run;
    if (row.option) {
        run.system.SetPasswordOption(*row.option);
    }
    run.system.SetPlatform(row.platform);
    // Answers are used one per close attempt, in order.
    std::deque<bool> answers(row.answers.begin(), row.answers.end());
    if (row.promptFails) {
        run.system.whilePromptOpen = [] { Raise(ErrorNumber::DllFunctionNotFound); };
    }
    // The show as the frame after a refused prompt finds it.
    struct AfterRefusal {
        bool stop;
        std::int16_t moves;
        int pointer;
    };
    std::vector<AfterRefusal> afterRefusals;
    // On frames 2, 4, 6 and 8 a key asks to close, and the frame after each one records the state.
    // With {false, true} the first prompt is refused at frame 2 and the second accepted at frame
    // 4, so the show closes after 4 frames.
    for (int frame = 2; frame <= 8; frame += 2) {
        run.AtFrame(frame, [&] {
            if (!answers.empty()) {
                run.system.AnswerPrompts({answers.front()});
                answers.pop_front();
            }
            // The move count is set to 2 before the key, so a refused prompt must reset it to 0 or
            // a single move would stop the show.
            run.state.MouseMoveCount = 2;
            run.form.KeyDown(65, 0);
        });
        run.AtFrame(frame + 1, [&] {
            afterRefusals.push_back({run.state.StopRequested, run.state.MouseMoveCount, run.pointer.Count()});
        });
    }
    run.Run();

    EXPECT_EQ(static_cast<int>(run.system.prompts.size()), row.prompts);
    for (const auto& prompt : run.system.prompts) {
        EXPECT_EQ(prompt.owner, 4242u) << "the prompt is owned by the show window";
        EXPECT_GE(prompt.pointerCount, 6) << "the pointer shows while the prompt is open";
    }
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_EQ(run.window.area.frames, row.closedAfter);
    // Every refused prompt returned the show to running with the pointer hidden.
    for (const AfterRefusal& after : afterRefusals) {
        EXPECT_FALSE(after.stop);
        EXPECT_EQ(after.moves, 0);
        EXPECT_LE(after.pointer, -6);
    }
    using Call = std::pair<std::uint32_t, std::uint32_t>;
    // The flag action is set with 1 at load and with 0 at unload, and only in the rows where the
    // password applies.
    const std::vector<Call> expectedFlags =
        row.flagsSet ? std::vector<Call>{{97, 1}, {97, 0}} : std::vector<Call>{};
    EXPECT_EQ(run.system.flagCalls, expectedFlags);
    // Each flag call must have passed zeroed data.
    for (bool zero : run.system.flagDataWasZero) {
        EXPECT_TRUE(zero);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PasswordPathTable,
    testing::Values(PasswordRow{"PromptAccepted", DwordValue(1), 1, {true}, false, 1, 2, true},
                    PasswordRow{
                        "PromptRefusedThenAccepted", DwordValue(1), 1, {false, true}, false, 2, 4, true},
                    PasswordRow{"RefusedTwice", DwordValue(1), 1, {false, false, true}, false, 3, 6, true},
                    PasswordRow{"TextOptionOn", TextValue("1"), 1, {true}, false, 1, 2, true},
                    PasswordRow{"TextOptionOff", TextValue("0"), 1, {false}, false, 0, 2, false},
                    PasswordRow{"OptionMissing", std::nullopt, 1, {false}, false, 0, 2, false},
                    PasswordRow{"NtFamilyNeverAsks", DwordValue(1), 2, {false}, false, 0, 2, false},
                    // A prompt that cannot be shown at all lets the close go on.
                    PasswordRow{"PromptThatFails", DwordValue(1), 1, {false}, true, 1, 2, true}),
    RowName{});

// The key comes before the first activation, so the close goes ahead without a prompt, yet the
// flag is still set and cleared.
TEST(ShowFormPassword, ClosingBeforeTheFirstActivationNeverAsks) {
    ShowRun run;
    run.system.SetPasswordOption(DwordValue(1));
    run.system.SetPlatform(1);
    run.system.AnswerPrompts({false});
    run.windows.showWindow = [&] {
        run.form.Load();
        run.form.KeyDown(65, 0);
        run.form.ActOnRequests();
    };
    StartShow(run.context, run.windows);
    EXPECT_TRUE(run.system.prompts.empty());
    EXPECT_TRUE(run.form.Unloaded());
    using Call = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(run.system.flagCalls, (std::vector<Call>{{97, 1}, {97, 0}}));
}

TEST(ShowFormPassword, ARefusedPromptLetsTheShowGoOnWithItsRamp) {
    ShowRun run;
    run.system.SetPasswordOption(DwordValue(1));
    run.system.SetPlatform(1);
    float rampAtRefusal = 0;
    run.AtFrame(3, [&] {
        // The ramp at frame 3 is 0.0008, and the frame after the refusal must double it to 0.0016
        // rather than start again.
        rampAtRefusal = run.state.WarpRamp;
        run.system.AnswerPrompts({false});
        run.form.KeyDown(65, 0);
    });
    float rampNextFrame = 0;
    run.AtFrame(4, [&] {
        rampNextFrame = run.state.WarpRamp;
        run.form.RequestUnload();
    });
    run.Run();
    EXPECT_EQ(run.window.area.frames, 4);
    EXPECT_FLOAT_EQ(rampAtRefusal, 0.0008F);
    EXPECT_FLOAT_EQ(rampNextFrame, 2 * rampAtRefusal) << "the ramp doubles on from where it was";
}

// An unload that is requested directly, not by input, closes without a prompt even with the
// password on.
TEST(ShowFormPassword, StoppingTheProcessAsksNothing) {
    ShowRun run;
    run.system.SetPasswordOption(DwordValue(1));
    run.system.SetPlatform(1);
    run.system.AnswerPrompts({false});
    run.AtFrame(2, [&] { run.form.RequestUnload(); });
    run.Run();
    EXPECT_TRUE(run.system.prompts.empty());
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_EQ(run.window.area.frames, 2);
}

// ---- Requests while a monitor's show is prepared anew --------------------

// Two monitors. After frame 3 the second one changes size, and the form
// follows at the top of the next frame: it places the shows anew and prepares
// the second one at its new size. A request handled in the middle of that
// (here while the shows are placed) finds the shows in use; the form acts on
// it once they are ready, before another frame.
struct RepreparationRow {
    const char* name;
    std::function<void(ShowForm&)> request;
};

// Runs two monitor shows, 100x120 and 60x120. After frame 3 the second one shrinks to 60x100, and
// the request is made during the placement that follows.
class RequestDuringRepreparation : public testing::TestWithParam<RepreparationRow> {
protected:
    // Runs the show; `atRequest` is told when the request is made.
    void RunWithRequest(ShowRun& run, const std::function<void()>& atRequest = {}) {
        run.settings.RandColor = -1;
        run.window.monitors = {{0, 0, 100, 120}, {100, 0, 60, 120}};
        bool changed = false;
        // The hook runs on every placement, but it acts only on the first one after the size
        // change.
        run.window.onPlaceMonitors = [&] {
            if (!changed) {
                return;
            }
            // Clearing the flag makes the request run once, even if the shows are placed again.
            changed = false;
            // monitorAreas[0] is the second monitor's area; three frames there means the request
            // came after frame 3 and before frame 4.
            requestedWhilePreparing = run.window.monitorAreas.at(0).frames == 3;
            GetParam().request(run.form);
            if (atRequest) {
                atRequest();
            }
        };
        run.AtFrame(3, [&] {
            run.window.monitors[1].height = 100;
            run.window.monitorChange = true;
            changed = true;
        });
        run.Run();
    }

    bool requestedWhilePreparing = false;
};

TEST_P(RequestDuringRepreparation, EndsTheShowOnceThePreparationIsOver) {
    ShowRun run;
    RunWithRequest(run);
    ASSERT_TRUE(requestedWhilePreparing) << "the request came while the second show was prepared";
    EXPECT_TRUE(run.form.Unloaded());
    EXPECT_FALSE(run.safetyFired);
    EXPECT_EQ(run.window.hides, 1);
    // The request ends the show before a fourth frame, on both monitors.
    EXPECT_EQ(run.window.area.frames, 3) << "no frame after the request";
    EXPECT_EQ(run.window.monitorAreas.at(0).frames, 3);
    // The pointer is shown again, as after any close.
    EXPECT_EQ(run.pointer.Count(), 6);
}

// The requests of the exit rules: with the password on (Windows 9x) and the
// prompt refused, both shows go on, the second one fully prepared at its new
// size.
class CloseDuringRepreparation : public RequestDuringRepreparation {};

TEST_P(CloseDuringRepreparation, ARefusedPromptLetsBothShowsGoOnAtTheirSizes) {
    ShowRun run;
    run.system.SetPasswordOption(DwordValue(1));
    run.system.SetPlatform(1);
    // Because the prompt is refused, the unload at frame 6 is what finally ends the run.
    run.AtFrame(6, [&] { run.form.RequestUnload(); });
    // The refusal is set up at the moment of the request, so that request's prompt is the one
    // refused.
    RunWithRequest(run, [&] { run.system.AnswerPrompts({false}); });
    ASSERT_TRUE(requestedWhilePreparing);
    EXPECT_EQ(run.system.prompts.size(), 1u);
    EXPECT_FALSE(run.safetyFired);
    EXPECT_EQ(run.window.area.frames, 6);
    const FakeDrawingArea& second = run.window.monitorAreas.at(0);
    EXPECT_EQ(second.frames, 6);
    // The second show's last frame is at its new size, 60x100, and it still held pixels.
    EXPECT_EQ(second.lastWidth, 60);
    EXPECT_EQ(second.lastHeight, 100);
    EXPECT_TRUE(second.lastFrameHadPixels);
}

// The same close rows feed both the prompt suite and the plain suite below.
const RepreparationRow CloseRows[] = {
    {"Key", [](ShowForm& f) { f.KeyDown(65, 0); }},
    {"Character", [](ShowForm& f) { f.KeyPress('a'); }},
    {"Click", [](ShowForm& f) { f.MouseDown(1, 0, 10, 10); }},
    {"ThreeMoves",
     [](ShowForm& f) {
         f.MouseMove(0, 0, 10, 10);
         f.MouseMove(0, 0, 20, 20);
         f.MouseMove(0, 0, 30, 30);
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, CloseDuringRepreparation, testing::ValuesIn(CloseRows), RowName{});
INSTANTIATE_TEST_SUITE_P(Closes, RequestDuringRepreparation, testing::ValuesIn(CloseRows), RowName{});
// A direct unload request must also wait until the preparation is over.
INSTANTIATE_TEST_SUITE_P(Stop, RequestDuringRepreparation,
                         testing::Values(RepreparationRow{"Stop", [](ShowForm& f) { f.RequestUnload(); }}),
                         RowName{});

// ---- Unload --------------------------------------------------------------

TEST(ShowFormUnload, ReleasesSpritesHidesClearsTheFlagAndShowsThePointerInThatOrder) {
    ShowRun run;
    // With the password on, the key's close goes through a prompt before the unload.
    run.system.SetPasswordOption(DwordValue(1));
    run.system.SetPlatform(1);
    bool spritesReleasedAtHide = false;
    std::size_t flagCallsAtHide = 0;
    int pointerAtHide = 0;
    run.window.onHide = [&] {
        spritesReleasedAtHide =
            run.context.buffers.BackBuffer.Surface.IsAbsent() && run.context.buffers.Sprites == nullptr;
        flagCallsAtHide = run.system.flagCalls.size();
        pointerAtHide = run.pointer.Count();
    };
    run.AtFrame(1, [&] { run.form.KeyDown(65, 0); });
    run.Run();
    EXPECT_TRUE(spritesReleasedAtHide);
    EXPECT_EQ(flagCallsAtHide, 1u) << "the flag is cleared after the window is hidden";
    // The password prompt before the unload has already shown the pointer.
    EXPECT_GE(pointerAtHide, 6);
    EXPECT_EQ(run.system.flagCalls.size(), 2u);
    EXPECT_GE(run.pointer.Count(), 6);
}

// Without a prompt the pointer is still hidden at the hide and is shown only afterwards, ending at
// 6.
TEST(ShowFormUnload, WithoutAPromptThePointerIsShownAfterTheWindowIsHidden) {
    ShowRun run;
    int pointerAtHide = 0;
    run.window.onHide = [&] { pointerAtHide = run.pointer.Count(); };
    run.AtFrame(1, [&] { run.form.KeyDown(65, 0); });
    run.Run();
    EXPECT_LE(pointerAtHide, -6);
    EXPECT_EQ(run.pointer.Count(), 6);
}

// Once unloaded, the form must ignore every entry point: the pointer count, the number of hides
// and the frame count all stay as they were.
TEST(ShowFormUnload, EventsAfterTheUnloadChangeNothing) {
    ShowRun run;
    run.AtFrame(1, [&] { run.form.KeyDown(65, 0); });
    run.Run();
    ASSERT_TRUE(run.form.Unloaded());
    const int pointer = run.pointer.Count();
    run.form.KeyDown(65, 0);
    run.form.MouseDown(1, 0, 5, 5);
    run.form.MouseMove(0, 0, 50, 50);
    run.form.RequestUnload();
    run.form.ActOnRequests();
    run.form.Activate();
    EXPECT_EQ(run.pointer.Count(), pointer);
    EXPECT_EQ(run.window.hides, 1);
    EXPECT_EQ(run.window.area.frames, 1);
}

} // namespace
} // namespace nimbolo::test
