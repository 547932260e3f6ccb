#!/usr/bin/env bash
# Measures what starting and idling costs: for each program given (default:
# the build's), starts it on a virtual display with a fresh data root and no
# MIDI or sound device, and prints
#   - the CPU time (user + system) from launch until the main window shows
#     (the least of START_RUNS starts),
#   - the CPU used over the idle seconds after that, as a share of one core,
#   - the resident memory at the end.
# Baseline rows come first: `true` (process start only) and, when built, an
# empty JUCE window (bench/IdleBaselineWindow.cpp). Compare an
# older build by passing both binaries:
#   bash tools/measure-startup.sh build-old/src/"Korvelline Utility" build/src/"Korvelline Utility"
# IDLE_SECONDS (default 30) sets the idle window; START_RUNS (default 5) the
# number of starts whose least CPU time is printed (the idle figure and RSS
# come from the first). A tool for people: CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."

idle_seconds="${IDLE_SECONDS:-30}"
runs="${START_RUNS:-5}"
title="${WINDOW_TITLE:-Korvelline Utility}"
[ $# -gt 0 ] || set -- "build/src/Korvelline Utility"

ticks=$(getconf CLK_TCK)
display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
workdir=$(mktemp -d)
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$workdir"; }
trap cleanup EXIT
for _ in $(seq 100); do xwininfo -root -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done

# CPU seconds (user + system) of a running process.
# (The name field may hold spaces: count from the bracket that closes it.)
cpu_of() { sed 's/.*) //' "/proc/$1/stat" | awk -v t="$ticks" '{ printf "%.3f", ($12 + $13) / t }'; }
rss_of() { awk '/VmRSS/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"; }
window_shown() {
    local id
    for id in $(xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$title\": (" | awk '{ print $1 }'); do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
    done
    return 1
}

printf '%-40s %14s %14s %12s\n' "program" "start CPU s" "idle % core" "RSS"


# Starts the program once with a fresh data root; sets start_cpu (empty when
# the window never showed) and leaves it running as $pid.
launch() {
    local root="$workdir/root-$RANDOM$RANDOM"
    mkdir -p "$root"
    DISPLAY="$display" KORVELLINE_DATA_ROOT="$root" "$1" >/dev/null 2>&1 &
    pid=$!
    start_cpu=""
    for _ in $(seq 3000); do
        if window_shown; then start_cpu=$(cpu_of "$pid"); break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
}

stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

baseline_start=$( { /usr/bin/time -f "%U %S" true; } 2>&1 | awk '{ printf "%.3f", $1 + $2 }')
printf '%-40s %14s %14s %12s\n' "true (process start)" "$baseline_start" "-" "-"

# An empty JUCE window of the same title: the framework's own floor.
baseline_window="build/bench/bench_IdleBaselineWindow"
[ -x "$baseline_window" ] && set -- "$baseline_window" "$@"

for program in "$@"; do
    # On a busy machine one start can take much longer than another: the
    # least of a few starts is the figure.
    best=""
    idle="-"
    rss="-"
    for run in $(seq "$runs"); do
        launch "$program"
        [ -n "$start_cpu" ] || { stop; continue; }
        if [ -z "$best" ] || awk -v a="$start_cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$start_cpu; fi
        if [ "$run" = 1 ]; then
            sleep "$idle_seconds"
            idle=$(awk -v a="$start_cpu" -v b="$(cpu_of "$pid")" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 * (b - a) / s }')
            rss=$(rss_of "$pid")
        fi
        stop
    done
    label=$program
    [ ${#label} -le 40 ] || label="...${label: -37}"
    printf '%-40s %14s %14s %12s\n' "$label" "${best:--}" "$idle" "$rss"
done
