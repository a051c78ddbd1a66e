// The installed tree: `cmake --install` into a temporary DESTDIR, for the
// Debian prefix and for another one, must give every file the hosts, the
// desktop and the software centres look for, with links and desktop entries
// that point into the same tree; the manual pages must render cleanly; the
// installed nimbolo must find its help; and the Debian package must hold the
// same tree and pass lintian.
#include "install/InstalledTree.h"
#include "platform/picture/PictureDecoder.h"
#include "startup/Main.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbolo {
namespace {

namespace fs = std::filesystem;
using test::Env;
using test::InstalledTree;
using test::ReadAll;
using test::RunProgram;
using test::Which;
using namespace std::chrono_literals;

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopKeys(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadAll(file));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
        } else if (inGroup && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// Every file and link below root, as paths relative to it (folders left out).
std::set<std::string> TreeEntries(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || entry.is_symlink()) {
            entries.insert(entry.path().lexically_relative(root).string());
        }
    }
    return entries;
}

enum class Kind { File, Program, Link };

struct ExpectedEntry {
    const char* Path; // relative to the prefix
    Kind Type;
    const char* LinkTarget = ""; // for links: the relative target
};

// The installed layout under any prefix (with the default GNU folders).
const std::vector<ExpectedEntry>& ExpectedTree() {
    static const std::vector<ExpectedEntry> rows = {
        {"bin/nimbolo", Kind::Program},
        {"bin/nimbolo-saver", Kind::Program},
        {"libexec/xscreensaver/nimbolo", Kind::Link, "../../bin/nimbolo-saver"},
        {"libexec/xsecurelock/saver_nimbolo", Kind::Link, "../../bin/nimbolo-saver"},
        {"libexec/nimbolo/nimbolo-picture-decoder", Kind::Program},
        {"share/nimbolo/nimbolo.html", Kind::File},
        {"share/xscreensaver/config/nimbolo.xml", Kind::File},
        {"share/applications/screensavers/nimbolo.desktop", Kind::File},
        {"share/applications/nimbolo.desktop", Kind::File},
        {"share/man/man1/nimbolo.1.gz", Kind::File},
        {"share/man/man6/nimbolo-saver.6.gz", Kind::File},
        {"share/icons/hicolor/scalable/apps/nimbolo.svg", Kind::File},
        {"share/metainfo/io.github.nimbolo.Nimbolo.metainfo.xml", Kind::File},
        {"share/doc/nimbolo/copyright", Kind::File},
        {"share/doc/nimbolo/changelog.gz", Kind::File},
        {"share/lintian/overrides/nimbolo", Kind::File},
    };
    return rows;
}

// The bitmaps rendered from the icon, when the build had a converter.
std::vector<std::string> ExpectedIconBitmaps() {
    std::vector<std::string> paths;
    std::istringstream sizes(Env("NIMBOLO_ICON_SIZES"));
    std::string size;
    while (sizes >> size) {
        paths.push_back("share/icons/hicolor/" + size + "x" + size + "/apps/nimbolo.png");
    }
    return paths;
}

class InstallTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(Env("NIMBOLO_CMAKE").empty()) << "NIMBOLO_CMAKE is not set; run through ctest";
    }
};

TEST_P(InstallTest, EveryFileLinkAndEntryLiesWhereTheHostsLook) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();

    for (const auto& row : ExpectedTree()) {
        SCOPED_TRACE(row.Path);
        const fs::path staged = tree.Staged(row.Path);
        const auto status = fs::symlink_status(staged);
        switch (row.Type) {
        case Kind::Link:
            ASSERT_TRUE(fs::is_symlink(status));
            EXPECT_EQ(fs::read_symlink(staged).string(), row.LinkTarget);
            // The link leads to the installed saver inside the same tree.
            EXPECT_TRUE(fs::equivalent(staged, tree.Staged("bin/nimbolo-saver")));
            break;
        case Kind::Program:
            ASSERT_TRUE(fs::is_regular_file(status));
            EXPECT_EQ(::access(staged.c_str(), X_OK), 0);
            break;
        case Kind::File:
            ASSERT_TRUE(fs::is_regular_file(status));
            EXPECT_GT(fs::file_size(staged), 0u);
            break;
        }
    }
    // Nothing else: above all no settings file or help beside the programs,
    // which would make the installed nimbolo take itself for a portable install.
    std::set<std::string> expected;
    for (const auto& row : ExpectedTree()) {
        expected.insert(row.Path);
    }
    for (const auto& bitmap : ExpectedIconBitmaps()) {
        expected.insert(bitmap);
    }
    EXPECT_EQ(TreeEntries(tree.Staged("")), expected);
}

