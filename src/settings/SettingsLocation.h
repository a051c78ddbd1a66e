// Where the settings file lives: beside the program for a portable install,
// otherwise in the user's configuration folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nimbolo {

// The parts of the environment that decide the location; tests fill it in.
struct SettingsEnvironment {
    std::optional<std::string> XdgConfigHome; // $XDG_CONFIG_HOME
    std::optional<std::string> Home;          // $HOME, or the home folder from the user database
    // The folders an installation puts the programs in. A program there is
    // never a portable install, whatever file lies beside it.
    std::vector<std::string> InstalledFolders;

    // This process's environment; a missing or empty HOME falls back to the
    // home folder that the user database holds for the running user. The
    // installed folders are those this build installs into.
    static SettingsEnvironment FromProcess();
};

// appPath + "nimbolo.ini" when that file exists and appPath is none of the
// installed folders (a portable install); else
// $XDG_CONFIG_HOME/nimbolo/nimbolo.ini, where an unset, empty or relative
// XDG_CONFIG_HOME means $HOME/.config. With no usable home folder either, the
// file beside the program is the only place left.
std::string SettingsFilePath(const std::string& appPath, const SettingsEnvironment& environment);

} // namespace nimbolo
