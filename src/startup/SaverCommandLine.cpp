// nimbolo-saver's options, in the forms the screen-saver hosts use: one or two
// leading dashes, and a value as the next argument or after '='. One table
// says what each option takes and what it does to the settings.
#include "startup/SaverCommandLine.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "settings/Settings.h"
#include "startup/ColourDatabase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <limits>

namespace nimbolo {

// What an option does besides changing a setting.
enum class OptionRole {
    Setting, // changes the settings for the run
    Root,
    WindowId,
    Help,
    Version,
    Ignored, // passed by hosts to every saver; changes nothing here
};

// What follows an option, and how it is checked.
enum class OptionValue {
    Nothing,
    Number,   // a whole number from low to high
    Message,  // any text, its blanks folded
    Font,     // a font's name, not empty
    Colour,   // see ParseColour
    Picture,  // an existing file that is not a folder
    WindowId, // see ParseWindowId
    Anything, // a host's value that nothing reads
};

struct SaverOption {
    std::string_view name;
    OptionRole role;
    OptionValue takes = OptionValue::Nothing;
    // For a setting: writes the checked value (for a switch, nothing) in the
    // form the setup dialog writes the setting.
    void (*apply)(Settings&, const std::string&) = nullptr;
    std::int16_t low = 0;
    std::int16_t high = 0;
};

namespace {

// A message as a host passes it: xscreensaver wraps a long command line
// inside a quoted value, so runs of blanks and tabs become one space, and
// blanks at either end go.
std::string FoldBlanks(std::string_view text) {
    std::string folded;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !folded.empty()) {
            folded += ' ';
        }
        blank = false;
        folded += c;
    }
    return folded;
}

std::int16_t Flag(bool on) {
    return on ? std::int16_t{-1} : std::int16_t{0};
}

// A checked number: within the row's range, so it fits.
std::int16_t Number(const std::string& checked) {
    std::int16_t value = 0;
    std::from_chars(checked.data(), checked.data() + checked.size(), value);
    return value;
}

void SetColour(Settings& s, const std::string& value) {
    s.UserColor = value;
}
void SetRandomColours(Settings& s, const std::string&) {
    s.RandColor = Flag(true);
}
void SetOneColour(Settings& s, const std::string&) {
    s.RandColor = Flag(false);
}
void SetPicture(Settings& s, const std::string& path) {
    const std::filesystem::path file(path);
    s.ImageName = file.filename().string();
    s.ImagePath = JoinPath(file.parent_path().string(), "");
    s.IsImage = 1;
}

using R = OptionRole;
using V = OptionValue;
using S = Settings;
using T = const std::string&;

