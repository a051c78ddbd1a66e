// nimbolo-saver's options, in the forms the screen-saver hosts use: one or two
// leading dashes, and a value as the next argument or after '='.
#include "startup/SaverCommandLine.h"

#include "common/Conversions.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

namespace nimbolo {
namespace {

// Options that hosts pass to every saver of theirs and that change nothing
// here; `takesValue` ones swallow the argument after them.
struct IgnoredOption {
    std::string_view name;
    bool takesValue;
};
constexpr std::array IgnoredOptions{
    IgnoredOption{"install", false}, IgnoredOption{"visual", true}, IgnoredOption{"fps", false},
    IgnoredOption{"no-fps", false},  IgnoredOption{"pair", false},  IgnoredOption{"mono", false},
};

// Switches: the option sets one yes/no setting.
struct SwitchOption {
    std::string_view name;
    std::optional<bool> SaverOverrides::*setting;
    bool value;
};
constexpr std::array SwitchOptions{
    SwitchOption{"bold", &SaverOverrides::Bold, true},
    SwitchOption{"no-bold", &SaverOverrides::Bold, false},
    SwitchOption{"italic", &SaverOverrides::Italic, true},
    SwitchOption{"no-italic", &SaverOverrides::Italic, false},
    SwitchOption{"underline", &SaverOverrides::Underline, true},
    SwitchOption{"no-underline", &SaverOverrides::Underline, false},
    SwitchOption{"strikeout", &SaverOverrides::Strikeout, true},
    SwitchOption{"no-strikeout", &SaverOverrides::Strikeout, false},
    SwitchOption{"shadow", &SaverOverrides::Shadow, true},
    SwitchOption{"no-shadow", &SaverOverrides::Shadow, false},
    SwitchOption{"random-colours", &SaverOverrides::RandomColours, true},
    SwitchOption{"random-colors", &SaverOverrides::RandomColours, true},
    SwitchOption{"no-random-colours", &SaverOverrides::RandomColours, false},
    SwitchOption{"no-random-colors", &SaverOverrides::RandomColours, false},
    SwitchOption{"starfield", &SaverOverrides::Starfield, true},
    SwitchOption{"no-stars", &SaverOverrides::Starfield, false},
    SwitchOption{"stock", &SaverOverrides::Stock, true},
    SwitchOption{"enhanced", &SaverOverrides::Stock, false},
    SwitchOption{"transparent", &SaverOverrides::Transparent, true},
    SwitchOption{"no-transparent", &SaverOverrides::Transparent, false},
    SwitchOption{"smooth", &SaverOverrides::Smooth, true},
    SwitchOption{"no-smooth", &SaverOverrides::Smooth, false},
};

// Whole numbers within the ranges the setup dialog allows. The stars start
// at 5, the settings file's own default, so that a host's slider can show it.
struct NumberOption {
    std::string_view name;
    std::optional<std::int16_t> SaverOverrides::*setting;
    std::int16_t low;
    std::int16_t high;
};
constexpr std::array NumberOptions{
    NumberOption{"font-size", &SaverOverrides::FontSize, 12, 48},
    NumberOption{"copies", &SaverOverrides::Copies, 5, 75},
    NumberOption{"stars", &SaverOverrides::Stars, 5, 200},
    NumberOption{"speed", &SaverOverrides::Speed, 1, 100},
};

constexpr std::string_view ColourDatabase = "/usr/share/X11/rgb.txt";

SaverCommand Refusal(std::string problem) {
    SaverCommand command;
    command.Action = SaverAction::Refuse;
    command.Problem = std::move(problem);
    return command;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Lower case without blanks: how X compares colour names.
std::string ColourKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c != ' ' && c != '\t') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

std::optional<std::uint32_t> HexColour(std::string_view digits) {
    if (digits.size() != 3 && digits.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.front() == '+' ||
        digits.front() == '-') {
        return std::nullopt;
    }
    std::uint32_t red = 0, green = 0, blue = 0;
    if (digits.size() == 3) {
        red = ((value >> 8) & 0xF) * 0x11;
        green = ((value >> 4) & 0xF) * 0x11;
        blue = (value & 0xF) * 0x11;
    } else {
        red = (value >> 16) & 0xFF;
        green = (value >> 8) & 0xFF;
        blue = value & 0xFF;
    }
    return red | (green << 8) | (blue << 16);
}

std::optional<std::uint32_t> NamedColour(std::string_view name) {
    const std::string wanted = ColourKey(name);
    if (wanted.empty()) {
        return std::nullopt;
    }
    std::ifstream database{std::string(ColourDatabase)};
    std::string line;
    while (std::getline(database, line)) {
        // "  R   G   B\t\tname"
        unsigned red = 0, green = 0, blue = 0;
        const char* cursor = line.data();
        const char* const end = line.data() + line.size();
        bool ok = true;
        for (unsigned* channel : {&red, &green, &blue}) {
            while (cursor < end && (*cursor == ' ' || *cursor == '\t')) {
                ++cursor;
            }
            const auto result = std::from_chars(cursor, end, *channel);
            ok = ok && result.ec == std::errc{} && *channel <= 255;
            cursor = result.ptr;
        }
        if (ok && ColourKey(std::string_view(cursor, static_cast<std::size_t>(end - cursor))) == wanted) {
            return red | (green << 8) | (blue << 16);
        }
    }
    return std::nullopt;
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
std::optional<std::string> PictureFile(std::string_view text) {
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

std::int16_t Flag(bool on) {
    return on ? std::int16_t{-1} : std::int16_t{0};
}

} // namespace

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

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        return HexColour(text.substr(1));
    }
    if (const auto named = NamedColour(text)) {
        return named;
    }
    // Six hex digits without their '#': a host that reads its command line
    // as a shell does would take "#..." for a comment.
    return text.size() == 6 ? HexColour(text) : std::nullopt;
}

SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow) {
    std::optional<std::uint32_t> windowOption;
    bool root = false;
    bool help = false;
    bool version = false;
    SaverOverrides overrides;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') {
            return Refusal("unexpected argument '" + arguments[i] + "'");
        }
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        std::optional<std::string_view> attached;
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            attached = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const std::string option = "--" + std::string(name);
        // The value after '=' or, failing that, the next argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (attached) {
                return attached;
            }
            if (i + 1 < arguments.size()) {
                return std::string_view(arguments[++i]);
            }
            return std::nullopt;
        };

        if ((name == "help" || name == "h") && !attached) {
            help = true;
            continue;
        }
        if (name == "version" && !attached) {
            version = true;
            continue;
        }
        if (name == "root" && !attached) {
            root = true;
            continue;
        }
        if (name == "window-id") {
            const auto text = value();
            if (!text) {
                return Refusal("--window-id needs a window id");
            }
            windowOption = ParseWindowId(*text);
            if (!windowOption) {
                return Refusal(Quoted(*text) + " is not a window id");
            }
            continue;
        }

        const auto isSwitch = [&](const SwitchOption& o) { return o.name == name; };
        if (const auto found = std::find_if(SwitchOptions.begin(), SwitchOptions.end(), isSwitch);
            found != SwitchOptions.end()) {
            if (attached) {
                return Refusal(option + " takes no value");
            }
            overrides.*(found->setting) = found->value;
            continue;
        }
        const auto isNumber = [&](const NumberOption& o) { return o.name == name; };
        if (const auto found = std::find_if(NumberOptions.begin(), NumberOptions.end(), isNumber);
            found != NumberOptions.end()) {
            const auto text = value();
            if (!text) {
                return Refusal(option + " needs a number");
            }
            const auto number = WholeNumber(*text);
            if (!number || *number < found->low || *number > found->high) {
                return Refusal(option + " takes a whole number from " + DecimalText(found->low) + " to " +
                               DecimalText(found->high) + ", not " + Quoted(*text));
            }
            overrides.*(found->setting) = static_cast<std::int16_t>(*number);
            if (name == "stars") {
                overrides.Starfield = true;
            }
            continue;
        }
        if (name == "text" || name == "font" || name == "colour" || name == "color" || name == "picture") {
            const auto text = value();
            if (!text) {
                return Refusal(option + " needs a value");
            }
            if (name == "text") {
                overrides.Text = std::string(*text);
            } else if (name == "font") {
                if (text->empty()) {
                    return Refusal("--font needs a font's name");
                }
                overrides.Font = std::string(*text);
            } else if (name == "picture") {
                overrides.Picture = PictureFile(*text);
                if (!overrides.Picture) {
                    return Refusal("--picture: there is no file " + Quoted(*text));
                }
            } else {
                overrides.Colour = ParseColour(*text);
                if (!overrides.Colour) {
                    return Refusal(option + " takes #rrggbb or an X11 colour name, not " + Quoted(*text));
                }
            }
            continue;
        }

        bool ignored = false;
        for (const IgnoredOption& ignorable : IgnoredOptions) {
            if (name == ignorable.name && (ignorable.takesValue || !attached)) {
                if (ignorable.takesValue && !value()) {
                    return Refusal(option + " needs a value");
                }
                ignored = true;
                break;
            }
        }
        if (!ignored) {
            return Refusal("unknown option '" + arguments[i] + "'");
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
    if (root) {
        return command;
    }
    return Refusal("no window to draw into: give --window-id ID or --root");
}

