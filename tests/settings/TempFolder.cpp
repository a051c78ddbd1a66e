// Temporary folders and whole-file helpers for the settings tests.
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace nimbolo::test {

// mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the folder, so
// afterwards pattern holds the real path. A failure throws, so path_ is never left empty.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbolo-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern + "/";
}

// The error_code overload keeps remove_all from throwing inside a destructor. A folder that cannot
// be removed is left behind without notice.
TempFolder::~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

// trunc drops any earlier content, and binary writes \r\n, NULs and every other byte exactly as
// given. The stream check also catches a file that could not be opened.
void WriteFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The whole file is read as raw bytes. Nothing here reports a file that cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace nimbolo::test
