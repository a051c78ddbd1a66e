# Routines the benchmark scripts share; sourced by them, not run.

# The run time of a process so far, in microseconds: the scheduler's own
# count, summed over the process's threads.
cpu_us() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d", sum / 1000 }'
}

# Starts a private Xvfb with one screen of GEOMETRY (1920x1080x24 unless
# given) and any further server options; sets DISPLAY and xvfb_pid. The
# caller stops the server (kill "$xvfb_pid").
start_xvfb() {
    local geometry="${1:-1920x1080x24}"
    shift || true
    exec 3< <(Xvfb -displayfd 1 -screen 0 "$geometry" "$@" -nolisten tcp -noreset +extension MIT-SHM 2>/dev/null &
              echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r display_number <&3
    export DISPLAY=":$display_number"
}
