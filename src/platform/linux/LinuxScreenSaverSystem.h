// The screen-saver services on Linux: the NT family's answers. There is no
// registry to read, the platform id is 2, and the screen locker that runs the
// saver owns locking, so no flag is set and no password is asked for.
#pragma once

#include "platform/ScreenSaverSystem.h"

namespace nimbolo {

class LinuxScreenSaverSystem final : public ScreenSaverSystem {
public:
    // Finds no key (2).
    std::int32_t RegOpenKeyExA(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey& key) override;
    // No key is ever open (6).
    std::int32_t RegQueryValueExA(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                  std::span<char> buffer, std::uint32_t& size) override;
    std::int32_t RegCloseKey(RegistryKey key) override;
    // Platform 2, with the kernel's release as major and minor version.
    bool GetVersionExA(OSVERSIONINFO& info) override;
    // There is no screen-saver-running flag to set: false.
    bool SystemParametersInfoA(std::uint32_t action, std::uint32_t parameter, void* data,
                               std::uint32_t winIni) override;
    // Never asked on platform 2; lets the close go on.
    bool VerifyScreenSavePwd(WindowId owner) override;
};

} // namespace nimbolo
