// The system services that the full-screen show consults about screen-saver
// passwords: the registry, the version query, the screen-saver-running flag and
// the password prompt. Linux answers as the NT family (platform 2); tests drive
// the Windows 9x path through an implementation of their own.
#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace nimbolo {

// A registry key handle as the 32-bit value the registry calls pass around.
using RegistryKey = std::int32_t;

namespace Registry {
// The predefined root keys, HKEY_CLASSES_ROOT to HKEY_DYN_DATA.
inline constexpr RegistryKey HKEY_CLASSES_ROOT = static_cast<RegistryKey>(0x80000000u);
inline constexpr RegistryKey HKEY_CURRENT_USER = static_cast<RegistryKey>(0x80000001u);
inline constexpr RegistryKey HKEY_LOCAL_MACHINE = static_cast<RegistryKey>(0x80000002u);
inline constexpr RegistryKey HKEY_USERS = static_cast<RegistryKey>(0x80000003u);
inline constexpr RegistryKey HKEY_PERFORMANCE_DATA = static_cast<RegistryKey>(0x80000004u);
inline constexpr RegistryKey HKEY_CURRENT_CONFIG = static_cast<RegistryKey>(0x80000005u);
inline constexpr RegistryKey HKEY_DYN_DATA = static_cast<RegistryKey>(0x80000006u);

inline constexpr std::uint32_t KEY_READ = 0x20019;

// Value types.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Results of the registry calls.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
} // namespace Registry

// The version record in its 148-byte form; only dwPlatformId is used.
struct OSVERSIONINFO {
    std::uint32_t dwOSVersionInfoSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFO) == 148);

// Platform ids: 1 is Windows 9x, 2 the NT family (where Linux belongs).
inline constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;

// SystemParametersInfoA action that sets or clears the screen-saver-running flag.
inline constexpr std::uint32_t SPI_SETSCREENSAVERRUNNING = 97;

class ScreenSaverSystem {
public:
    virtual ~ScreenSaverSystem() = default;

    // RegOpenKeyExA: 0 and an open key in `key`, or an error code.
    virtual std::int32_t RegOpenKeyExA(RegistryKey root, std::string_view subKey, std::uint32_t options,
                                       std::uint32_t access, RegistryKey& key) = 0;
    // RegQueryValueExA: on entry `size` is the buffer's capacity in bytes. On
    // success (0) sets `type`, writes the data into the buffer and sets `size`
    // to the data size (a text counts its terminating zero). A value larger
    // than the buffer gives 234 (more data).
    virtual std::int32_t RegQueryValueExA(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                          std::span<char> buffer, std::uint32_t& size) = 0;
    virtual std::int32_t RegCloseKey(RegistryKey key) = 0;

    // GetVersionExA: fills the record when its dwOSVersionInfoSize is 148;
    // false when it fails.
    virtual bool GetVersionExA(OSVERSIONINFO& info) = 0;

    // SystemParametersInfoA(action, parameter, data, winIni): true on success.
    virtual bool SystemParametersInfoA(std::uint32_t action, std::uint32_t parameter, void* data,
                                       std::uint32_t winIni) = 0;

    // VerifyScreenSavePwd: shows the password prompt, modal and owned by
    // `owner`; true when the close may go on (the right password was given).
    virtual bool VerifyScreenSavePwd(WindowId owner) = 0;
};

} // namespace nimbolo
