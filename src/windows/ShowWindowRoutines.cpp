// The registry read, the platform query and the mouse-move count of the
// full-screen window, each step under the skip-and-continue rule.
#include "windows/ShowWindowRoutines.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "engine/CheckedMath.h"
#include "engine/ShowState.h"
#include "platform/SystemServices.h"

#include <cstdio>

namespace nimbolo {
namespace {

// The registry call's buffer: 255 blanks.
constexpr std::uint32_t RegistryBufferSize = 255;

// A number held as a 32-bit float, formatted "000": a whole number of at
// least three digits.
std::string FormatThreeDigits(float number) {
    char text[32];
    std::snprintf(text, sizeof text, "%03llu", static_cast<unsigned long long>(number));
    return text;
}

// The first `count` characters; a negative count is an invalid argument (5).
std::string LeftOf(const std::string& text, std::int64_t count) {
    if (count < 0) {
        Raise(ErrorNumber::InvalidProcedureCall);
    }
    return text.substr(0, static_cast<std::size_t>(count));
}

} // namespace

std::string ReadRegistryString(ScreenSaverSystem& system, RegistryKey rootKey, std::string_view subKey,
                               std::string_view valueName) {
    std::string result;
    if (rootKey < Registry::HKEY_CLASSES_ROOT || rootKey > Registry::HKEY_DYN_DATA) {
        return result;
    }
    RegistryKey key = 0;
    // A call that fails outright counts as a failed open or query.
    std::int32_t opened = -1;
    SkipOnFailure([&] { opened = system.RegOpenKeyExA(rootKey, subKey, 0, Registry::KEY_READ, key); });
    if (opened != Registry::ERROR_SUCCESS) {
        return result;
    }
    std::string buffer(RegistryBufferSize, ' ');
    std::uint32_t size = RegistryBufferSize;
    std::uint32_t type = 0;
    std::int32_t queried = -1;
    SkipOnFailure([&] { queried = system.RegQueryValueExA(key, valueName, type, buffer, size); });
    if (queried == Registry::ERROR_SUCCESS) {
        SkipOnFailure([&] {
            if (type == Registry::REG_DWORD) {
                const auto byte = [&buffer](std::size_t i) {
                    return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i]));
                };
                const std::uint32_t number =
                    byte(0) + 256u * byte(1) + 65536u * byte(2) + 16777216u * byte(3);
                buffer = FormatThreeDigits(static_cast<float>(number));
            }
        });
        SkipOnFailure([&] { result = LeftOf(buffer, std::int64_t{size} - 1); });
    }
    SkipOnFailure([&] { system.RegCloseKey(key); });
    return result;
}

void ReadPlatform(ScreenSaverSystem& system, std::int32_t& PlatformId) {
    SkipOnFailure([&] {
        OSVERSIONINFO info;
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
        system.GetVersionExA(info);
        PlatformId = static_cast<std::int32_t>(info.dwPlatformId);
    });
}

void TrackMouseMove(ShowState& state, ShowWindowMemory& memory, SystemServices& services, float x, float y) {
    // A move of one pixel or less in both directions is not a move.
    const bool movedX = x > state.LastMouseX + 1.0F || x < state.LastMouseX - 1.0F;
    const bool movedY = y > state.LastMouseY + 1.0F || y < state.LastMouseY - 1.0F;
    if (!movedX && !movedY) {
        return;
    }
    state.LastMouseX = x;
    state.LastMouseY = y;
    SkipOnFailure(
        [&] { state.MouseMoveCount = CheckedInteger<std::int16_t>(std::int64_t{state.MouseMoveCount} + 1); });
    // The stop comes before the window test, so a late third move still stops.
    if (state.MouseMoveCount > 2) {
        state.StopRequested = true;
    }
    SkipOnFailure([&] {
        const float now = static_cast<float>(services.TimeOfDay());
        if (memory.MoveWindowStart == 0) {
            memory.MoveWindowStart = NearestInt32(now);
        } else if (static_cast<double>(now) - memory.MoveWindowStart > 4.0) {
            memory.MoveWindowStart = 0;
            state.MouseMoveCount = 0;
        }
    });
}

} // namespace nimbolo
