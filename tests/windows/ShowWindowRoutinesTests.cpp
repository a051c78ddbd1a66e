// The full-screen window's routines: the mouse-move count with its
// four-second window, the registry read of the password option, the platform
// query, and the pointer's display count.
#include "FakeScreenSaverSystem.h"
#include "common/RowName.h"
#include "engine/ShowState.h"
#include "platform/PointerDisplay.h"
#include "support/FakeSystemServices.h"
#include "support/PrintRow.h"
#include "windows/ShowWindowRoutines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// ---- TrackMouseMove ----------------------------------------------------

struct Move {
    // Coordinates of the pointer event passed to TrackMouseMove; the fields after `time` are what
    // state and memory must hold once this move has been handled.
    float x;
    float y;
    double time; // seconds since midnight when the move is handled
    // What follows the move.
    std::int16_t count;
    // The expected MoveWindowStart: the rounded whole second of the move that opened the
    // four-second window (101.5 gives 102), or 0 when no window is open.
    std::int32_t windowStart;
    // Whether StopRequested must be set after this move.
    bool stop;
};

// One run of moves applied in order to a single state and memory, starting from the reference
// point (lastX, lastY).
struct TrackRow {
    const char* name;
    float lastX;
    float lastY;
    std::vector<Move> moves;
};

class TrackMouseMoveTable : public testing::TestWithParam<TrackRow> {};

// The rows encode the rule: a move counts when it lies more than one pixel from the last counted
// point in either direction; a third counted move stops the show; a move more than four seconds
// after the window start resets both the count and the start to 0.
TEST_P(TrackMouseMoveTable, CountsSignificantMovesWithinTheWindow) {
    const TrackRow& row = GetParam();
    ShowState state;
    state.LastMouseX = row.lastX;
    state.LastMouseY = row.lastY;
    // The memory and the state persist across all of the row's moves, so each move sees the count
    // and window left by the one before.
    ShowWindowMemory memory;
    FakeSystemServices services;
    for (std::size_t i = 0; i < row.moves.size(); ++i) {
        const Move& move = row.moves[i];
        // TrackMouseMove reads the time of day from the services, so the clock must be set before
        // each call.
        services.SetTimeOfDay(move.time);
        TrackMouseMove(state, memory, services, move.x, move.y);
        // The move index in each message shows which step of a multi-move row went wrong.
        EXPECT_EQ(state.MouseMoveCount, move.count) << "move " << i;
        EXPECT_EQ(memory.MoveWindowStart, move.windowStart) << "move " << i;
        EXPECT_EQ(state.StopRequested, move.stop) << "move " << i;
    }
}

