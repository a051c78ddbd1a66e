// A tree installed by `cmake --install` from this build folder into a
// temporary DESTDIR, and small helpers that the install and host tests share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nimbolo::test {

// The value of an environment variable, "" when it is unset.
std::string Env(const char* name);

// The full path of a program on PATH, or "" when there is none.
std::string Which(const std::string& name);

std::string ReadAll(const std::filesystem::path& file);

// Installs under `prefix` (as `cmake --install --prefix`) into a fresh DESTDIR
// that the destructor removes. Needs NIMBOLO_CMAKE and NIMBOLO_BUILD_DIR.
class InstalledTree {
public:
    explicit InstalledTree(const std::string& prefix);
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    bool Installed() const { return status_ == 0; }
    const std::string& Log() const { return log_; }
    // The staged location of a path relative to the prefix, e.g. "bin/nimbolo".
    std::filesystem::path Staged(const std::string& relative) const;
    // The path that the installed system sees, e.g. "/usr/bin/nimbolo".
    std::string Final(const std::string& relative) const;
    // Where an absolute path of the installed system lies in the staged tree.
    std::filesystem::path StagedAbsolute(const std::string& path) const;

private:
    std::string prefix_;
    std::filesystem::path destdir_;
    std::optional<int> status_;
    std::string log_;
};

} // namespace nimbolo::test