// The licence text of Debian's copyright file (its one License paragraph,
// continuation lines unindented, " ." as an empty line) is the LICENSE file's.
TEST_P(InstallTest, TheCopyrightFileCarriesTheLicence) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    std::istringstream copyright(ReadAll(tree.Staged("share/doc/nimbolo/copyright")));
    std::string line;
    std::string licence;
    bool inLicence = false;
    while (std::getline(copyright, line)) {
        if (line == "License: Expat") {
            inLicence = true;
        } else if (inLicence && line.rfind(' ', 0) == 0) {
            licence += line == " ." ? "\n" : line.substr(1) + "\n";
        }
    }
    const std::string source = ReadAll(Env("NIMBOLO_SOURCE_DIR") + "/LICENSE");
    // LICENSE opens with the licence's name and the copyright line.
    const std::string body = source.substr(source.find("Permission is hereby granted"));
    EXPECT_EQ(licence, body);
}

// Compressed as Debian wants it: gzip without a name or time stamp.
bool PlainGzip(const fs::path& file) {
    const std::string bytes = ReadAll(file);
    // The header: magic, method, flags (0x08: a name follows), time stamp.
    return bytes.size() > 10 && bytes[0] == '\x1f' && bytes[1] == '\x8b' && (bytes[3] & 0x08) == 0 &&
           bytes.substr(4, 4) == std::string(4, '\0');
}

TEST_P(InstallTest, DesktopEntriesRunTheInstalledProgramsAndValidate) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();

    struct EntryRow {
        const char* File;
        const char* Program; // the installed path that Exec= must run
        const char* Arguments;
        const char* Category;
    };
    const EntryRow rows[] = {
        // mate-screensaver and xfce4-screensaver run only programs under libexec/xscreensaver.
        {"share/applications/screensavers/nimbolo.desktop", "libexec/xscreensaver/nimbolo", " --root",
         "Screensaver;"},
        // The setup dialog is a settings tool, never a saver.
        {"share/applications/nimbolo.desktop", "bin/nimbolo", "", "Settings;"},
    };
    const std::string validator = Which("desktop-file-validate");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        const auto keys = DesktopKeys(tree.Staged(row.File));
        ASSERT_TRUE(keys.count("Exec"));
        EXPECT_EQ(keys.at("Exec"), tree.Final(row.Program) + row.Arguments);
        EXPECT_EQ(keys.count("TryExec") ? keys.at("TryExec") : "", tree.Final(row.Program));
        EXPECT_TRUE(fs::exists(tree.StagedAbsolute(tree.Final(row.Program))));
        ASSERT_TRUE(keys.count("Categories"));
        EXPECT_NE(keys.at("Categories").find(row.Category), std::string::npos) << keys.at("Categories");
        EXPECT_EQ(keys.count("Icon") ? keys.at("Icon") : "", "nimbolo");
        // Valid, and without hints either.
        ASSERT_FALSE(validator.empty()) << "desktop-file-validate is missing (scripts/install-deps.sh)";
        const auto check = RunProgram(validator, {tree.Staged(row.File).string()}, 60s);
        EXPECT_EQ(check.ExitStatus, 0);
        EXPECT_EQ(check.Output + check.Errors, "");
    }
    EXPECT_EQ(
        DesktopKeys(tree.Staged("share/applications/nimbolo.desktop")).at("Categories").find("Screensaver"),
        std::string::npos);
}

TEST_P(InstallTest, XscreensaverConfigNamesTheInstalledLink) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    // xscreensaver's settings program pairs a config file with the program of
    // the same name on its search path (libexec/xscreensaver).
    const std::string xml = ReadAll(tree.Staged("share/xscreensaver/config/nimbolo.xml"));
    EXPECT_NE(xml.find("<screensaver name=\"nimbolo\""), std::string::npos);
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
    EXPECT_TRUE(fs::exists(tree.Staged("libexec/xscreensaver/nimbolo")));
    const std::string lint = Which("xmllint");
    if (!lint.empty()) {
        const auto check =
            RunProgram(lint, {"--noout", tree.Staged("share/xscreensaver/config/nimbolo.xml").string()}, 60s);
        EXPECT_EQ(check.ExitStatus, 0) << check.Errors;
    }
}