// In AfterMidnightTheWindowReopens the window start after 0.3 is 0, which counts as no window, so
// the move at 0.9 opens a new one at 1 while the count still rises to 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrackMouseMoveTable,
    testing::Values(
        // LastMouse starts at (0, 0): a first event away from there counts
        // even if the pointer did not really move.
        TrackRow{"FirstEventAwayFromOriginCounts", 0, 0, {{5, 5, 100.2, 1, 100, false}}},
        TrackRow{"OnePixelEachWayIsIgnored",
                 10,
                 10,
                 {{11, 11, 100, 0, 0, false}, {9, 9, 100, 0, 0, false}, {10, 11, 100, 0, 0, false}}},
        TrackRow{"TwoPixelsRightCounts", 10, 10, {{12, 10, 100, 1, 100, false}}},
        TrackRow{"TwoPixelsUpCounts", 10, 10, {{10, 8, 100, 1, 100, false}}},
        TrackRow{"AFractionBeyondOnePixelCounts", 10, 10, {{11.5F, 10, 100, 1, 100, false}}},
        // An ignored move does not become the new reference point, so
        // creeping by one pixel at a time eventually counts.
        TrackRow{"CreepingCountsOnceTwoPixelsAway",
                 10,
                 10,
                 {{11, 10, 100, 0, 0, false}, {12, 10, 100, 1, 100, false}}},
        TrackRow{"ThirdCountedMoveStops",
                 0,
                 0,
                 {{10, 10, 100, 1, 100, false}, {20, 20, 101, 2, 100, false}, {30, 30, 102, 3, 100, true}}},
        // 104.1 - 100 > 4 although only 3.9 seconds passed since 100.2.
        TrackRow{"WindowOpensAtTheWholeSecond",
                 0,
                 0,
                 {{10, 10, 100.2, 1, 100, false},
                  {20, 20, 104.1, 0, 0, false},
                  {30, 30, 105, 1, 105, false},
                  {40, 40, 106, 2, 105, false},
                  {50, 50, 107, 3, 105, true}}},
        // The stop comes before the window test: a late third move stops and
        // only then resets the count.
        TrackRow{"LateThirdMoveStillStops",
                 0,
                 0,
                 {{10, 10, 100, 1, 100, false}, {20, 20, 101, 2, 100, false}, {30, 30, 110, 0, 0, true}}},
        TrackRow{"WindowStartRoundsHalfToEven",
                 0,
                 0,
                 {{10, 10, 101.5, 1, 102, false}, {20, 20, 105.9, 2, 102, false}}},
        TrackRow{"ExactlyFourSecondsKeepsTheWindow",
                 0,
                 0,
                 {{10, 10, 100, 1, 100, false}, {20, 20, 104, 2, 100, false}}},
        // Just after midnight the whole second is 0, which reads as "no
        // window": the next move opens one again.
        TrackRow{
            "AfterMidnightTheWindowReopens", 0, 0, {{10, 10, 0.3, 1, 0, false}, {20, 20, 0.9, 2, 1, false}}}),
    RowName{});

// ShowWindowMemory outlives a ShowState, so one show's window start carries into the next show.
TEST(TrackMouseMove, TheWindowStartIsKeptFromOneShowToTheNext) {
    ShowWindowMemory memory;
    FakeSystemServices services;
    services.SetTimeOfDay(200.0);
    ShowState first;
    TrackMouseMove(first, memory, services, 10, 10);
    ASSERT_EQ(memory.MoveWindowStart, 200);

    // A new show starts with its count at 0 but the window still open.
    ShowState second;
    services.SetTimeOfDay(205.0);
    // 205 - 200 = 5 seconds is beyond the four-second window kept from the first show, so this
    // move leaves both the count and the start at 0.
    TrackMouseMove(second, memory, services, 10, 10);
    EXPECT_EQ(second.MouseMoveCount, 0);
    EXPECT_EQ(memory.MoveWindowStart, 0);
}

// ---- ReadRegistryString ------------------------------------------------

constexpr RegistryKey OpenKeyHandle = 0x100;

// `setup` fills the fake registry (null leaves it empty), `root` is passed as the root key, and
// `readsRegistry` says whether any registry call may be made at all.
struct RegistryRow {
    const char* name;
    std::function<void(FakeScreenSaverSystem&)> setup;
    RegistryKey root;
    std::string expected;
    bool readsRegistry;
};

class ReadRegistryStringTable : public testing::TestWithParam<RegistryRow> {};

TEST_P(ReadRegistryStringTable, ReadsTheValueAsText) {
    const RegistryRow& row = GetParam();
    FakeScreenSaverSystem system;
    if (row.setup) {
        row.setup(system);
    }
    // The key path and value name are fixed here; only the root and the fake's contents vary
    // between rows.
    EXPECT_EQ(ReadRegistryString(system, row.root, "Control Panel\\Desktop", "ScreenSaveUsePassword"),
              row.expected);
    EXPECT_EQ(system.registryCalls > 0, row.readsRegistry);
    // Checked on every row, including the failing ones, so each path that opens a key must also
    // close it.
    EXPECT_EQ(system.OpenKeys(), 0) << "every key opened is closed again";
    if (row.readsRegistry) {
        // When the registry is read, the key must be opened with read access only.
        EXPECT_EQ(system.lastAccess, Registry::KEY_READ);
    }
}