void ApplySaverOverrides(const SaverOverrides& o, Settings& settings) {
    const auto set = [](const auto& value, auto& field) {
        if (value) {
            field = *value;
        }
    };
    const auto setFlag = [](const std::optional<bool>& value, std::int16_t& field) {
        if (value) {
            field = Flag(*value);
        }
    };
    // The font chooser writes bold and italic as "True" or "False".
    const auto setStyle = [](const std::optional<bool>& value, FlagText& field) {
        if (value) {
            field = *value ? "True" : "False";
        }
    };

    set(o.Text, settings.UserText);
    set(o.Font, settings.UserFntNm);
    set(o.FontSize, settings.UserFntSz);
    setStyle(o.Bold, settings.UserFntBd);
    setStyle(o.Italic, settings.UserFntIt);
    setFlag(o.Underline, settings.UserFntUl);
    setFlag(o.Strikeout, settings.UserFntSt);
    if (o.Colour) {
        settings.UserColor = DecimalText(*o.Colour);
    }
    setFlag(o.Shadow, settings.ShadEnabl);
    setFlag(o.RandomColours, settings.RandColor);
    set(o.Copies, settings.NumPics);
    set(o.Stars, settings.NumStars);
    setFlag(o.Starfield, settings.StarEnabl);
    set(o.Speed, settings.Playspeed);
    // 1 is the stock motion model, 0 the enhanced one.
    if (o.Stock) {
        settings.StockField = *o.Stock ? 1 : 0;
    }
    setFlag(o.Transparent, settings.TransPrnt);
    setFlag(o.Smooth, settings.SmoothMot);
    if (o.Text) {
        settings.IsImage = 0;
    }
    if (o.Picture) {
        const std::filesystem::path path(*o.Picture);
        settings.ImageName = path.filename().string();
        settings.ImagePath = path.parent_path().string();
        if (settings.ImagePath.empty() || settings.ImagePath.back() != '/') {
            settings.ImagePath += '/';
        }
        settings.IsImage = 1;
    }
}

