// Picks the settings file: portable beside the program, or in the XDG
// configuration folder.
#include "settings/SettingsLocation.h"

#include "settings/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace nimbolo {

namespace {

namespace fs = std::filesystem;

// Relative paths in these variables are ignored, as the XDG base-directory
// rules ask: they would make the location depend on the current folder.
std::optional<fs::path> UsableFolder(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> HomeFromUserDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

} // namespace

SettingsEnvironment SettingsEnvironment::FromProcess() {
    SettingsEnvironment environment;
    environment.XdgConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    environment.Home = EnvironmentValue("HOME");
    if (!environment.Home || environment.Home->empty()) {
        environment.Home = HomeFromUserDatabase();
    }
    return environment;
}

std::string SettingsFilePath(const std::string& appPath, const SettingsEnvironment& environment) {
    fs::path portable = fs::path(appPath) / SettingsFileName;
    std::error_code error;
    if (fs::is_regular_file(portable, error)) {
        return portable.string();
    }

    std::optional<fs::path> configHome = UsableFolder(environment.XdgConfigHome);
    if (!configHome) {
        if (auto home = UsableFolder(environment.Home)) {
            configHome = *home / ".config";
        }
    }
    if (!configHome) {
        return portable.string();
    }
    return (*configHome / "nimbolo" / SettingsFileName).string();
}

} // namespace nimbolo
