// Screen-saver services on Linux.
#include "platform/linux/LinuxScreenSaverSystem.h"

#include <sys/utsname.h>

#include <cstdio>

namespace nimbolo {

std::int32_t LinuxScreenSaverSystem::RegOpenKeyExA(RegistryKey, std::string_view, std::uint32_t,
                                                   std::uint32_t, RegistryKey&) {
    return Registry::ERROR_FILE_NOT_FOUND;
}

std::int32_t LinuxScreenSaverSystem::RegQueryValueExA(RegistryKey, std::string_view, std::uint32_t&,
                                                      std::span<char>, std::uint32_t&) {
    return Registry::ERROR_INVALID_HANDLE;
}

std::int32_t LinuxScreenSaverSystem::RegCloseKey(RegistryKey) {
    return Registry::ERROR_INVALID_HANDLE;
}

bool LinuxScreenSaverSystem::GetVersionExA(OSVERSIONINFO& info) {
    // A caller must set dwOSVersionInfoSize to the structure's exact size first; any other size
    // returns false with nothing filled in.
    if (info.dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        return false;
    }
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    utsname system{};
    unsigned major = 0;
    unsigned minor = 0;
    // sscanf reads the leading "major.minor" of the kernel release and ignores the rest. If uname
    // fails or fewer than two numbers scan, the version fields keep the caller's values, yet the
    // call still succeeds.
    if (uname(&system) == 0 && std::sscanf(system.release, "%u.%u", &major, &minor) == 2) {
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
    }
    return true;
}

bool LinuxScreenSaverSystem::SystemParametersInfoA(std::uint32_t, std::uint32_t, void*, std::uint32_t) {
    return false;
}

// Always true, so a close is never held up by a password check.
bool LinuxScreenSaverSystem::VerifyScreenSavePwd(WindowId) {
    return true;
}

} // namespace nimbolo
