// Where the settings file lives: portable beside the program, else the XDG
// configuration folder, and what a first save there creates.
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

using test::TempFolder;
using test::WriteFile;

struct LocationCase {
    const char* name;
    bool portableFileExists;
    // nullopt means the variable is unset, and "" means it is set but empty. The two cases are
    // handled separately below.
    std::optional<std::string> xdgConfigHome; // "$T" stands for the test's folder
    std::optional<std::string> home;
    // The program folder ends with '/', so "$Animbolo.ini" joins into a path with no doubled
    // slash.
    std::string expected; // "$A" is the program folder, "$T" the test folder
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

// Replaces every "$A" first, then every "$T". With the test folder "/t", "$T/xdg" becomes
// "/t/xdg".
std::string Expand(std::string text, const std::string& programFolder, const std::string& testFolder) {
    for (auto [mark, value] : {std::pair{"$A", programFolder}, std::pair{"$T", testFolder}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, 2, value);
        }
    }
    return text;
}

class SettingsLocation : public testing::TestWithParam<LocationCase> {
  protected:
    // The program folder holds only the portable file. The other folder gives the XDG and home
    // paths, which need not exist.
    TempFolder program;
    TempFolder other;
};

TEST_P(SettingsLocation, PicksTheFileTheRulesName) {
    const LocationCase& c = GetParam();
    // The trailing slash is cut so that "$T/xdg" does not become a path with "//".
    const std::string base = other.Path().substr(0, other.Path().size() - 1); // without the trailing '/'
    if (c.portableFileExists) {
        WriteFile(program.File("nimbolo.ini"), "[nimbolo]\n");
    }
    // Fields stay unset unless the case gives a value, which is how unset variables are modelled.
    SettingsEnvironment environment;
    if (c.xdgConfigHome) {
        environment.XdgConfigHome = Expand(*c.xdgConfigHome, program.Path(), base);
    }
    if (c.home) {
        environment.Home = Expand(*c.home, program.Path(), base);
    }
    EXPECT_EQ(SettingsFilePath(program.Path(), environment), Expand(c.expected, program.Path(), base));
}

// The rules in order: a portable file beside the program wins; then an absolute XDG folder plus
// nimbolo/nimbolo.ini; then an absolute home plus .config. Otherwise the program folder is used.
// An empty or relative XDG falls through to home, and an empty or relative home falls through to
// the program folder.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsLocation,
    testing::Values(
        LocationCase{"PortableFileWins", true, "$T/xdg", "$T/home", "$Animbolo.ini"},
        LocationCase{"XdgConfigHome", false, "$T/xdg", "$T/home", "$T/xdg/nimbolo/nimbolo.ini"},
        LocationCase{"XdgConfigHomeWithTrailingSlash", false, "$T/xdg/", "$T/home",
                     "$T/xdg/nimbolo/nimbolo.ini"},
        LocationCase{"XdgUnsetMeansHomeConfig", false, std::nullopt, "$T/home",
                     "$T/home/.config/nimbolo/nimbolo.ini"},
        LocationCase{"XdgEmptyMeansHomeConfig", false, "", "$T/home", "$T/home/.config/nimbolo/nimbolo.ini"},
        LocationCase{"XdgRelativeIsIgnored", false, "relative/xdg", "$T/home",
                     "$T/home/.config/nimbolo/nimbolo.ini"},
        LocationCase{"XdgWithoutHome", false, "$T/xdg", std::nullopt, "$T/xdg/nimbolo/nimbolo.ini"},
        LocationCase{"NoHomeAndNoXdgStaysBesideTheProgram", false, std::nullopt, std::nullopt,
                     "$Animbolo.ini"},
        LocationCase{"EmptyHomeAndNoXdgStaysBesideTheProgram", false, "", "", "$Animbolo.ini"},
        LocationCase{"RelativeHomeIsIgnored", false, std::nullopt, "home", "$Animbolo.ini"}),
    [](const testing::TestParamInfo<LocationCase>& row) { return std::string(row.param.name); });

TEST(SettingsLocationPortable, AFolderNamedLikeTheFileIsNotAPortableInstall) {
    TempFolder program;
    TempFolder home;
    // A directory, not a regular file, named nimbolo.ini sits beside the program. It must not
    // count as a portable install.
    std::filesystem::create_directory(program.File("nimbolo.ini"));
    SettingsEnvironment environment;
    environment.Home = home.Path();
    EXPECT_EQ(SettingsFilePath(program.Path(), environment), home.Path() + ".config/nimbolo/nimbolo.ini");
}

// A file beside an installed program (a stray nimbolo.ini in /usr/bin) does not
// make it a portable install; the folder may be named in any way that leads
// to it.
struct InstalledCase {
    const char* name;
    // Each entry is expanded for its marks before it goes into InstalledFolders.
    std::vector<std::string> installedFolders; // "$A" program folder, "$L" a link to it, "$T" test folder
    bool portable;
};

