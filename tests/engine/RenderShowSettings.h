// The settings text that render_show loads: a settings file's own text with
// the --set overrides written into its [nimbolo] section.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo::test {

// `fileText` is read as the program reads its settings file (its [nimbolo]
// section, which it may lack); each override "Key=Value" replaces the key's
// value there or adds it. Nothing for an override that is not Key=Value or
// that a settings line cannot hold.
std::optional<std::string> RenderShowSettingsText(std::string_view fileText,
                                                  const std::vector<std::string>& overrides);

} // namespace nimbolo::test