// The number is copied as four bytes in host order, the layout the fake hands back for a REG_DWORD
// value.
FakeScreenSaverSystem::Value Dword(std::uint32_t number) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &number, 4);
    return {Registry::REG_DWORD, bytes};
}

// The terminating NUL is part of the data, so "1" has a data size of 2 and survives the cut to the
// size less one, while the REG_BINARY "ab" (size 2) loses its "b".
FakeScreenSaverSystem::Value Text(const std::string& text) {
    return {Registry::REG_SZ, text + '\0'};
}

// The value is captured by copy, so each row's lambda stays valid after the temporary it was built
// from is gone.
std::function<void(FakeScreenSaverSystem&)> Option(FakeScreenSaverSystem::Value value) {
    return [value](FakeScreenSaverSystem& system) { system.SetPasswordOption(value); };
}

// Worked cut: DWORD data is 4 bytes, so at most 3 characters remain; 1234 gives "123" and
// 0xFFFFFFFF (4294967295) gives "429".
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadRegistryStringTable,
    testing::Values(
        RegistryRow{"DwordOneGivesThreeDigits", Option(Dword(1)), Registry::HKEY_CURRENT_USER, "001", true},
        RegistryRow{"DwordZero", Option(Dword(0)), Registry::HKEY_CURRENT_USER, "000", true},
        // The formatted number is cut to the data size less one.
        RegistryRow{"DwordOfFourDigitsIsCut", Option(Dword(1234)), Registry::HKEY_CURRENT_USER, "123", true},
        // Held as a 32-bit float first: 16777217 becomes 16777216.
        RegistryRow{"DwordBeyondFloatPrecision", Option(Dword(16777217)), Registry::HKEY_CURRENT_USER, "167",
                    true},
        RegistryRow{"DwordHighestValue", Option(Dword(0xFFFFFFFFu)), Registry::HKEY_CURRENT_USER, "429",
                    true},
        RegistryRow{"TextOne", Option(Text("1")), Registry::HKEY_CURRENT_USER, "1", true},
        RegistryRow{"TextZero", Option(Text("0")), Registry::HKEY_CURRENT_USER, "0", true},
        RegistryRow{"TextEmpty", Option(Text("")), Registry::HKEY_CURRENT_USER, "", true},
        RegistryRow{"TextOfSeveralCharacters", Option(Text("12 on")), Registry::HKEY_CURRENT_USER, "12 on",
                    true},
        // Any other type: the data less its last byte.
        RegistryRow{"BinaryLosesItsLastByte", Option({Registry::REG_BINARY, "ab"}),
                    Registry::HKEY_CURRENT_USER, "a", true},
        RegistryRow{"ValueLongerThanTheBuffer", Option(Text(std::string(300, '7'))),
                    Registry::HKEY_CURRENT_USER, "", true},
        RegistryRow{"ValueOf254CharactersFits", Option(Text(std::string(254, '7'))),
                    Registry::HKEY_CURRENT_USER, std::string(254, '7'), true},
        RegistryRow{"DataSizeZero",
                    [](FakeScreenSaverSystem& system) {
                        // A value exists, but the reported size of 0 leaves nothing after the cut,
                        // so the result is empty.
                        system.SetPasswordOption(Text("1"));
                        system.ReportSize(0);
                    },
                    Registry::HKEY_CURRENT_USER, "", true},
        RegistryRow{"MissingValue",
                    [](FakeScreenSaverSystem& system) {
                        // The key exists but has no ScreenSaveUsePassword value, so the read fails
                        // and gives empty text.
                        system.SetText(Registry::HKEY_CURRENT_USER, "Control Panel\\Desktop", "Other", "1");
                    },
                    Registry::HKEY_CURRENT_USER, "", true},
        RegistryRow{"MissingKey", nullptr, Registry::HKEY_CURRENT_USER, "", true},
        RegistryRow{"ValueUnderAnotherRoot",
                    [](FakeScreenSaverSystem& system) {
                        // The same path under HKEY_LOCAL_MACHINE is read when that root is passed,
                        // so the root is not fixed to the current user.
                        system.SetText(Registry::HKEY_LOCAL_MACHINE, "Control Panel\\Desktop",
                                       "ScreenSaveUsePassword", "1");
                    },
                    Registry::HKEY_LOCAL_MACHINE, "1", true},
        // Outside HKEY_CLASSES_ROOT to HKEY_DYN_DATA nothing is read at all.
        RegistryRow{"RootIsAnOpenKeyHandle", Option(Text("1")), OpenKeyHandle, "", false},
        RegistryRow{"RootJustAboveTheRange", Option(Text("1")), static_cast<RegistryKey>(0x80000007u), "",
                    false},
        RegistryRow{"RootZero", Option(Text("1")), 0, "", false},
        RegistryRow{"HighestPredefinedRoot", nullptr, Registry::HKEY_DYN_DATA, "", true}),
    RowName{});

