// render_show's settings: the file's text edited the way SaveSettings edits
// a settings file, so the file's own section is the one that is read.
#include "RenderShowSettings.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace nimbolo::test {

std::optional<std::string> RenderShowSettingsText(std::string_view fileText,
                                                  const std::vector<std::string>& overrides) {
    IniFile file = IniFile::Parse(std::string(fileText));
    for (const std::string& line : overrides) {
        const auto equals = line.find('=');
        if (equals == std::string::npos ||
            !file.SetValue(SettingsSection, std::string_view(line).substr(0, equals),
                           std::string_view(line).substr(equals + 1))) {
            return std::nullopt;
        }
    }
    return file.Text();
}

} // namespace nimbolo::test
