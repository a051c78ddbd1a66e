// The show's wait while nobody can see it: it blocks in the event wait until
// an event or the next check of the display, never spins, and ends as soon
// as the show can be seen or must stop.
#include "EngineFixture.h"

#include "engine/UnseenWait.h"
#include "platform/ShowVisibility.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// Whether the show can be seen, as a function of the monotonic clock; the
// "server" is asked at most once a second, as the X11 watch does.
class ScriptedWatch final : public VisibilityWatch {
public:
    explicit ScriptedWatch(std::function<bool(double)> seenAt) : seenAt_(std::move(seenAt)) {}

    bool CanBeSeen(double now) override {
        if (!asked_ || now >= next_) {
            asked_ = true;
            next_ = now + 1.0;
            serverSeen_ = seenAt_(now);
            ++serverAsks;
        }
        return serverSeen_ && !eventHidden;
    }
    double NextCheck() const override { return next_; }

    // What the window's events say (map, visibility), known at once.
    bool eventHidden = false;
    int serverAsks = 0;

private:
    std::function<bool(double)> seenAt_;
    bool asked_ = false;
    double next_ = 0;
    bool serverSeen_ = true;
};

constexpr double Start = 1000.0; // the fake monotonic clock's start

struct WaitRow {
    std::string name;
    // Hidden by the window's events from the start until `shownByEventAt`
    // (0: never hidden by events).
    double shownByEventAt;
    // The display asleep until `displayOnAt` (0: always on).
    double displayOnAt;
    // An event that asks the show to stop, or the host window going (0: none).
    double stopAt;
    double goneAt;
    bool seen;
    double endsAt;
    int maxWaits;
};

class UnseenWait : public testing::TestWithParam<WaitRow> {};

TEST_P(UnseenWait, BlocksUntilSeenOrStopped) {
    const WaitRow& row = GetParam();
    TestShow show;
    FakeSystemServices& services = show.services;
    ScriptedWatch watch([&](double now) { return row.displayOnAt == 0 || now >= Start + row.displayOnAt; });
    watch.eventHidden = row.shownByEventAt != 0;
    if (row.shownByEventAt != 0) {
        services.ArriveAt(Start + row.shownByEventAt, [&] { watch.eventHidden = false; });
    }
    if (row.stopAt != 0) {
        services.ArriveAt(Start + row.stopAt, [&] { show.state.StopRequested = true; });
    }
    const auto goOn = [&] { return row.goneAt == 0 || services.MonotonicSeconds() < Start + row.goneAt; };

    EXPECT_EQ(WaitUntilSeen(show.context, watch, goOn), row.seen);
    EXPECT_DOUBLE_EQ(services.MonotonicSeconds(), Start + row.endsAt);
    EXPECT_LE(services.WaitForEventsCalls(), row.maxWaits);
    EXPECT_LE(watch.serverAsks, row.maxWaits + 1);
}

// A second's checks for the display plus one wake-up per event bound the
// waits: an unseen show wakes about once a second.
INSTANTIATE_TEST_SUITE_P(
    Table, UnseenWait,
    testing::Values(WaitRow{"SeenDrawsAtOnce", 0, 0, 0, 0, true, 0, 0},
                    WaitRow{"MappedAgainByAnEvent", 10.3, 0, 0, 0, true, 10.3, 11},
                    WaitRow{"DisplayWakesFoundAtTheNextCheck", 0, 4.5, 0, 0, true, 5.0, 5},
                    WaitRow{"UncoveredWhileTheDisplaySleeps", 2.2, 6.0, 0, 0, true, 6.0, 7},
                    WaitRow{"AKeyEndsTheWaitAtOnce", 0, 60, 2.5, 0, false, 2.5, 3},
                    WaitRow{"TheHostsWindowGoes", 30, 0, 0, 3.2, false, 4.0, 4}),
    RowName{});

TEST(UnseenWaitStopped, AStopAlreadyAskedForEndsWithoutWaiting) {
    TestShow show;
    show.state.StopRequested = true;
    ScriptedWatch watch([](double) { return false; });
    EXPECT_FALSE(WaitUntilSeen(show.context, watch, [] { return true; }));
    EXPECT_EQ(show.services.WaitForEventsCalls(), 0);
}

} // namespace
} // namespace nimbolo::test
