// The screen-saver hosts' description of nimbolo-saver (resources/hosts/
// nimbolo.xml), read as their settings programs read it: every widget's
// command line at its low, high and default values is one the saver accepts,
// a widget left at its default changes nothing, and nothing in it needs what
// the simpler hosts lack (fractions, `convert`, `arg-unset`).
#include "settings/Settings.h"
#include "startup/SaverCommandLine.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One entry of a select widget. argSet holds the words the entry adds to the command line and is
// empty for an entry that adds nothing, which the first entry of each select must be.
struct Option {
    std::string id;
    std::string argSet; // empty: the option adds nothing
    std::string label;
};

// One control from the description, with kind taken from its element name. A field stays an empty
// string when its element lacks that attribute, so low, high and defaultValue mean something only
// for numbers, argSet for booleans, and options for selects.
struct Widget {
    std::string kind; // number, boolean, select, string, file
    std::string id;
    std::string arg;    // with % for the value
    std::string argSet; // boolean
    std::string low, high, defaultValue;
    std::string label;
    std::vector<Option> options; // select
    // Names of every attribute the element carries, kept so a test can refuse ones the simpler
    // hosts cannot read, whatever their values.
    std::vector<std::string> attributes;
};

struct SaverDescription {
    // The `arg` of the command element: the words put before every widget's arguments on the
    // saver's command line.
    std::string command;
    std::string description;
    std::vector<Widget> widgets;
};

// Gives an empty string when the element has no such attribute, since the reader's value for a
// missing name is empty.
std::string Attribute(const QXmlStreamReader& xml, const char* name) {
    return xml.attributes().value(QLatin1String(name)).toString().toStdString();
}

SaverDescription ReadDescription() {
    // Needs NIMBOLO_SOURCE_DIR set to the source tree. A file that will not open is recorded as a
    // failure, and reading still goes on.
    const std::string path = std::string(std::getenv("NIMBOLO_SOURCE_DIR")) + "/resources/hosts/nimbolo.xml";
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    SaverDescription result;
    // Only start elements matter. An option is attached to the last widget read, so the result
    // depends on the order of the document: options must come after their select element.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const std::string element = xml.name().toString().toStdString();
        if (element == "command") {
            result.command = Attribute(xml, "arg");
        } else if (element == "_description") {
            // readElementText consumes the element up to its end tag, so the text is not met again
            // as separate tokens.
            result.description = xml.readElementText().toStdString();
        } else if (element == "option") {
            // An option after a non-select widget is reported but still attached to that widget.
            // One that comes before any widget is dropped.
            EXPECT_FALSE(result.widgets.empty() || result.widgets.back().kind != "select")
                << "option outside select";
            if (!result.widgets.empty()) {
                result.widgets.back().options.push_back(
                    {Attribute(xml, "id"), Attribute(xml, "arg-set"), Attribute(xml, "_label")});
            }
        } else if (element == "number" || element == "boolean" || element == "select" ||
                   element == "string" || element == "file") {
            Widget widget;
            widget.kind = element;
            widget.id = Attribute(xml, "id");
            widget.arg = Attribute(xml, "arg");
            widget.argSet = Attribute(xml, "arg-set");
            widget.low = Attribute(xml, "low");
            widget.high = Attribute(xml, "high");
            widget.defaultValue = Attribute(xml, "default");
            widget.label = Attribute(xml, "_label");
            // Only the names are kept; the values of attributes not copied above are ignored.
            for (const auto& attribute : xml.attributes()) {
                widget.attributes.push_back(attribute.name().toString().toStdString());
            }
            result.widgets.push_back(std::move(widget));
        }
    }
    // Checked after the loop, because atEnd also turns true when the reader stops on a malformed
    // document.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return result;
}

// The words of an argument template with `%` replaced by `value`: hosts quote
// the value, so it stays one word.
std::vector<std::string> Words(const std::string& text, const std::string& value = {}) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    // Splits on whitespace and replaces only the first `%` in each word. For example, template `-x
    // %` with value `a b` gives {"-x", "a b"}, and with the default empty value the `%` word
    // becomes an empty argument.
    for (std::string word; stream >> word;) {
        if (const auto percent = word.find('%'); percent != std::string::npos) {
            word.replace(percent, 1, value);
        }
        words.push_back(word);
    }
    return words;
}

