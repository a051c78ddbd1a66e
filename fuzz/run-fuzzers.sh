#!/bin/sh
# Runs libFuzzer targets one after another for a given time each and prints,
# per target, the executions and the findings (crash, leak, timeout and
# out-of-memory inputs, kept in <build>/fuzz/findings/<target>/).
# Usage: fuzz/run-fuzzers.sh <fuzz build folder> <seconds> [target...]
set -eu
bin=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
targets=${*:-"fuzz_ini fuzz_settings fuzz_conversions fuzz_picture fuzz_command_line"}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for target in $targets; do
    name=${target#fuzz_}
    corpus=$bin/corpus/$name
    findings=$bin/findings/$name
    mkdir -p "$corpus" "$findings"
    log=$bin/$target.log
    # The working corpus grows in the build folder; the seeds in the
    # repository stay small.
    "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$source_dir/corpus/$name" >"$log" 2>&1 || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(find "$findings" -type f | wc -l)
    echo "$target: ${runs:-?} executions in ${seconds} s, $found findings (log: $log)"
    if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
        failed=1
    fi
done
exit $failed
