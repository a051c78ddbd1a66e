/*
 * Implements the helpers the install and host tests share, together with a temporary install tree.
 * InstalledTree's constructor runs `cmake --install` with DESTDIR set to a fresh temporary folder,
 * and it keeps the exit status and the combined output for Installed() and Log(). Staged, Final
 * and StagedAbsolute translate paths between the staged copy and the installed system's view. The
 * destructor deletes the folder.
 */
#include "install/InstalledTree.h"

#include "support/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace nimbolo::test {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Which(const std::string& name) {
    std::istringstream path(Env("PATH"));
    std::string folder;
    while (std::getline(path, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        // An empty PATH entry is skipped instead of being taken as the working folder. The first
        // executable match wins.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

InstalledTree::InstalledTree(const std::string& prefix) : prefix_(prefix) {
    // Together with the process id, the counter gives each tree in one process its own folder,
    // e.g. nimbolo-install-4242-0, then -1.
    static int counter = 0;
    destdir_ = fs::temp_directory_path() /
               ("nimbolo-install-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears leftovers of an earlier run that had the same name.
    fs::remove_all(destdir_);
    const auto result =
        RunProgram(Env("NIMBOLO_CMAKE"), {"--install", Env("NIMBOLO_BUILD_DIR"), "--prefix", prefix},
                   std::chrono::minutes(5), {"DESTDIR=" + destdir_.string()});
    // Installed() is true only for exit status 0, so an install that did not finish counts as a
    // failure.
    status_ = result.ExitStatus;
    log_ = result.Output + result.Errors;
}

InstalledTree::~InstalledTree() {
    std::error_code ignored;
    fs::remove_all(destdir_, ignored);
}

fs::path InstalledTree::Staged(const std::string& relative) const {
    // relative_path drops the prefix's root, because appending an absolute path would replace
    // destdir_. "/usr" with "bin/nimbolo" gives DESTDIR/usr/bin/nimbolo.
    return destdir_ / fs::path(prefix_).relative_path() / relative;
}

std::string InstalledTree::Final(const std::string& relative) const {
    return (fs::path(prefix_) / relative).string();
}

fs::path InstalledTree::StagedAbsolute(const std::string& path) const {
    return destdir_ / fs::path(path).relative_path();
}

} // namespace nimbolo::test
