// render_show: runs a show without a display and writes its frames as PNG
// files, for looking at the engine's output and for the README's pictures.
//
//   render_show [--settings FILE] [--set Key=Value]... [--size WxH]
//               [--frames N] [--every K] [--seed S] [--preview] [--out DIR]
//
// Settings come from FILE's [nimbolo] section (or the defaults), with --set
// overriding single keys. The show runs N frames (default 60) at WIDTH x
// HEIGHT (default 800x600); every K-th frame and the last one are written to
// DIR (default the current folder) as frame-0001.png and so on.
#include "HeadlessShow.h"
#include "RenderShowSettings.h"

#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "common/Random.h"
#include "support/FakeSystemServices.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// With every at 0 only the last frame is written; "." writes into the current folder.
struct Options {
    std::string settingsFile;
    std::vector<std::string> overrides;
    int width = 800;
    int height = 600;
    int frames = 60;
    int every = 0;
    unsigned long long seed = 1;
    bool preview = false;
    QString outputFolder = QStringLiteral(".");
};

// Prints the problem and the usage and exits with status 2, so a failed check never returns to its
// caller.
[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "render_show: %s\nusage: render_show [--settings FILE] [--set Key=Value]... [--size WxH] "
                 "[--frames N] [--every K] [--seed S] [--preview] [--out DIR]\n",
                 problem);
    std::exit(2);
}

// The whole text must be a decimal number from 1 to 100000: "600" gives 600, while "", "0" and
// "12px" end the program through Usage.
int PositiveNumber(const char* text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 100000) {
        Usage(what);
    }
    return static_cast<int>(value);
}

// Options may come in any order; a later one replaces an earlier one, except --set, whose values
// are kept in order.
Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the argument after the option and advances i past it, so the loop does not read it
        // as an option; an option with nothing after it exits.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage(("missing value after " + argument).c_str());
            }
            return argv[++i];
        };
        if (argument == "--settings") {
            options.settingsFile = value();
        } else if (argument == "--set") {
            options.overrides.emplace_back(value());
        } else if (argument == "--size") {
            // "1024x768" splits at the first 'x' into 1024 and 768; "1024x" fails as a bad height.
            const std::string size = value();
            const auto x = size.find('x');
            if (x == std::string::npos) {
                Usage("--size takes WIDTHxHEIGHT");
            }
            options.width = PositiveNumber(size.substr(0, x).c_str(), "bad width");
            options.height = PositiveNumber(size.substr(x + 1).c_str(), "bad height");
        } else if (argument == "--frames") {
            options.frames = PositiveNumber(value(), "bad frame count");
        } else if (argument == "--every") {
            options.every = PositiveNumber(value(), "bad interval");
        } else if (argument == "--seed") {
            options.seed = std::strtoull(value(), nullptr, 10);
        } else if (argument == "--preview") {
            options.preview = true;
        } else if (argument == "--out") {
            options.outputFolder = QString::fromLocal8Bit(value());
        } else {
            Usage(("unknown argument " + argument).c_str());
        }
    }
    return options;
}

// The file as the program reads it, with the overrides written into its
// [nimbolo] section.
std::string SettingsText(const Options& options) {
    // Without --settings the text is empty, so only the overrides, or else the defaults, are
    // loaded.
    std::string fileText;
    if (!options.settingsFile.empty()) {
        QFile file(QString::fromStdString(options.settingsFile));
        if (!file.open(QIODevice::ReadOnly)) {
            Usage(("cannot read " + options.settingsFile).c_str());
        }
        fileText = file.readAll().toStdString();
    }
    const auto text = nimbolo::test::RenderShowSettingsText(fileText, options.overrides);
    // Nothing comes back only when an override is not Key=Value or a settings line cannot hold it.
    if (!text) {
        Usage("--set takes Key=Value on one line");
    }
    return *text;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication exists, so frames render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Parsing follows the application's construction, so Qt has already taken its own options out
    // of argv.
    const Options options = Parse(argc, argv);

    // The composed text is written to a temporary file and loaded by LoadSettings, so it is read
    // exactly as a settings file; the inner block closes the file before it is read.
    QTemporaryDir scratch;
    const QString settingsPath = scratch.filePath(QStringLiteral("nimbolo.ini"));
    {
        QFile file(settingsPath);
        if (!file.open(QIODevice::WriteOnly)) {
            Usage("cannot write a temporary settings file");
        }
        file.write(QByteArray::fromStdString(SettingsText(options)));
    }
    nimbolo::Settings settings;
    nimbolo::LoadSettings(settings, settingsPath.toStdString(), QDir::currentPath().toStdString() + "/");

    nimbolo::ShowState state;
    state.PreviewMode = options.preview ? std::int16_t{-1} : std::int16_t{0};
    nimbolo::Random random(options.seed);
    nimbolo::FakeSystemServices services;
    nimbolo::ShowContext show{settings, state, random, services};

    if (!QDir().mkpath(options.outputFolder)) {
        Usage("cannot create the output folder");
    }
    int written = 0;
    // Frames are numbered from 1. With --frames 60 --every 25, frames 25, 50 and 60 are written,
    // as frame-0025.png and so on; returning false on the last frame stops the show.
    nimbolo::test::HeadlessShow headless(options.width, options.height, [&](int frame, const QImage& image) {
        const bool last = frame >= options.frames;
        if (last || (options.every > 0 && frame % options.every == 0)) {
            const QString name = QStringLiteral("frame-%1.png").arg(frame, 4, 10, QLatin1Char('0'));
            if (!image.save(QDir(options.outputFolder).filePath(name))) {
                std::fprintf(stderr, "render_show: cannot write %s\n", qPrintable(name));
                // A failed write exits with status 1, apart from the usage errors' 2.
                std::exit(1);
            }
            ++written;
        }
        return !last;
    });
    // Returns once the show has stopped; FramesShown counts every frame handed to the callback,
    // written or not.
    headless.Run(show);
    std::printf("%d frames rendered, %d written to %s\n", headless.FramesShown(), written,
                qPrintable(options.outputFolder));
    return 0;
}
