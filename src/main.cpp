// The nimbolo executable: checks for a display, builds the real platform
// services and hands control to Main.
#include "dialogs/DocumentOpener.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/StandardChoosers.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/PointerDisplay.h"
#include "platform/linux/LinuxPasswordProvider.h"
#include "platform/linux/LinuxScreenSaverSystem.h"
#include "platform/linux/ProgramLocation.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"
#include "startup/Main.h"
#include "startup/Random.h"
#include "windows/X11SaverWindows.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace nimbolo;

// The context Main runs with: the modes reach the settings, the show's state
// and the services through it.
MainContext* runningContext = nullptr;

// One show, full screen or (with PreviewMode set) in PreviewParent, through
// the engine's StartShow and the X11 saver windows; returns when it is over.
void RunSaverShow(MainContext& context) {
    LinuxScreenSaverSystem system;
    X11SaverWindows windows(system, PointerDisplayCount::Process(), ProcessShowWindowMemory());
    ShowContext show{context.settings, context.state, ProcessRandom(), context.services};
    nimbolo::StartShow(show, windows);
}

// The setup dialog, modal; its "P&review" runs the show as /S does and its
// Cancel ends the program on the spot, without saving.
void RunSetupDialog(MainContext& context, StartupModes& modes) {
    XdgDocumentOpener opener;
    StandardChoosers choosers;
    frmSetup dialog(SetupDialogContext{context.settings, context.state, context.services,
                                       context.SettingsFileFor(context.state.AppPath), [&modes] { modes.StartShow(); },
                                       [] {
                                           std::fflush(nullptr);
                                           std::_Exit(0);
                                       },
                                       opener, choosers});
    dialog.exec();
}

// The modes that this build provides.
class ApplicationModes final : public StartupModes {
public:
    void StartShow() override { RunSaverShow(*runningContext); }
    void ShowSetupDialog() override { RunSetupDialog(*runningContext, *this); }

private:
    static void Unavailable(const char* what) {
        std::fprintf(stderr, "nimbolo: %s is not part of this build yet\n", what);
    }
};

} // namespace

int main(int argc, char** argv) {
    auto display = X11Display::Open();
    if (!display) {
        std::fprintf(stderr, "nimbolo: %s; Nimbolo needs an X display to run.\n", DisplayUnavailableReason().c_str());
        return 1;
    }
    // Qt must draw on X11 whatever the session prefers: windows are found,
    // embedded and grabbed through X.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);

    static Settings settings;
    static ShowState state;
    QtSystemServices services;
    X11WindowSystem windows(*display);
    LinuxPasswordProvider passwords;
    ApplicationModes modes;
    const SettingsEnvironment environment = SettingsEnvironment::FromProcess();

    MainContext context{ArgumentText(argc, argv),
                        ProgramDirectory(),
                        [&environment](const std::string& appPath) { return SettingsFilePath(appPath, environment); },
                        settings,
                        state,
                        services,
                        windows,
                        passwords,
                        modes};
    runningContext = &context;
    Main(context);
    return 0;
}