// The font chooser writes bold and italic as "True" or "False"; 1 is the stock
// motion model, 0 the enhanced one. The stars start at 5, the settings file's
// own default, so that a host's slider can show it.
constexpr std::array Options{
    SaverOption{"help", R::Help},
    SaverOption{"h", R::Help},
    SaverOption{"version", R::Version},
    SaverOption{"root", R::Root},
    SaverOption{"window-id", R::WindowId, V::WindowId},
    SaverOption{"text", R::Setting, V::Message, [](S& s, T v) { s.UserText = v, s.IsImage = 0; }},
    SaverOption{"font", R::Setting, V::Font, [](S& s, T v) { s.UserFntNm = v; }},
    SaverOption{"font-size", R::Setting, V::Number, [](S& s, T v) { s.UserFntSz = Number(v); }, 12, 48},
    SaverOption{"bold", R::Setting, V::Nothing, [](S& s, T) { s.UserFntBd = "True"; }},
    SaverOption{"no-bold", R::Setting, V::Nothing, [](S& s, T) { s.UserFntBd = "False"; }},
    SaverOption{"italic", R::Setting, V::Nothing, [](S& s, T) { s.UserFntIt = "True"; }},
    SaverOption{"no-italic", R::Setting, V::Nothing, [](S& s, T) { s.UserFntIt = "False"; }},
    SaverOption{"underline", R::Setting, V::Nothing, [](S& s, T) { s.UserFntUl = Flag(true); }},
    SaverOption{"no-underline", R::Setting, V::Nothing, [](S& s, T) { s.UserFntUl = Flag(false); }},
    SaverOption{"strikeout", R::Setting, V::Nothing, [](S& s, T) { s.UserFntSt = Flag(true); }},
    SaverOption{"no-strikeout", R::Setting, V::Nothing, [](S& s, T) { s.UserFntSt = Flag(false); }},
    SaverOption{"colour", R::Setting, V::Colour, SetColour},
    SaverOption{"color", R::Setting, V::Colour, SetColour},
    SaverOption{"shadow", R::Setting, V::Nothing, [](S& s, T) { s.ShadEnabl = Flag(true); }},
    SaverOption{"no-shadow", R::Setting, V::Nothing, [](S& s, T) { s.ShadEnabl = Flag(false); }},
    SaverOption{"random-colours", R::Setting, V::Nothing, SetRandomColours},
    SaverOption{"random-colors", R::Setting, V::Nothing, SetRandomColours},
    SaverOption{"no-random-colours", R::Setting, V::Nothing, SetOneColour},
    SaverOption{"no-random-colors", R::Setting, V::Nothing, SetOneColour},
    SaverOption{"copies", R::Setting, V::Number, [](S& s, T v) { s.NumPics = Number(v); }, 5, 75},
    SaverOption{"stars", R::Setting, V::Number,
                [](S& s, T v) { s.NumStars = Number(v), s.StarEnabl = Flag(true); }, 5, 200},
    SaverOption{"starfield", R::Setting, V::Nothing, [](S& s, T) { s.StarEnabl = Flag(true); }},
    SaverOption{"no-stars", R::Setting, V::Nothing, [](S& s, T) { s.StarEnabl = Flag(false); }},
    SaverOption{"speed", R::Setting, V::Number, [](S& s, T v) { s.Playspeed = Number(v); }, 1, 100},
    SaverOption{"stock", R::Setting, V::Nothing, [](S& s, T) { s.StockField = 1; }},
    SaverOption{"enhanced", R::Setting, V::Nothing, [](S& s, T) { s.StockField = 0; }},
    SaverOption{"picture", R::Setting, V::Picture, SetPicture},
    SaverOption{"transparent", R::Setting, V::Nothing, [](S& s, T) { s.TransPrnt = Flag(true); }},
    SaverOption{"no-transparent", R::Setting, V::Nothing, [](S& s, T) { s.TransPrnt = Flag(false); }},
    SaverOption{"smooth", R::Setting, V::Nothing, [](S& s, T) { s.SmoothMot = Flag(true); }},
    SaverOption{"no-smooth", R::Setting, V::Nothing, [](S& s, T) { s.SmoothMot = Flag(false); }},
    SaverOption{"install", R::Ignored},
    SaverOption{"visual", R::Ignored, V::Anything},
    SaverOption{"fps", R::Ignored},
    SaverOption{"no-fps", R::Ignored},
    SaverOption{"pair", R::Ignored},
    SaverOption{"mono", R::Ignored},
};

SaverCommand Refusal(std::string problem) {
    SaverCommand command;
    command.Action = SaverAction::Refuse;
    command.Problem = std::move(problem);
    return command;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
    if (text.empty() || text.front() == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An existing file that is not a folder, as an absolute path.
std::optional<std::string> ExistingFile(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(text), error);
    if (error || !std::filesystem::is_regular_file(path, error) || error) {
        return std::nullopt;
    }
    return path.lexically_normal().string();
}

// The value as the row keeps it, or the one line that says why it is refused.
struct CheckedValue {
    std::optional<std::string> value;
    std::string problem;
};

CheckedValue Check(const SaverOption& row, const std::string& option, std::string_view text) {
    switch (row.takes) {
    case V::Number:
        if (const auto number = WholeNumber(text); number && *number >= row.low && *number <= row.high) {
            return {DecimalText(*number), {}};
        }
        return {std::nullopt, option + " takes a whole number from " + DecimalText(row.low) + " to " +
                                  DecimalText(row.high) + ", not " + Quoted(text)};
    case V::Message:
        return {FoldBlanks(text), {}};
    case V::Font:
        if (text.empty()) {
            return {std::nullopt, option + " needs a font's name"};
        }
        return {std::string(text), {}};
    case V::Colour:
        if (const auto colour = ParseColour(text)) {
            return {DecimalText(*colour), {}};
        }
        return {std::nullopt, option + " takes #rgb, #rrggbb or an X11 colour name, not " + Quoted(text)};
    case V::Picture:
        if (auto file = ExistingFile(text)) {
            return {std::move(file), {}};
        }
        return {std::nullopt, option + ": there is no file " + Quoted(text)};
    case V::WindowId:
        if (const auto window = ParseWindowId(text)) {
            return {DecimalText(*window), {}};
        }
        return {std::nullopt, Quoted(text) + " is not a window id"};
    case V::Anything:
    case V::Nothing:
        break;
    }
    return {std::string(text), {}};
}

std::string_view WhatItNeeds(OptionValue takes) {
    switch (takes) {
    case V::Number:
        return "a number";
    case V::Font:
        return "a font's name";
    case V::Colour:
        return "a colour";
    case V::Picture:
        return "a file";
    case V::WindowId:
        return "a window id";
    default:
        return "a value";
    }
}

} // namespace

