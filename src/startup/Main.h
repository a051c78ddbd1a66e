// The program's entry procedure: prepares what the whole process shares,
// refuses to open a second copy of a window another process already shows,
// and runs the mode the command line selects.
#pragma once

#include "platform/PasswordProvider.h"
#include "platform/SystemServices.h"
#include "platform/WindowSystem.h"

#include <functional>
#include <string>
#include <string_view>

namespace nimbolo {

struct Settings;
struct ShowState;

// The modes that other areas of the program provide.
class StartupModes {
public:
    virtual ~StartupModes() = default;
    // Runs the show full screen or, with PreviewMode set, inside PreviewParent;
    // returns when its window has closed.
    virtual void StartShow() = 0;
    // Opens the setup dialog modally; returns when it has closed.
    virtual void ShowSetupDialog() = 0;
};

struct MainContext {
    // The command line after the program's name, arguments joined by blanks.
    std::string ArgumentText;
    // The folder that holds the program file.
    std::string ProgramDirectory;
    // Where the settings file lives for a given AppPath.
    std::function<std::string(const std::string& appPath)> SettingsFileFor;

    Settings& settings;
    ShowState& state;
    SystemServices& services;
    WindowSystem& windows;
    PasswordProvider& passwords;
    StartupModes& modes;
};

// The mode key: the first two characters of the argument text, upper-cased.
std::string ModeKey(const std::string& argumentText);

// The help document that F1 opens: beside the program (a build tree or a
// portable install) when it is there, else in the data folder of an installed
// program (InstalledHelpFolder, relative to the program's folder); when
// neither exists, the name beside the program, so that F1 reports that file.
std::string HelpFilePath(const std::string& appPath);

// The data folder of an installed program, relative to the folder that holds
// the program file (for example "../share/nimbolo").
extern const std::string_view InstalledHelpFolder;

// Runs start-up and the selected mode; the program ends when it returns.
void Main(MainContext& context);

} // namespace nimbolo
