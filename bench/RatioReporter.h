// Ratios against a baseline measured in the same run: a console reporter that
// keeps each benchmark's time per iteration (the median when repeated), and
// the line that compares two of them with a goal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nimbolo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool median = false;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            Times& entry = times[run.run_name.function_name];
            if (median || (run.run_type == Run::RT_Iteration && !entry.median)) {
                // In seconds, whatever unit the benchmark reports in.
                const double unitsPerSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
                entry = {run.GetAdjustedRealTime() / unitsPerSecond,
                         run.GetAdjustedCPUTime() / unitsPerSecond, median};
                for (const auto& [counter, value] : run.counters) {
                    counters[run.run_name.function_name][counter] = value.value;
                }
            }
        }
    }

    std::map<std::string, Times> times;
    // Each benchmark's counters, from the same run as its times.
    std::map<std::string, std::map<std::string, double>> counters;
};

// CPU time is the fairer measure on a shared machine; wall-clock time is shown
// beside it. A goal of 0 marks a ratio shown for scale only; a strict goal
// must be undercut, any other one reached.
inline void PrintRatio(const RatioReporter& reporter, const char* name, const char* baseline, double goal,
                       bool strict) {
    const auto measured = reporter.times.find(name);
    const auto base = reporter.times.find(baseline);
    if (measured == reporter.times.end() || base == reporter.times.end() || base->second.cpu <= 0 ||
        base->second.real <= 0) {
        return;
    }
    const double cpu = measured->second.cpu / base->second.cpu;
    const double real = measured->second.real / base->second.real;
    std::printf("%-32s / %-22s  cpu %5.2f  (wall %5.2f)", name, baseline, cpu, real);
    if (goal > 0) {
        const bool met = strict ? cpu < goal : cpu <= goal;
        std::printf("   goal %s %.1f  %s", strict ? "<" : "<=", goal, met ? "met" : "MISSED");
    } else {
        std::printf("   for scale");
    }
    std::printf("\n");
}

// A ratio a benchmark measured itself against a baseline it interleaves with
// its work (a counter), against a goal it must reach.
inline void PrintCounterRatio(const RatioReporter& reporter, const char* name, const char* counter,
                              const char* baseline, double goal) {
    const auto measured = reporter.counters.find(name);
    if (measured == reporter.counters.end()) {
        return;
    }
    const auto value = measured->second.find(counter);
    if (value == measured->second.end() || value->second <= 0) {
        return;
    }
    std::printf("%-32s / %s  cpu %5.2f   goal <= %.1f  %s\n", name, baseline, value->second, goal,
                value->second <= goal ? "met" : "MISSED");
}

} // namespace nimbolo::bench
