// INI text: reading keeps every byte (the text comes back unchanged), a value
// that is set reads back as set, once, whatever the file held before, and
// every other key of the file reads as before the set.
#include "settings/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using nimbolo::IniFile;

namespace {

// The section and key names the text itself uses (up to 16 of each), and
// "nimbolo" and "NumPics" themselves.
void NamesIn(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
    sections = {"nimbolo"};
    keys = {"NumPics"};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']');
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            const std::string name(line.substr(open + 1, close - open - 1));
            if (sections.size() < 16 && IniFile::IsValidName(name)) {
                sections.push_back(name);
            }
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            std::string name(line.substr(0, equals));
            name.erase(0, name.find_first_not_of(" \t\v\f"));
            name.erase(name.find_last_not_of(" \t\v\f") + 1);
            if (keys.size() < 16 && IniFile::IsValidName(name)) {
                keys.push_back(name);
            }
        }
        start = end + 1;
    }
}

// Whether the names are those of [nimbolo] NumPics by the file's own rules.
bool IsTheSetKey(const std::string& section, const std::string& key) {
    return IniFile::Parse("[" + section + "]\n" + key + "=1\n").Value("nimbolo", "NumPics").has_value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile file = IniFile::Parse(std::string(text));
    if (file.Text() != text) {
        std::abort();
    }
    for (std::string_view section : {"nimbolo", "Other"}) {
        for (std::string_view key : {"NumPics", "UserText"}) {
            (void)file.Value(section, key);
        }
    }
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    NamesIn(text, sections, keys);
    std::vector<std::optional<std::string>> before;
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            before.push_back(file.Value(section, key));
        }
    }
    if (!file.SetValue("nimbolo", "NumPics", "42") || file.Value("nimbolo", "NumPics") != "42") {
        std::abort();
    }
    std::size_t at = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            if (!IsTheSetKey(section, key) && file.Value(section, key) != before[at]) {
                std::abort();
            }
            ++at;
        }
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
