// nimbolo-saver's options, in the forms the screen-saver hosts use: one or two
// leading dashes, and a value as the next argument or after '='.
#include "startup/SaverCommandLine.h"

#include <array>
#include <charconv>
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

SaverCommand Refusal(std::string problem) {
    SaverCommand command;
    command.Action = SaverAction::Refuse;
    command.Problem = std::move(problem);
    return command;
}

SaverCommand Run(std::optional<std::uint32_t> window) {
    SaverCommand command;
    command.Action = SaverAction::Run;
    command.Window = window;
    return command;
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

SaverCommand ParseSaverCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& hostWindow) {
    std::optional<std::uint32_t> windowOption;
    bool root = false;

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

        if (name == "help" || name == "h") {
            return SaverCommand{SaverAction::Help, std::nullopt, {}};
        }
        if (name == "version") {
            return SaverCommand{SaverAction::Version, std::nullopt, {}};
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
                return Refusal("'" + std::string(*text) + "' is not a window id");
            }
            continue;
        }
        bool ignored = false;
        for (const IgnoredOption& option : IgnoredOptions) {
            if (name == option.name && (option.takesValue || !attached)) {
                if (option.takesValue && !value()) {
                    return Refusal("--" + std::string(name) + " needs a value");
                }
                ignored = true;
                break;
            }
        }
        if (!ignored) {
            return Refusal("unknown option '" + arguments[i] + "'");
        }
    }

    if (windowOption) {
        return Run(windowOption);
    }
    // An empty variable counts as unset: there is no window in it.
    if (hostWindow && !hostWindow->empty()) {
        const auto window = ParseWindowId(*hostWindow);
        if (!window) {
            return Refusal("XSCREENSAVER_WINDOW='" + *hostWindow + "' is not a window id");
        }
        return Run(window);
    }
    if (root) {
        return Run(std::nullopt);
    }
    return Refusal("no window to draw into: give --window-id ID or --root");
}

std::string SaverUsage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--window-id ID | --root]\n"
           "Draws the Nimbolo show into a window that a screen-saver host owns.\n"
           "\n"
           "  --window-id ID  draw into the window ID (hexadecimal 0x... or decimal)\n"
           "  --root          draw into the window named by $XSCREENSAVER_WINDOW,\n"
           "                  or into the root window when it is not set\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "\n"
           "Without an option the window named by $XSCREENSAVER_WINDOW is used.\n"
           "Options take one or two dashes. Accepted and ignored, as hosts pass them:\n"
           "  --install, --visual VISUAL, --fps, --no-fps, --pair, --mono\n"
           "\n"
           "The show uses the settings of nimbolo (change them with `nimbolo`); it\n"
           "never changes them. SIGTERM, SIGINT or SIGHUP, or the window's end, stop it.\n";
}

} // namespace nimbolo
