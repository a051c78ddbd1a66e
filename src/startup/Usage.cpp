// The usage texts. Lines stay within 80 columns, the width of a terminal.
#include "startup/Usage.h"

#ifndef NIMBOLO_VERSION
// Without a build definition, VersionLine prints the program's name followed by "unknown".
#define NIMBOLO_VERSION "unknown"
#endif

namespace nimbolo {

// The program's name appears only in the first line. The /S, /P and /A forms listed here are the
// keys Main dispatches on. Main sends any other key to the setup dialog, which is why the text
// says that unlisted text opens it.
std::string ProgramUsage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [/S | /P ID | /C | /A ID]\n"
           "The Nimbolo screen saver: copies of a message, or of a picture, fly out of\n"
           "the centre of the screen over a streaming field of stars.\n"
           "\n"
           "  (nothing), /C  open the setup dialog (so does any text not listed here)\n"
           "  /S             run the show full screen; a key, a click or moving the\n"
           "                 mouse ends it\n"
           "  /P ID          run the show as a preview inside the window ID (decimal)\n"
           "  /A ID          change the screen-saver password (Linux has none: the\n"
           "                 screen locker guards the screen)\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "\n"
           "The forms take either case and a blank or ':' before the number. The setup\n"
           "dialog's OK saves the settings; it does not make Nimbolo the screen saver.\n"
           "Screen-saver hosts (xscreensaver, mate-screensaver, xfce4-screensaver,\n"
           "xsecurelock) run nimbolo-saver: see `nimbolo-saver --help`.\n";
}

// The window order described here follows ParseSaverCommandLine. --window-id comes first, then a
// non-empty $XSCREENSAVER_WINDOW, then the root window with --root or else a window of its own.
// The ranges 12–48, 5–75, 5–200 and 1–100 repeat the low and high bounds of the option table's
// rows. The ignored list repeats its Ignored rows. Changing either side of these pairs leaves this
// text out of step.
std::string SaverUsage(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--window-id ID | --root] [SHOW OPTIONS]\n"
           "Draws the Nimbolo show into a window that a screen-saver host owns.\n"
           "\n"
           "  --window-id ID  draw into the window ID (hexadecimal 0x... or decimal)\n"
           "  --root          draw into the window named by $XSCREENSAVER_WINDOW,\n"
           "                  or into the root window when it is not set\n"
           "  --help          show this text; with other options, check them and\n"
           "                  exit 0 when all are valid\n"
           "  --version       show the version\n"
           "\n"
           "Without either, the window named by $XSCREENSAVER_WINDOW is used; when it\n"
           "is not set, it opens a window of its own and ends when that is closed.\n"
           "\n"
           "Show options change the settings of nimbolo for this run only:\n"
           "  --text TEXT         the message (it flies unless --picture is given);\n"
           "                      runs of blanks and tabs in it become one space\n"
           "  --font NAME         the message's font\n"
           "  --font-size POINTS  12 to 48\n"
           "  --bold, --no-bold, --italic, --no-italic\n"
           "  --underline, --no-underline, --strikeout, --no-strikeout\n"
           "  --colour COLOUR     #rgb, #rrggbb (or rrggbb) or an X11 colour name,\n"
           "                      such as \"light sea green\" (also --color)\n"
           "  --shadow, --no-shadow\n"
           "                      a drop shadow under the message, or none\n"
           "  --random-colours, --no-random-colours\n"
           "                      each copy in a colour of its own, or all in one\n"
           "                      (also --random-colors, --no-random-colors)\n"
           "  --copies N          flying copies, 5 to 75\n"
           "  --stars N           a starfield of N stars, 5 to 200\n"
           "  --starfield, --no-stars\n"
           "                      a starfield (of the settings' stars), or none\n"
           "  --speed N           1 (slow) to 100 (fast)\n"
           "  --stock, --enhanced the motion model\n"
           "  --picture FILE      a picture flies instead of the message\n"
           "  --transparent, --no-transparent\n"
           "                      the picture's background colour is see-through,\n"
           "                      or not\n"
           "  --smooth, --no-smooth\n"
           "                      even motion between the show's steps, or whole\n"
           "                      steps only\n"
           "\n"
           "Options take one or two dashes, and a value after a blank or '='.\n"
           "Accepted and ignored, as hosts pass them:\n"
           "  --install, --visual VISUAL, --fps, --no-fps, --pair, --mono\n"
           "\n"
           "Without show options the show uses the settings of nimbolo (change them\n"
           "with `nimbolo`); it never changes them. SIGTERM, SIGINT or SIGHUP, or the\n"
           "window's end, stop it.\n";
}

// Ends in a newline, so it can be written to standard output as it stands.
std::string VersionLine(std::string_view program) {
    return std::string(program) + " " + NIMBOLO_VERSION + "\n";
}

// Printed after a refusal's Problem line, on standard error.
std::string TryHelpLine(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.\n";
}

// Only the whole argument text is compared, and exactly. "--help /S", "--HELP" and "-v" all fall
// through to Mode. Main's ModeKey then sees "--" or "-V", which matches none of /P, /S or /A, so
// the setup dialog opens.
InformationRequest ProgramInformationRequest(std::string_view argumentText) {
    if (argumentText == "--help" || argumentText == "-h") {
        return InformationRequest::Help;
    }
    if (argumentText == "--version") {
        return InformationRequest::Version;
    }
    // Everything else, the empty text included, is left to Main's mode selection.
    return InformationRequest::Mode;
}

} // namespace nimbolo
