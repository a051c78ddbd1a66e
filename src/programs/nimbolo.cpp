// The nimbolo executable: checks for a display, builds the real platform
// services and hands control to Main.
#include "common/Random.h"
#include "dialogs/DocumentOpener.h"
#include "dialogs/MessageBoxServices.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/StandardChoosers.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "platform/linux/LinuxPasswordProvider.h"
#include "platform/linux/LinuxScreenSaverSystem.h"
#include "platform/linux/ProgramLocation.h"
#include "platform/qt/QtMessages.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11DrawableCheck.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"
#include "startup/Main.h"
#include "startup/Usage.h"
#include "windows/StopSignals.h"
#include "windows/X11SaverWindows.h"

#include <QApplication>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace {

using namespace nimbolo;

// The modes this program provides: the show and preview through the
// engine's StartShow and the X11 saver windows, and the setup dialog.
class ApplicationModes final : public StartupModes {
public:
    ApplicationModes(Settings& settings, ShowState& state, SystemServices& services,
                     std::function<std::string(const std::string&)> settingsFileFor)
        : settings_(settings), state_(state), services_(services),
          settingsFileFor_(std::move(settingsFileFor)) {}

    // One show, full screen or (with PreviewMode set) in PreviewParent;
    // returns when it is over.
    void StartShow() override {
        LinuxScreenSaverSystem system;
        X11SaverWindows windows(system, PointerDisplayCount::Process(), ProcessShowWindowMemory());
        ShowContext show{settings_, state_, ProcessRandom(), services_};
        nimbolo::StartShow(show, windows);
    }

    // The setup dialog, modal; its "P&review" runs the show as /S does. Its
    // Cancel ends the program on the spot, without saving, and so does a stop
    // signal (also one that ended the preview's show).
    void ShowSetupDialog() override {
        XdgDocumentOpener opener;
        StandardChoosers choosers;
        frmSetup dialog(SetupDialogContext{settings_, state_, services_, settingsFileFor_(state_.AppPath),
                                           [this] { StartShow(); }, [] { EndWithoutSaving(0); }, opener,
                                           choosers});
        StopSignals stopSignals([] { EndWithoutSaving(StopSignals::StopExitStatus); });
        dialog.Load();
        dialog.exec();
    }

private:
    [[noreturn]] static void EndWithoutSaving(int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    }

    Settings& settings_;
    ShowState& state_;
    SystemServices& services_;
    std::function<std::string(const std::string&)> settingsFileFor_;
};

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display, as any command does.
    switch (ProgramInformationRequest(ArgumentText(argc, argv))) {
    case InformationRequest::Help:
        std::fputs(ProgramUsage("nimbolo").c_str(), stdout);
        return 0;
    case InformationRequest::Version:
        std::fputs(VersionLine("nimbolo").c_str(), stdout);
        return 0;
    case InformationRequest::Mode:
        break;
    }
    // From here on a stop signal ends the process promptly, whatever it does.
    StopSignals::InstallForProcess();
    auto display = X11Display::Open();
    if (!display) {
        std::fprintf(stderr, "nimbolo: %s; Nimbolo needs an X display to run.\n",
                     DisplayUnavailableReason().c_str());
        return 1;
    }
    // The show draws on the root window's screen: one it cannot draw on is
    // refused at once, as nimbolo-saver refuses such a window.
    if (ModeKey(ArgumentText(argc, argv)) == "/S") {
        const unsigned long root = DefaultRootWindow(display->Handle());
        if (const DrawableVerdict verdict = CheckDrawable(*display, root);
            verdict.check == DrawableCheck::Refused) {
            std::fprintf(stderr, "nimbolo: window 0x%lx %s\n", root, verdict.reason.c_str());
            return 1;
        }
        // The show reads its keys from its own X window, and the only Qt
        // window it may open is a message box with an OK button: no input
        // method (a plugin, often with a D-Bus connection to its daemon) is
        // loaded for text that is never typed.
        qputenv("QT_IM_MODULE", "none");
    }
    // Qt must draw on X11 whatever the session prefers: windows are found,
    // embedded and grabbed through X.
    qputenv("QT_QPA_PLATFORM", "xcb");
    FilterQtMessages(QtMessageLevel::AllButRuntimeFolder, "nimbolo");
    QApplication application(argc, argv);

    static Settings settings;
    static ShowState state;
    MessageBoxServices services;
    X11WindowSystem windows(*display);
    LinuxPasswordProvider passwords;
    const SettingsEnvironment environment = SettingsEnvironment::FromProcess();
    const auto settingsFileFor = [&environment](const std::string& appPath) {
        return SettingsFilePath(appPath, environment);
    };
    ApplicationModes modes(settings, state, services, settingsFileFor);

    MainContext context{ArgumentText(argc, argv),
                        ProgramDirectory(),
                        settingsFileFor,
                        settings,
                        state,
                        services,
                        windows,
                        passwords,
                        modes};
    Main(context);
    return 0;
}