// ---- ReadPlatform ------------------------------------------------------

TEST(ReadPlatform, TakesThePlatformIdOfTheVersionRecord) {
    // ReadPlatform must pass the record's platform id through unchanged for both platforms.
    for (const std::uint32_t id : {VER_PLATFORM_WIN32_WINDOWS, VER_PLATFORM_WIN32_NT}) {
        FakeScreenSaverSystem system;
        system.SetPlatform(id);
        // 99 is a sentinel: the test passes only if ReadPlatform overwrites it.
        std::int32_t platform = 99;
        ReadPlatform(system, platform);
        EXPECT_EQ(platform, static_cast<std::int32_t>(id));
    }
}

TEST(ReadPlatform, AFailedQueryGivesZero) {
    FakeScreenSaverSystem system;
    // A failed version query must still write 0 rather than leave the old value.
    system.FailVersionQuery();
    std::int32_t platform = 99;
    ReadPlatform(system, platform);
    EXPECT_EQ(platform, 0);
}

// ---- PointerDisplayCount -----------------------------------------------

TEST(PointerDisplayCount, ShowsThePointerWhileTheCountIsZeroOrMore) {
    // ShowCursor moves the count down on false and up on true and returns the new count; the
    // pointer is visible while the count is 0 or more.
    PointerDisplayCount pointer;
    std::vector<bool> heard;
    pointer.AddListener([&heard](bool visible) { heard.push_back(visible); });
    EXPECT_TRUE(pointer.PointerVisible());
    EXPECT_EQ(pointer.ShowCursor(false), -1);
    EXPECT_FALSE(pointer.PointerVisible());
    EXPECT_EQ(pointer.ShowCursor(false), -2);
    // Going from -2 back to -1 changes no visibility, so no listener is told of it.
    EXPECT_EQ(pointer.ShowCursor(true), -1);
    EXPECT_FALSE(pointer.PointerVisible());
    EXPECT_EQ(pointer.ShowCursor(true), 0);
    EXPECT_TRUE(pointer.PointerVisible());
    // The count may rise above 0; going from 0 to 1 keeps the pointer visible and notifies nobody.
    EXPECT_EQ(pointer.ShowCursor(true), 1);
    // Listeners hear of changes of visibility only.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST(PointerDisplayCount, ARemovedListenerHearsNothing) {
    PointerDisplayCount pointer;
    int heard = 0;
    // AddListener returns the id that RemoveListener takes.
    const int id = pointer.AddListener([&heard](bool) { ++heard; });
    pointer.RemoveListener(id);
    pointer.ShowCursor(false);
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace nimbolo::test
