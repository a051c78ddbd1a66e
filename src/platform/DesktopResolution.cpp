// Reads the desktop's text resolution from its X resources and turns points
// into pixels at it.
#include "platform/DesktopResolution.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace nimbolo {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

int DpiFromResources(std::string_view resources) {
    int dpi = 0;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") {
            continue;
        }
        // Qt takes only a whole number; anything else leaves the resolution
        // unset, and so do we, so that the show and the dialogs agree.
        const std::string_view value = Trimmed(line.substr(colon + 1));
        int parsed = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        dpi = error == std::errc{} && rest == value.data() + value.size() && parsed > 0 ? parsed : 0;
    }
    return dpi > 0 ? dpi : DefaultDpi;
}

double TwipsPerPixel(int dpi) {
    return TwipsPerInch / (dpi > 0 ? dpi : DefaultDpi);
}

int FontPixels(double points, double twipsPerPixel) {
    const double pixels = std::floor(points * TwipsPerPoint / twipsPerPixel + 0.5);
    if (!(pixels >= 1.0)) {
        return 1;
    }
    return pixels >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(pixels);
}

} // namespace nimbolo