bool IsWholeNumber(const std::string& text) {
    // Accepts only digits and minus signs, so `40` and `-5` pass while `1.5`, `0.5` and an empty
    // attribute fail, which keeps fractions out of number widgets.
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

// One command line a settings program can make from one widget.
struct WidgetCommand {
    std::string label;
    std::vector<std::string> arguments;
};

// A number gives three commands (low, high, default) and a boolean gives one with its set words. A
// select gives one per option, including the first, which adds no words, and a file widget gets
// the given picture. The colour string widget gets a hex value and a colour name with blanks, and
// any other string gets text with blanks, so values with spaces must pass as one argument.
std::vector<WidgetCommand> CommandsOf(const Widget& widget, const std::string& picture) {
    std::vector<WidgetCommand> commands;
    if (widget.kind == "number") {
        commands.push_back({widget.id + " low", Words(widget.arg, widget.low)});
        commands.push_back({widget.id + " high", Words(widget.arg, widget.high)});
        commands.push_back({widget.id + " default", Words(widget.arg, widget.defaultValue)});
    } else if (widget.kind == "boolean") {
        commands.push_back({widget.id + " set", Words(widget.argSet)});
    } else if (widget.kind == "select") {
        for (const Option& option : widget.options) {
            commands.push_back({widget.id + " " + option.id, Words(option.argSet)});
        }
    } else if (widget.kind == "file") {
        commands.push_back({widget.id, Words(widget.arg, picture)});
    } else if (widget.id == "colour") {
        commands.push_back({widget.id + " hex", Words(widget.arg, "#ff8000")});
        commands.push_back({widget.id + " name", Words(widget.arg, "light sea green")});
    } else {
        commands.push_back({widget.id, Words(widget.arg, "Words with blanks")});
    }
    return commands;
}

std::string Saver() {
    // The saver is expected beside the program named by NIMBOLO_BINARY.
    return (fs::path(std::getenv("NIMBOLO_BINARY")).parent_path() / "nimbolo-saver").string();
}

TEST(SaverDescriptionForHosts, HasWidgetsInTheFormEveryHostReads) {
    const SaverDescription description = ReadDescription();
    EXPECT_EQ(description.command, "--root");
    EXPECT_NE(description.description.find("\"nimbolo\""), std::string::npos)
        << "the description says where the full settings are edited";
    // A lower bound, so that a description read as nearly empty fails here rather than passing
    // every loop below with nothing checked.
    ASSERT_GE(description.widgets.size(), 10u);
    for (const Widget& widget : description.widgets) {
        for (const std::string& attribute : widget.attributes) {
            EXPECT_NE(attribute, "convert") << widget.id;
            EXPECT_NE(attribute, "arg-unset") << widget.id;
        }
        if (widget.kind == "number") {
            EXPECT_TRUE(IsWholeNumber(widget.low)) << widget.id;
            EXPECT_TRUE(IsWholeNumber(widget.high)) << widget.id;
            EXPECT_TRUE(IsWholeNumber(widget.defaultValue)) << widget.id;
        }
        if (widget.kind == "select") {
            // The first entry is the one a host starts with: it adds nothing.
            ASSERT_FALSE(widget.options.empty()) << widget.id;
            EXPECT_EQ(widget.options.front().argSet, "") << widget.id;
        }
    }
}

TEST(SaverDescriptionForHosts, EveryWidgetsCommandLineIsOneTheSaverAccepts) {
    const SaverDescription description = ReadDescription();
    // An existing picture in the source tree, so the file widget's command names a real file.
    const std::string picture = std::string(std::getenv("NIMBOLO_SOURCE_DIR")) + "/resources/about.bmp";
    int checked = 0;
    for (const Widget& widget : description.widgets) {
        for (const WidgetCommand& command : CommandsOf(widget, picture)) {
            std::vector<std::string> arguments = Words(description.command);
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            // `--help` is added after the widget's words; a command line the saver accepts must
            // still end with status 0. The range test below relies on a refused value giving
            // status 1 on the same kind of line.
            arguments.push_back("--help");
            const RunResult result = RunProgram(
                "/usr/bin/env",
                [&] {
                    // `env -u DISPLAY` runs the saver with DISPLAY removed from its environment.
                    std::vector<std::string> all{"-u", "DISPLAY", Saver()};
                    all.insert(all.end(), arguments.begin(), arguments.end());
                    return all;
                }(),
                20s);
            EXPECT_EQ(result.ExitStatus, std::optional<int>(0)) << command.label << ": " << result.Errors;
            ++checked;
        }
    }
    // With at least ten widgets, each of which gives one or more commands, this guards against the
    // loop having run far fewer commands than the description holds.
    EXPECT_GT(checked, 20);
}

TEST(SaverDescriptionForHosts, AWidgetAtItsDefaultLeavesTheSettingsAlone) {
    // Hosts leave out a widget's argument at its default value; the saver
    // given it anyway must show what the settings file's defaults give.
    Settings defaults;
    // A settings path that does not exist, so `defaults` holds what the loader gives with no file.
    LoadSettings(defaults, "/nonexistent/nimbolo.ini", "/opt/nimbolo/");
    for (const Widget& widget : ReadDescription().widgets) {
        if (widget.kind != "number") {
            continue;
        }
        std::vector<std::string> arguments{"--root"};
        const auto words = Words(widget.arg, widget.defaultValue);
        arguments.insert(arguments.end(), words.begin(), words.end());
        // Parsed in-process, with no child program. Every number widget at its default must give a
        // Run action.
        const SaverCommand command = ParseSaverCommandLine(arguments, std::nullopt);
        ASSERT_EQ(command.Action, SaverAction::Run) << widget.id << ": " << command.Problem;
        Settings settings = defaults;
        ApplySaverOverrides(command.Overrides, settings);
        // Applying the overrides of a default value must give settings equal to the untouched
        // defaults, field by field.
        EXPECT_EQ(settings, defaults) << widget.id << " at " << widget.defaultValue;
    }
}

// xscreensaver's settings program reads the description from its own folder
// only, so a slider shows the description's default, not the user's setting,
// and leaves the option out at that value. Each label says so; a choice that
// adds nothing names what it leaves as set.
TEST(SaverDescriptionForHosts, LabelsSayWhatADefaultLeavesAsSetInNimbolo) {
    for (const Widget& widget : ReadDescription().widgets) {
        SCOPED_TRACE(widget.id);
        if (widget.kind == "number") {
            EXPECT_NE(widget.label.find("at " + widget.defaultValue + ": as set in Nimbolo"),
                      std::string::npos)
                << widget.label;
        }
        if (widget.kind == "select") {
            // Relies on every select having options, which the first test asserts.
            const std::string first = widget.options.front().label;
            EXPECT_TRUE(first.ends_with(" as set in Nimbolo")) << first;
            // The first word names the setting the other entries choose.
            const std::string setting = first.substr(0, first.find(' '));
            for (const Option& option : widget.options) {
                EXPECT_FALSE(option.label.empty()) << option.id;
            }
            // The two sides must agree: only the `transparent` widget's first label may start with
            // Transparency, and that widget's must.
            EXPECT_EQ(widget.id == "transparent", setting == "Transparency") << first;
        }
    }
}

TEST(SaverDescriptionForHosts, AValueOutsideAWidgetsRangeIsRefused) {
    for (const Widget& widget : ReadDescription().widgets) {
        if (widget.kind != "number") {
            continue;
        }
        // One step outside each end: low 1 and high 100 give the values "0" and "101". std::stoi
        // relies on the first test having found whole numbers.
        for (const std::string& value :
             {std::to_string(std::stoi(widget.low) - 1), std::to_string(std::stoi(widget.high) + 1)}) {
            std::vector<std::string> arguments{"-u", "DISPLAY", Saver(), "--root"};
            const auto words = Words(widget.arg, value);
            arguments.insert(arguments.end(), words.begin(), words.end());
            arguments.push_back("--help");
            const RunResult result = RunProgram("/usr/bin/env", arguments, 20s);
            EXPECT_EQ(result.ExitStatus, std::optional<int>(1)) << widget.id << " at " << value;
            // The refusal must quote the offending value, e.g. "101", somewhere in the saver's
            // error output.
            EXPECT_NE(result.Errors.find(value), std::string::npos) << result.Errors;
        }
    }
}

} // namespace
} // namespace nimbolo::test