std::optional<std::string> SaverOverrides::Picture() const {
    std::optional<std::string> picture;
    for (const auto& [option, value] : Changes) {
        if (option->takes == V::Picture) {
            picture = value;
        }
    }
    return picture;
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign, blanks are not part of an id.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string_view> SaverOptionNames() {
    std::vector<std::string_view> names;
    for (const SaverOption& row : Options) {
        names.push_back(row.name);
    }
    return names;
}

SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow) {
    std::optional<std::uint32_t> windowOption;
    bool root = false;
    bool help = false;
    bool version = false;
    SaverOverrides overrides;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') {
            return Refusal("unexpected argument '" + arguments[i] + "'");
        }
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        std::optional<std::string_view> attached;
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            attached = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto row = std::find_if(Options.begin(), Options.end(),
                                      [&](const SaverOption& option) { return option.name == name; });
        if (row == Options.end()) {
            return Refusal("unknown option '" + arguments[i] + "'");
        }
        const std::string option = "--" + std::string(name);

        std::string value;
        if (row->takes == V::Nothing) {
            if (attached) {
                return Refusal(option + " takes no value, as in " + Quoted(argument));
            }
        } else {
            // The value after '=' or, failing that, the next argument.
            std::optional<std::string_view> text = attached;
            if (!text && i + 1 < arguments.size()) {
                text = arguments[++i];
            }
            if (!text) {
                return Refusal(option + " needs " + std::string(WhatItNeeds(row->takes)));
            }
            CheckedValue checked = Check(*row, option, *text);
            if (!checked.value) {
                return Refusal(std::move(checked.problem));
            }
            value = std::move(*checked.value);
        }

        switch (row->role) {
        case R::Setting:
            overrides.Changes.emplace_back(&*row, std::move(value));
            break;
        case R::Root:
            root = true;
            break;
        case R::WindowId:
            windowOption = ParseWindowId(value);
            break;
        case R::Help:
            help = true;
            break;
        case R::Version:
            version = true;
            break;
        case R::Ignored:
            break;
        }
    }

    if (help || version) {
        SaverCommand answer;
        answer.Action = help ? SaverAction::Help : SaverAction::Version;
        return answer;
    }

    SaverCommand command;
    command.Action = SaverAction::Run;
    command.Overrides = std::move(overrides);
    if (windowOption) {
        command.Window = windowOption;
        return command;
    }
    // An empty variable counts as unset: there is no window in it.
    if (hostWindow && !hostWindow->empty()) {
        command.Window = ParseWindowId(*hostWindow);
        if (!command.Window) {
            return Refusal("XSCREENSAVER_WINDOW='" + *hostWindow + "' is not a window id");
        }
        return command;
    }
    command.OwnWindow = !root;
    return command;
}

void ApplySaverOverrides(const SaverOverrides& overrides, Settings& settings) {
    // The picture comes last: it flies wherever --text stands.
    for (const bool picture : {false, true}) {
        for (const auto& [option, value] : overrides.Changes) {
            if ((option->takes == V::Picture) == picture) {
                option->apply(settings, value);
            }
        }
    }
}

} // namespace nimbolo
