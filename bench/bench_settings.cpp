// Settings files far larger than any real one (tens of megabytes of line
// feeds, or of short key lines): loading and saving take time and memory in
// proportion to the file, against reading and writing the same bytes.
//
// Time (goals): LoadSettings within 4 times reading the file, SaveSettings
// (read, edit, write in place) within 4 times reading and rewriting the same
// bytes, and the save's growth from 50 to 100 MB within 1.5 times the
// rewrite's growth (a linear save: 1).
// Memory (goals): the peak resident size of a child process that loads the
// file (1.5), or loads and saves it as the setup dialog does (3), beyond that
// of a child that only reads it, as a multiple of the file's size.
#include "RatioReporter.h"

#include "settings/Settings.h"
#include "settings/TextFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nimbolo::LoadSettings;
using nimbolo::ReadTextFile;
using nimbolo::ReplaceFileAtomically;
using nimbolo::SaveSettings;
using nimbolo::Settings;

constexpr std::size_t MiB = 1024 * 1024;

enum class Content { LineFeeds, ShortKeys };

std::string PathFor(std::size_t megabytes, Content content) {
    const char* kind = content == Content::LineFeeds ? "lf" : "keys";
    return "/tmp/nimbolo-bench-settings-" + std::to_string(getpid()) + "-" + kind + "-" +
           std::to_string(megabytes) + ".ini";
}

// The file for a size and content, written once per process.
std::string FileFor(std::size_t megabytes, Content content) {
    const std::string path = PathFor(megabytes, content);
    if (access(path.c_str(), F_OK) != 0) {
        std::string text = "[nimbolo]\nUserText=Big\n";
        const std::string unit = content == Content::LineFeeds ? "\n" : "k=\n";
        text.reserve(megabytes * MiB + unit.size());
        while (text.size() < megabytes * MiB) {
            text += unit;
        }
        ReplaceFileAtomically(path, text);
    }
    return path;
}

const std::string AppPath = "/tmp/";

void SetBytes(benchmark::State& state, std::size_t megabytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * megabytes * MiB));
}

void ReadFile(benchmark::State& state, std::size_t megabytes, Content content) {
    const std::string path = FileFor(megabytes, content);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadTextFile(path).text.data());
    }
    SetBytes(state, megabytes);
}

void LoadFile(benchmark::State& state, std::size_t megabytes, Content content) {
    const std::string path = FileFor(megabytes, content);
    for (auto _ : state) {
        Settings settings;
        LoadSettings(settings, path, AppPath);
        benchmark::DoNotOptimize(settings.UserText.data());
    }
    SetBytes(state, megabytes);
}

void RewriteFile(benchmark::State& state, std::size_t megabytes, Content content) {
    const std::string path = FileFor(megabytes, content);
    for (auto _ : state) {
        const std::string text = ReadTextFile(path).text;
        if (!ReplaceFileAtomically(path, text).empty()) {
            state.SkipWithError("the file could not be written");
        }
    }
    SetBytes(state, megabytes);
}

void SaveFile(benchmark::State& state, std::size_t megabytes, Content content) {
    const std::string path = FileFor(megabytes, content);
    Settings settings;
    LoadSettings(settings, path, AppPath);
    int round = 0;
    for (auto _ : state) {
        // A changed value each time, as after the user's edits.
        settings.Playspeed = static_cast<std::int16_t>(1 + round++ % 100);
        if (!SaveSettings(settings, path)) {
            state.SkipWithError("the settings could not be saved");
        }
    }
    SetBytes(state, megabytes);
}

void ReadLineFeeds100(benchmark::State& state) {
    ReadFile(state, 100, Content::LineFeeds);
}
void LoadLineFeeds100(benchmark::State& state) {
    LoadFile(state, 100, Content::LineFeeds);
}
void RewriteLineFeeds100(benchmark::State& state) {
    RewriteFile(state, 100, Content::LineFeeds);
}
void SaveLineFeeds100(benchmark::State& state) {
    SaveFile(state, 100, Content::LineFeeds);
}
void ReadLineFeeds50(benchmark::State& state) {
    ReadFile(state, 50, Content::LineFeeds);
}
void LoadLineFeeds50(benchmark::State& state) {
    LoadFile(state, 50, Content::LineFeeds);
}
void RewriteLineFeeds50(benchmark::State& state) {
    RewriteFile(state, 50, Content::LineFeeds);
}
void SaveLineFeeds50(benchmark::State& state) {
    SaveFile(state, 50, Content::LineFeeds);
}
void ReadShortKeys50(benchmark::State& state) {
    ReadFile(state, 50, Content::ShortKeys);
}
void LoadShortKeys50(benchmark::State& state) {
    LoadFile(state, 50, Content::ShortKeys);
}
void RewriteShortKeys50(benchmark::State& state) {
    RewriteFile(state, 50, Content::ShortKeys);
}
void SaveShortKeys50(benchmark::State& state) {
    SaveFile(state, 50, Content::ShortKeys);
}

