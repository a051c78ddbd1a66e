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
            if (run.run_type == Run::RT_Iteration) {
                for (const auto& [counter, value] : run.counters) {
                    repetitionCounters[run.run_name.function_name][counter].push_back(value.value);
                }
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
    // Each benchmark's counters from every repetition, in order.
    std::map<std::string, std::map<std::string, std::vector<double>>> repetitionCounters;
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

// The entry `counter` of benchmark `name` in a table of counters, or null.
template <typename Value>
const Value* FindCounter(const std::map<std::string, std::map<std::string, Value>>& table, const char* name,
                         const char* counter) {
    const auto measured = table.find(name);
    if (measured == table.end()) {
        return nullptr;
    }
    const auto value = measured->second.find(counter);
    return value == measured->second.end() ? nullptr : &value->second;
}

// A ratio a benchmark measured itself against a baseline it interleaves with
// its work (a counter), against a goal it must reach.
inline void PrintCounterRatio(const RatioReporter& reporter, const char* name, const char* counter,
                              const char* baseline, double goal) {
    const double* value = FindCounter(reporter.counters, name, counter);
    if (value == nullptr || *value <= 0) {
        return;
    }
    std::printf("%-32s / %s  cpu %5.2f   goal <= %.1f  %s\n", name, baseline, *value, goal,
                *value <= goal ? "met" : "MISSED");
}

// A ratio a benchmark measured itself in every repetition (a counter), as a
// range, against a goal: met only when every repetition reaches it and there
// were at least three. A goal of 0 marks a ratio shown for scale.
inline void PrintCounterVerdict(const RatioReporter& reporter, const char* name, const char* counter,
                                const char* baseline, double goal) {
    const std::vector<double>* values = FindCounter(reporter.repetitionCounters, name, counter);
    if (values == nullptr || values->empty()) {
        return;
    }
    double low = values->front();
    double high = low;
    for (const double value : *values) {
        low = value < low ? value : low;
        high = value > high ? value : high;
    }
    const std::string measured = std::string(name) + " " + counter;
    std::printf("%-32s / %s  cpu %5.2f .. %5.2f over %zu", measured.c_str(), baseline, low, high,
                values->size());
    if (goal > 0) {
        const bool met = values->size() >= 3 && high <= goal && low > 0;
        std::printf("   goal <= %.1f  %s", goal, met ? "met" : "MISSED");
    } else {
        std::printf("   for scale");
    }
    std::printf("\n");
}

} // namespace nimbolo::bench