void PrintTo(const InstalledCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsLocationInstalled : public testing::TestWithParam<InstalledCase> {};

TEST_P(SettingsLocationInstalled, IgnoresAFileBesideAnInstalledProgram) {
    const InstalledCase& c = GetParam();
    TempFolder program;
    TempFolder other;
    const std::string programFolder = program.Path().substr(0, program.Path().size() - 1);
    const std::string link = other.File("link");
    // The link lives in the other folder and points at the program folder, so it names the same
    // folder by another path.
    std::filesystem::create_directory_symlink(programFolder, link);
    // A portable file is always present, so only the installed list decides between it and the
    // home file.
    WriteFile(program.File("nimbolo.ini"), "[nimbolo]\n");

    SettingsEnvironment environment;
    environment.Home = other.File("home");
    for (std::string folder : c.installedFolders) {
        // Only the first occurrence of each mark is replaced, which is enough because no entry
        // repeats a mark.
        for (auto [mark, value] : {std::pair{"$A", programFolder}, std::pair{"$L", link},
                                   std::pair{"$T", other.Path().substr(0, other.Path().size() - 1)}}) {
            if (const auto at = folder.find(mark); at != std::string::npos) {
                folder.replace(at, 2, value);
            }
        }
        environment.InstalledFolders.push_back(folder);
    }
    const std::string expected =
        c.portable ? program.File("nimbolo.ini") : other.File("home/.config/nimbolo/nimbolo.ini");
    EXPECT_EQ(SettingsFilePath(program.Path(), environment), expected);
}

// The program folder counts as installed when it is named plainly, with a trailing slash, through
// a link, or among other entries. Its parent "$A/..", an unrelated folder, an empty entry and an
// empty list all leave the file portable.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsLocationInstalled,
    testing::Values(InstalledCase{"ProgramFolderInstalled", {"$A"}, false},
                    InstalledCase{"WithTrailingSlash", {"$A/"}, false},
                    InstalledCase{"ThroughALinkedFolder", {"$L"}, false},
                    InstalledCase{"AmongOthers", {"/nonexistent/bin", "$A"}, false},
                    InstalledCase{"OtherFolderInstalled", {"$T/bin"}, true},
                    InstalledCase{"ParentFolderInstalled", {"$A/.."}, true},
                    InstalledCase{"EmptyEntry", {""}, true},
                    InstalledCase{"NoneInstalled", {}, true}),
    [](const testing::TestParamInfo<InstalledCase>& row) { return std::string(row.param.name); });

TEST(SettingsEnvironmentFromProcess, KnowsTheFoldersThisBuildInstallsInto) {
    const SettingsEnvironment environment = SettingsEnvironment::FromProcess();
    // The build's install folders must be known, and each must be absolute.
    ASSERT_FALSE(environment.InstalledFolders.empty());
    for (const std::string& folder : environment.InstalledFolders) {
        EXPECT_EQ(folder.front(), '/') << folder;
    }
}

TEST(SettingsLocationFirstSave, CreatesTheConfigFolderAndIsFoundAgain) {
    TempFolder program;
    TempFolder home;
    SettingsEnvironment environment;
    environment.Home = home.Path();
    // Neither a portable file nor the .config folder exists, so the path is found under home
    // without touching the disk.
    const std::string path = SettingsFilePath(program.Path(), environment);

    Settings settings;
    LoadSettings(settings, path, program.Path());
    // 70 is the Playspeed default. The file does not exist, so every field takes its default.
    EXPECT_EQ(settings.Playspeed, 70);
    EXPECT_FALSE(std::filesystem::exists(home.Path() + ".config")) << "loading must not create anything";

    settings.Playspeed = 33;
    ASSERT_TRUE(SaveSettings(settings, path));
    EXPECT_TRUE(std::filesystem::is_regular_file(home.Path() + ".config/nimbolo/nimbolo.ini"));
    // The first save goes to the home file and must not create a portable file, which would move
    // later lookups beside the program.
    EXPECT_FALSE(std::filesystem::exists(program.File("nimbolo.ini")));

    const std::string again = SettingsFilePath(program.Path(), environment);
    // Only the saved file now exists, so the lookup still gives the same path.
    EXPECT_EQ(again, path);
    Settings reloaded;
    LoadSettings(reloaded, again, program.Path());
    EXPECT_EQ(reloaded, settings);
}

// Sets or clears environment variables for one test and puts them back.
class ScopedEnvironment {
  public:
    // The value from before the scope is recorded only on the first Set for a name, so later Sets,
    // as in the HOME loop below, do not replace it. nullopt records that the variable was unset.
    void Set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back every variable touched, unsetting those that had no value before.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    // Keys are variable names. Each value is the original value, or nullopt for a variable that
    // was absent.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SettingsEnvironmentFromProcess, ReadsTheVariables) {
    ScopedEnvironment scope;
    // Both variables are set, so FromProcess must take them as they are, with no lookup elsewhere.
    scope.Set("XDG_CONFIG_HOME", "/x/config");
    scope.Set("HOME", "/x/home");
    const SettingsEnvironment environment = SettingsEnvironment::FromProcess();
    EXPECT_EQ(environment.XdgConfigHome, "/x/config");
    EXPECT_EQ(environment.Home, "/x/home");
}

TEST(SettingsEnvironmentFromProcess, MissingHomeComesFromTheUserDatabase) {
    ScopedEnvironment scope;
    scope.Set("XDG_CONFIG_HOME", nullptr);
    // Covers HOME unset and HOME set to empty. Both must fall back to the user database, not yield
    // an empty or missing home.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        scope.Set("HOME", home);
        const SettingsEnvironment environment = SettingsEnvironment::FromProcess();
        // An unset XDG_CONFIG_HOME must stay nullopt, not become an empty string.
        EXPECT_EQ(environment.XdgConfigHome, std::nullopt);
        ASSERT_TRUE(environment.Home.has_value());
        // The home from the user database must be an absolute path.
        EXPECT_EQ(environment.Home->front(), '/');
    }
}

} // namespace
} // namespace nimbolo