BENCHMARK(ReadLineFeeds100)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(LoadLineFeeds100)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RewriteLineFeeds100)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(SaveLineFeeds100)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReadLineFeeds50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(LoadLineFeeds50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RewriteLineFeeds50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(SaveLineFeeds50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReadShortKeys50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(LoadShortKeys50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RewriteShortKeys50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(SaveShortKeys50)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The peak resident size, in bytes, of a child process that runs `work`.
std::size_t ChildPeak(const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
        return 0;
    }
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// Peak memory over the reading baseline, as a multiple of the file's size.
bool ReportMemory(std::size_t megabytes, Content content, double loadGoal, double saveGoal) {
    const std::string path = FileFor(megabytes, content);
    const double size = static_cast<double>(megabytes * MiB);
    const std::size_t read = ChildPeak([&] { benchmark::DoNotOptimize(ReadTextFile(path).text.data()); });
    const std::size_t load = ChildPeak([&] {
        Settings settings;
        LoadSettings(settings, path, AppPath);
    });
    const std::size_t save = ChildPeak([&] {
        Settings settings;
        LoadSettings(settings, path, AppPath);
        settings.Playspeed = 42;
        if (!SaveSettings(settings, path)) {
            std::_Exit(1);
        }
    });
    if (read == 0 || load == 0 || save == 0) {
        std::printf("memory of %zu MB %s: a child failed\n", megabytes,
                    content == Content::LineFeeds ? "of line feeds" : "of short keys");
        return false;
    }
    const double readMultiple = static_cast<double>(read) / size;
    const auto beyond = [&](std::size_t peak) {
        return (static_cast<double>(peak) - static_cast<double>(read)) / size;
    };
    const bool met = beyond(load) <= loadGoal && beyond(save) <= saveGoal;
    std::printf("memory, %zu MB %-15s read alone %5.2f x file; beyond it: load %5.2f x (goal <= %.1f), "
                "load and save %5.2f x (goal <= %.1f)  %s\n",
                megabytes, content == Content::LineFeeds ? "of line feeds," : "of short keys,", readMultiple,
                beyond(load), loadGoal, beyond(save), saveGoal, met ? "met" : "MISSED");
    return met;
}

// How much more the save's time grows from 50 to 100 MB than rewriting the
// same bytes does (CPU time): 1 for a save linear in the file's size.
bool PrintGrowth(const nimbolo::bench::RatioReporter& reporter, double goal) {
    const auto cpu = [&](const char* name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second.cpu;
    };
    const double save = cpu("SaveLineFeeds100") * cpu("RewriteLineFeeds50");
    const double rewrite = cpu("SaveLineFeeds50") * cpu("RewriteLineFeeds100");
    if (save <= 0 || rewrite <= 0) {
        return false;
    }
    const double growth = save / rewrite;
    std::printf("%-32s / %-22s  cpu %5.2f   goal <= %.1f  %s\n", "save growth 50 -> 100 MB", "rewrite growth",
                growth, goal, growth <= goal ? "met" : "MISSED");
    return growth <= goal;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    nimbolo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    using nimbolo::bench::PrintRatio;
    PrintRatio(reporter, "LoadLineFeeds50", "ReadLineFeeds50", 4.0, false);
    PrintRatio(reporter, "SaveLineFeeds50", "RewriteLineFeeds50", 4.0, false);
    PrintRatio(reporter, "LoadShortKeys50", "ReadShortKeys50", 4.0, false);
    PrintRatio(reporter, "SaveShortKeys50", "RewriteShortKeys50", 4.0, false);
    // Linear: from 50 to 100 MB the save grows as rewriting the bytes grows.
    PrintRatio(reporter, "SaveLineFeeds100", "SaveLineFeeds50", 0, false);
    PrintRatio(reporter, "RewriteLineFeeds100", "RewriteLineFeeds50", 0, false);
    const bool linear = PrintGrowth(reporter, 1.5);
    bool met = ReportMemory(50, Content::LineFeeds, 1.5, 3.0);
    met = ReportMemory(50, Content::ShortKeys, 1.5, 3.0) && met;
    for (const Content content : {Content::LineFeeds, Content::ShortKeys}) {
        for (const std::size_t megabytes : {std::size_t{50}, std::size_t{100}}) {
            std::remove(PathFor(megabytes, content).c_str());
        }
    }
    benchmark::Shutdown();
    return met && linear ? 0 : 1;
}
