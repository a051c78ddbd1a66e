// The command line: any arguments (split at NUL bytes) run start-up to its end
// through the modes it selects, without failing or leaving the process.
#include "common/RuntimeError.h"
#include "engine/ShowState.h"
#include "platform/linux/ProgramLocation.h"
#include "settings/Settings.h"
#include "startup/Main.h"
#include "support/FakeSystemServices.h"
#include "support/FakeWindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace nimbolo;

// Password provider whose only operation raises ErrorNumber::DllFunctionNotFound, so any mode that
// asks to change a password meets a numbered failure.
class NoPasswords final : public PasswordProvider {
public:
    void ChangePassword(std::int32_t) override { Raise(ErrorNumber::DllFunctionNotFound); }
};

// Counts how often Main starts each of the two modes; the check after Main allows one in total at
// most.
class CountingModes final : public StartupModes {
public:
    void StartShow() override { ++shows; }
    void ShowSetupDialog() override { ++dialogs; }
    int shows = 0;
    int dialogs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"nimbolo"};
    std::string current;
    // Each NUL ends an argument; the loop stops once 16 entries exist, so the vector holds at most
    // 17 after the final push.
    for (std::size_t i = 0; i < size && arguments.size() < 16; ++i) {
        if (data[i] == 0) {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // The text after the last NUL always becomes an argument: bytes "/s\0x" give {"nimbolo", "/s",
    // "x"}, and empty input gives {"nimbolo", ""}.
    arguments.push_back(std::move(current));
    // These pointers stay valid only because arguments is not changed after this point.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }

    Settings settings;
    ShowState state;
    FakeSystemServices services;
    services.SetTimeStepPerRead(0.05);
    test::FakeWindowSystem windows;
    NoPasswords passwords;
    CountingModes modes;
    // Paths under /nonexistent, so no program or settings file is found there.
    MainContext context{ArgumentText(static_cast<int>(argv.size()), argv.data()),
                        "/nonexistent/nimbolo",
                        [](const std::string&) { return std::string("/nonexistent/nimbolo.ini"); },
                        settings,
                        state,
                        services,
                        windows,
                        passwords,
                        modes};
    Main(context);
    if (modes.shows + modes.dialogs > 1) {
        std::abort();
    }
    return 0;
}
