// Where the running program lives and what it was asked to do.
#include "platform/linux/ProgramLocation.h"

#include <filesystem>
#include <system_error>

namespace nimbolo {

std::string ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) {
        return std::filesystem::current_path(error).string();
    }
    return exe.parent_path().string();
}

std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

} // namespace nimbolo
