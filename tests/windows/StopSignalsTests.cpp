// Stop signals in a process of their own (a death test each, since a stop
// signal ends the process): the watchdog ends a process that never lets
// events run, a second signal ends it at once, and listeners are told in
// order, innermost first, also of a signal that came before them.
#include "windows/StopSignals.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace nimbolo {
namespace {

using namespace std::chrono_literals;

// Longer than any test below may take: only the path under test can end the
// process with the stop status, not the watchdog.
constexpr auto NoWatchdog = 600s;
// Ends a child that hangs, so that the test fails instead of waiting forever.
constexpr unsigned HangGuardSeconds = 30;

// Lets pending events run until `done` holds.
template <typename Condition> void ProcessEventsUntil(Condition done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

class StopSignalsDeathTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(StopSignalsDeathTest, TheWatchdogEndsAProcessThatNeverLetsEventsRun) {
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            alarm(HangGuardSeconds);
            StopSignals::InstallForProcess();
            StopSignals listener([] { _exit(90); });
            std::raise(signal);
            // Busy as a long preparation is: no event ever runs.
            for (;;) {
                pause();
            }
        },
        testing::ExitedWithCode(StopSignals::StopExitStatus), "");
}

TEST_P(StopSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            alarm(HangGuardSeconds);
            StopSignals::InstallForProcess(NoWatchdog);
            std::raise(signal);
            std::raise(SIGTERM);
            for (;;) {
                pause();
            }
        },
        testing::ExitedWithCode(StopSignals::StopExitStatus), "");
}

INSTANTIATE_TEST_SUITE_P(EachStopSignal, StopSignalsDeathTest, testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(StopSignalsListenerDeathTest, TheInnermostListenerIsToldFirstAndItsOuterOneOnceItHasGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(HangGuardSeconds);
            StopSignals::InstallForProcess(NoWatchdog);
            bool innerGone = false;
            int outerTold = 0;
            StopSignals outer([&] { ++outerTold; });
            {
                int innerTold = 0;
                StopSignals inner([&] { ++innerTold; });
                std::raise(SIGHUP);
                ProcessEventsUntil([&] { return innerTold != 0; });
                // A few more rounds: the outer listener must stay quiet.
                for (int round = 0; round < 5; ++round) {
                    QCoreApplication::processEvents();
                }
                if (outerTold != 0 || inner.Received() != SIGHUP) {
                    _exit(91);
                }
                innerGone = true;
            }
            ProcessEventsUntil([&] { return outerTold != 0; });
            _exit(innerGone && outerTold == 1 && outer.Received() == SIGHUP ? 3 : 92);
        },
        testing::ExitedWithCode(3), "");
}

TEST(StopSignalsListenerDeathTest, ASignalThatCameBeforeTheListenerIsDeliveredToIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(HangGuardSeconds);
            StopSignals::InstallForProcess(NoWatchdog);
            std::raise(SIGTERM);
            if (StopSignals::ReceivedByProcess() != SIGTERM) {
                _exit(91);
            }
            int told = 0;
            StopSignals listener([&] { ++told; });
            ProcessEventsUntil([&] { return told != 0; });
            _exit(listener.Received() == SIGTERM ? 3 : 92);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace nimbolo
