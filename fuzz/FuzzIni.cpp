// INI text: reading keeps every byte (the text comes back unchanged), and a
// value that is set reads back as set, once, whatever the file held before.
#include "settings/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using nimbolo::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile file = IniFile::Parse(text);
    if (file.Text() != text) {
        std::abort();
    }
    for (std::string_view section : {"nimbolo", "Other"}) {
        for (std::string_view key : {"NumPics", "UserText"}) {
            (void)file.Value(section, key);
        }
    }
    if (!file.SetValue("nimbolo", "NumPics", "42") || file.Value("nimbolo", "NumPics") != "42") {
        std::abort();
    }
    const std::string once = file.Text();
    // Setting the same value again changes nothing, and the written text reads
    // back to the same values and the same text.
    if (!file.SetValue("nimbolo", "NumPics", "42") || file.Text() != once) {
        std::abort();
    }
    const IniFile reread = IniFile::Parse(once);
    if (reread.Text() != once || reread.Value("nimbolo", "NumPics") != "42") {
        std::abort();
    }
    return 0;
}
