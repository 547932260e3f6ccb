#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan + UBSan, build-asan) and
# runs each for a bounded time, a few at once, from the seeds in fuzz/seeds.
#   tools/fuzz.sh [seconds per target] [target ...]
# Environment: PARALLEL (targets at once, default 3), RUNS (executions per
# target, default 1000000: a target stops at whichever bound comes first),
# JOBS (build jobs, default 4).
# Findings are left in build-asan/fuzz-findings/<target>; the exit status is
# non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
shift || true
parallel="${PARALLEL:-3}"
runs="${RUNS:-1000000}"
jobs="${JOBS:-4}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

bash tools/install-deps.sh
if ! command -v clang++ > /dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends clang
fi

CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_BUILD_FUZZ=ON -DKV_BUILD_BENCH=OFF > /dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for f in fuzz/*Fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

cmake --build build-asan -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
out=build-asan/fuzz-runs
rm -rf "$out"
mkdir -p "$out"

run_one()
{
    local t="$1"
    local corpus="build-asan/fuzz-corpus/$t" findings="build-asan/fuzz-findings/$t"
    mkdir -p "$corpus" "$findings"
    cp -n fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true
    if "build-asan/fuzz/$t" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=4096 \
            -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" > "$out/$t.log" 2>&1; then
        echo ok > "$out/$t.status"
    else
        echo FAILED > "$out/$t.status"
    fi
}

running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

status=0
printf "%-22s %-7s %12s %8s %8s %8s\n" target result executions cov ft seconds
for t in "${targets[@]}"; do
    result=$(cat "$out/$t.status" 2>/dev/null || echo missing)
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo "?")
    secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$t.log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo "?")
    last=$(grep -E '^#[0-9]+' "$out/$t.log" | tail -1)
    cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo "?")
    ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo "?")
    printf "%-22s %-7s %12s %8s %8s %8s\n" "$t" "$result" "$execs" "$cov" "$ft" "$secs"
    [ "$result" = ok ] || status=1
done
exit $status