TEST_P(InstallTest, InstalledProgramFindsItsHelp) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    // The lookup that start-up runs, from the installed program's folder.
    const fs::path found(HelpFilePath(tree.Staged("bin").string() + "/"));
    ASSERT_TRUE(fs::is_regular_file(found)) << found;
    EXPECT_TRUE(fs::equivalent(found, tree.Staged("share/nimbolo/nimbolo.html")));
    EXPECT_EQ(ReadAll(found), ReadAll(Env("NIMBOLO_SOURCE_DIR") + "/resources/nimbolo.html"));
}

TEST_P(InstallTest, InstalledProgramsFindTheirPictureDecoder) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    const fs::path found(DecoderProgramFor(tree.Staged("bin").string()));
    ASSERT_TRUE(fs::is_regular_file(found)) << found;
    EXPECT_TRUE(fs::equivalent(found, tree.Staged("libexec/nimbolo/nimbolo-picture-decoder")));
}

TEST_P(InstallTest, ManualPagesRenderWithoutWarnings) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    const std::string groff = Which("groff");
    ASSERT_FALSE(groff.empty()) << "groff is missing (scripts/install-deps.sh installs it)";
    for (const std::string page : {"share/man/man1/nimbolo.1", "share/man/man6/nimbolo-saver.6"}) {
        SCOPED_TRACE(page);
        const fs::path compressed = tree.Staged(page + ".gz");
        EXPECT_TRUE(PlainGzip(compressed));
        const auto text = RunProgram("/bin/gzip", {"-dc", compressed.string()}, 60s);
        ASSERT_EQ(text.ExitStatus, 0);
        const fs::path plain = tree.Staged(page);
        std::ofstream(plain) << text.Output;
        const auto rendered = RunProgram(groff, {"-man", "-ww", "-Tutf8", "-P-cbou", plain.string()}, 60s);
        EXPECT_EQ(rendered.ExitStatus, 0);
        EXPECT_EQ(rendered.Errors, "");
        EXPECT_NE(rendered.Output.find("NAME"), std::string::npos);
    }
    EXPECT_TRUE(PlainGzip(tree.Staged("share/doc/nimbolo/changelog.gz")));
}