std::string SaverUsage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--window-id ID | --root] [SHOW OPTIONS]\n"
           "Draws the Nimbolo show into a window that a screen-saver host owns.\n"
           "\n"
           "  --window-id ID  draw into the window ID (hexadecimal 0x... or decimal)\n"
           "  --root          draw into the window named by $XSCREENSAVER_WINDOW,\n"
           "                  or into the root window when it is not set\n"
           "  --help          show this text (with other options: check them, exit 0 when\n"
           "                  all are valid)\n"
           "  --version       show the version\n"
           "\n"
           "Show options change the settings of nimbolo for this run only:\n"
           "  --text TEXT                 the message (and it flies, unless --picture)\n"
           "  --font NAME                 the message's font\n"
           "  --font-size POINTS          12 to 48\n"
           "  --bold, --no-bold           --italic, --no-italic\n"
           "  --underline, --no-underline --strikeout, --no-strikeout\n"
           "  --colour COLOUR             #rrggbb (or rrggbb) or an X11 colour name (also --color)\n"
           "  --shadow, --no-shadow       a drop shadow under the message\n"
           "  --random-colours, --no-random-colours (also --random-colors)\n"
           "  --copies N                  flying copies, 5 to 75\n"
           "  --stars N                   a starfield of N stars, 5 to 200\n"
           "  --starfield, --no-stars     a starfield (of the settings' stars), or none\n"
           "  --speed N                   1 (slow) to 100 (fast)\n"
           "  --stock, --enhanced         the motion model\n"
           "  --picture FILE              a picture flies instead of the message\n"
           "  --transparent, --no-transparent  the picture's background colour is see-through\n"
           "  --smooth, --no-smooth       even motion between the show's steps, or whole steps only\n"
           "\n"
           "Without a window option the window named by $XSCREENSAVER_WINDOW is used.\n"
           "Options take one or two dashes, and a value after a blank or '='.\n"
           "Accepted and ignored, as hosts pass them:\n"
           "  --install, --visual VISUAL, --fps, --no-fps, --pair, --mono\n"
           "\n"
           "Without show options the show uses the settings of nimbolo (change them\n"
           "with `nimbolo`); it never changes them. SIGTERM, SIGINT or SIGHUP, or the\n"
           "window's end, stop it.\n";
}

} // namespace nimbolo
