// Start-up: AppPath, help file (beside the program or installed), pacing
// calibration and settings, then the mode that the command line selects. Every
// step runs under the start-up error filter, so a failing step is reported (or
// not) and start-up goes on.
#include "startup/Main.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "common/ErrorReporting.h"
#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace nimbolo {
namespace {

// "/P 1234": the first three characters (mode key and one separator) are
// dropped, whatever they are, and the rest must be a decimal number.
std::int32_t PreviewParentFrom(const std::string& argumentText) {
    if (argumentText.size() < 3) {
        Raise(ErrorNumber::InvalidProcedureCall);
    }
    return TextToLong(std::string_view(argumentText).substr(3));
}

// "/A 1234": the mode key is dropped and the number at the start of the rest
// is the owner; no number gives 0.
std::int32_t PasswordOwnerFrom(const std::string& argumentText) {
    return NearestInt32(LeadingNumber(std::string_view(argumentText).substr(2)));
}

bool WindowExists(WindowSystem& windows, std::string_view title) {
    return windows.FindWindowByTitle(title).has_value();
}

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

#ifndef NIMBOLO_INSTALLED_HELP_FOLDER
#define NIMBOLO_INSTALLED_HELP_FOLDER "../share/nimbolo"
#endif
const std::string_view InstalledHelpFolder = NIMBOLO_INSTALLED_HELP_FOLDER;

std::string HelpFilePath(const std::string& appPath) {
    const std::string beside = appPath + std::string(HelpFileName);
    if (IsRegularFile(beside)) {
        return beside;
    }
    const std::string installed = JoinPath(JoinPath(appPath, InstalledHelpFolder), HelpFileName);
    return IsRegularFile(installed) ? installed : beside;
}

std::string ModeKey(const std::string& argumentText) {
    std::string key = argumentText.substr(0, 2);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

void Main(MainContext& context) {
    MainErrorFilter filter(context.services);
    const auto step = [&filter](auto&& body) { SkipOnFailure(body, filter); };
    ShowState& state = context.state;
    SystemServices& services = context.services;

    step([&] { services.SetMousePointer(MousePointer::Hourglass); });
    step([&] { state.AppPath = JoinPath(context.ProgramDirectory, ""); });
    step([&] { services.SetHelpFile(HelpFilePath(state.AppPath)); });
    step([&] { LoadSettings(context.settings, context.SettingsFileFor(state.AppPath), state.AppPath); });
    step([&] { state.PreviewMode = 0; });

    std::string key;
    step([&] { key = ModeKey(context.ArgumentText); });

    if (key == "/P") {
        bool refused = false;
        step([&] {
            refused =
                WindowExists(context.windows, PreviewCaption) || WindowExists(context.windows, SetupCaption);
        });
        if (refused) {
            return;
        }
        step([&] { state.PreviewMode = -1; });
        step([&] { state.PreviewParent = PreviewParentFrom(context.ArgumentText); });
        step([&] { context.modes.StartShow(); });
    } else if (key == "/S") {
        bool refused = false;
        step([&] { refused = WindowExists(context.windows, ShowCaption); });
        if (refused) {
            return;
        }
        step([&] { context.modes.StartShow(); });
    } else if (key == "/A") {
        std::int32_t owner = 0;
        step([&] { owner = PasswordOwnerFrom(context.ArgumentText); });
        step([&] { context.passwords.ChangePassword(owner); });
        step([&] { services.SetMousePointer(MousePointer::Default); });
    } else {
        std::optional<WindowId> running;
        step([&] { running = context.windows.FindWindowByTitle(SetupCaption); });
        if (running) {
            // The window may close between the search and the activation.
            step([&] {
                if (!context.windows.ActivateWindow(*running)) {
                    Raise(ErrorNumber::InvalidProcedureCall);
                }
            });
            return;
        }
        step([&] { context.modes.ShowSetupDialog(); });
        step([&] { services.SetMousePointer(MousePointer::Default); });
    }
}

} // namespace nimbolo
