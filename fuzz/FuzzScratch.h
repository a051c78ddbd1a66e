// A private scratch folder for fuzzers that must hand their input over as a
// file: in memory (/dev/shm) where there is one, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace nimbolo::fuzz {

class ScratchDirectory {
public:
    ScratchDirectory() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path_ = std::string(base) + "/nimbolo-fuzz-XXXXXX";
        if (::mkdtemp(path_.data()) == nullptr) {
            std::abort();
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& ScratchFolder() {
    static const ScratchDirectory folder;
    return folder.Path();
}

} // namespace nimbolo::fuzz