// What software centres read: valid AppStream metainfo naming the settings
// program's desktop entry, this version as its latest release, and a
// screenshot of the size it declares, kept in the source tree.
TEST_P(InstallTest, MetainfoValidatesAndDescribesThisRelease) {
    const InstalledTree tree(GetParam());
    ASSERT_TRUE(tree.Installed()) << tree.Log();
    const fs::path metainfo = tree.Staged("share/metainfo/io.github.nimbolo.Nimbolo.metainfo.xml");
    const std::string appstream = Which("appstreamcli");
    ASSERT_FALSE(appstream.empty()) << "appstreamcli is missing (scripts/install-deps.sh installs it)";
    const auto check = RunProgram(appstream, {"validate", "--no-net", metainfo.string()}, 120s);
    EXPECT_EQ(check.ExitStatus, 0) << check.Output << check.Errors;
    for (const char* level : {"E:", "W:", "I:"}) {
        EXPECT_EQ(check.Output.find(level), std::string::npos) << check.Output;
    }

    const std::string xml = ReadAll(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">nimbolo.desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(fs::exists(tree.Staged("share/applications/nimbolo.desktop")));
    const std::string latest = "<release version=\"" + Env("NIMBOLO_PROJECT_VERSION") + "\"";
    EXPECT_NE(xml.find(latest), std::string::npos)
        << "the first release is " << Env("NIMBOLO_PROJECT_VERSION");
    EXPECT_LT(xml.find(latest), xml.find("<release ", xml.find(latest) + 1));

    // <image type="source" width="W" height="H">URL ending in the file's path</image>
    const std::string shot = "resources/metainfo/show.png";
    const auto image = xml.find("<image type=\"source\"");
    ASSERT_NE(image, std::string::npos);
    const std::string tag = xml.substr(image, xml.find("</image>", image) - image);
    EXPECT_TRUE(tag.ends_with(shot)) << tag;
    const std::string png = ReadAll(Env("NIMBOLO_SOURCE_DIR") + "/" + shot);
    ASSERT_GT(png.size(), 24u);
    const auto bigEndian = [&png](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_NE(tag.find("width=\"" + std::to_string(bigEndian(16)) + "\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("height=\"" + std::to_string(bigEndian(20)) + "\""), std::string::npos) << tag;
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstallTest, ::testing::Values("/usr", "/opt/nimbolo"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return p.index == 0 ? std::string("Usr") : std::string("Opt");
                         });

// dpkg-deb lists "./usr/bin/nimbolo" or, for a link, "./usr/... -> target".
std::map<std::string, std::string> PackageEntries(const std::string& listing) {
    std::map<std::string, std::string> entries;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find(" ./");
        if (start == std::string::npos || line.back() == '/') {
            continue; // folders
        }
        std::string name = line.substr(start + 3);
        std::string target;
        if (const auto arrow = name.find(" -> "); arrow != std::string::npos) {
            target = name.substr(arrow + 4);
            name.resize(arrow);
        }
        entries[name] = target;
    }
    return entries;
}

TEST(PackageTest, DebianPackageHoldsTheInstalledTreeAndNamesItsLibraries) {
    const std::string dpkgDeb = Which("dpkg-deb");
    ASSERT_FALSE(dpkgDeb.empty()) << "dpkg-deb is missing (scripts/install-deps.sh installs it)";
    // The package keeps the prefix that the build was configured for.
    const std::string prefix = Env("NIMBOLO_INSTALL_PREFIX");
    const InstalledTree tree(prefix);
    ASSERT_TRUE(tree.Installed()) << tree.Log();

    const fs::path out = fs::temp_directory_path() / ("nimbolo-package-" + std::to_string(::getpid()));
    fs::remove_all(out);
    const auto packed = RunProgram(
        Env("NIMBOLO_CPACK"),
        {"-G", "DEB", "--config", Env("NIMBOLO_BUILD_DIR") + "/CPackConfig.cmake", "-B", out.string()}, 600s);
    ASSERT_EQ(packed.ExitStatus, 0) << packed.Output << packed.Errors;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << packed.Output;
    EXPECT_EQ(deb.filename().string().rfind("nimbolo_", 0), 0u) << deb;

    const auto listing = RunProgram(dpkgDeb, {"-c", deb.string()}, 60s);
    const auto fields = RunProgram(dpkgDeb, {"-f", deb.string(), "Package", "Depends"}, 60s);
    fs::remove_all(out);
    ASSERT_EQ(listing.ExitStatus, 0) << listing.Errors;

    std::map<std::string, std::string> installed;
    for (const auto& path : TreeEntries(tree.Staged(""))) {
        const fs::path staged = tree.Staged(path);
        installed[(fs::path(prefix).relative_path() / path).string()] =
            fs::is_symlink(fs::symlink_status(staged)) ? fs::read_symlink(staged).string() : "";
    }
    EXPECT_EQ(PackageEntries(listing.Output), installed);

    EXPECT_NE(fields.Output.find("Package: nimbolo"), std::string::npos) << fields.Output;
    for (const char* library : {"libqt6widgets6", "libx11-6", "qt6-qpa-plugins"}) {
        EXPECT_NE(fields.Output.find(library), std::string::npos) << fields.Output;
    }
}

// lintian, as a distribution runs it on an upload: no error and no warning.
// The package is made for /usr, the only prefix a Debian package may use,
// whatever prefix this build was configured for.
TEST(PackageTest, LintianFindsNoErrorOrWarning) {
    const std::string lintian = Which("lintian");
    ASSERT_FALSE(lintian.empty()) << "lintian is missing (scripts/install-deps.sh installs it)";
    const fs::path out = fs::temp_directory_path() / ("nimbolo-lintian-" + std::to_string(::getpid()));
    fs::remove_all(out);
    const auto packed = RunProgram(Env("NIMBOLO_CPACK"),
                                   {"-G", "DEB", "--config", Env("NIMBOLO_BUILD_DIR") + "/CPackConfig.cmake",
                                    "-B", out.string(), "-D", "CPACK_PACKAGING_INSTALL_PREFIX=/usr"},
                                   600s);
    ASSERT_EQ(packed.ExitStatus, 0) << packed.Output << packed.Errors;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out)) {
        deb = entry.path().extension() == ".deb" ? entry.path() : deb;
    }
    ASSERT_FALSE(deb.empty()) << packed.Output;
    const auto fields = RunProgram(Which("dpkg-deb"), {"-f", deb.string(), "Maintainer", "Recommends"}, 60s);
    const auto check = RunProgram(lintian, {"--display-info", "--pedantic", deb.string()}, 600s);
    fs::remove_all(out);
    EXPECT_EQ(fields.Output.find("xdg-utils"), std::string::npos) << fields.Output;
    EXPECT_EQ(fields.Output.find("localhost"), std::string::npos) << fields.Output;
    std::istringstream lines(check.Output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }
    EXPECT_NE(check.ExitStatus, std::optional<int>{}) << "lintian did not finish";
}

} // namespace
} // namespace nimbolo
