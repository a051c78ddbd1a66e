// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace nimbolo::test {

class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // The folder with a trailing '/', as AppPath has it.
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + std::string(name); }

  private:
    std::string path_;
};

// Whole-file helpers for checking what the code under test wrote.
void WriteFile(const std::string& path, std::string_view text);
std::string ReadFile(const std::string& path);

} // namespace nimbolo::test
