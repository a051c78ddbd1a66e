// Picks the settings file: portable beside the program, or in the XDG
// configuration folder.
#include "settings/SettingsLocation.h"

#include "settings/Settings.h"

#include <algorithm>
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

// Two names of one folder ("/bin" and "/usr/bin" on a merged /usr, a trailing
// '/' or not) compare equal; a folder that cannot be resolved compares by name.
fs::path ResolvedFolder(const std::string& folder) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::path(folder), error);
    if (error) {
        resolved = fs::path(folder).lexically_normal();
    }
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

bool IsInstalledFolder(const std::string& appPath, const std::vector<std::string>& installedFolders) {
    if (installedFolders.empty()) {
        return false;
    }
    const fs::path program = ResolvedFolder(appPath);
    for (const std::string& folder : installedFolders) {
        if (!folder.empty() && ResolvedFolder(folder) == program) {
            return true;
        }
    }
    return false;
}

// NIMBOLO_INSTALLED_FOLDERS, set by the build: ':'-separated absolute folders.
std::vector<std::string> BuiltInstalledFolders() {
    std::vector<std::string> folders;
#ifdef NIMBOLO_INSTALLED_FOLDERS
    const std::string list = NIMBOLO_INSTALLED_FOLDERS;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            folders.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
#endif
    return folders;
}

} // namespace

SettingsEnvironment SettingsEnvironment::FromProcess() {
    SettingsEnvironment environment;
    environment.XdgConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    environment.Home = EnvironmentValue("HOME");
    if (!environment.Home || environment.Home->empty()) {
        environment.Home = HomeFromUserDatabase();
    }
    environment.InstalledFolders = BuiltInstalledFolders();
    return environment;
}

std::string SettingsFilePath(const std::string& appPath, const SettingsEnvironment& environment) {
    fs::path portable = fs::path(appPath) / SettingsFileName;
    std::error_code error;
    if (!IsInstalledFolder(appPath, environment.InstalledFolders) && fs::is_regular_file(portable, error)) {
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
