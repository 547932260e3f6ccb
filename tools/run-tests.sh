#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under a virtual display,
# then says how long each step took and which tests took longest.
set -euo pipefail
cd "$(dirname "$0")/.."

# A test that fails is run again, up to three times in all: a few tests of
# the whole program still depend on the order of events on a loaded machine
# (listed in the open issues). A fault that fails every time stays red.
#
# Most tests spend their time waiting on timers and the simulated hardware,
# not computing, so more of them run at once than there are cores.
jobs="${TEST_JOBS:-$(( $(nproc) * 3 ))}"

started=$SECONDS
bash tools/install-deps.sh
installed=$SECONDS
bash tools/build.sh
built=$SECONDS

log=build/Testing/ctest-output.log
mkdir -p build/Testing
set +e
(cd build && xvfb-run -a -s "-screen 0 1920x1080x24" \
     ctest --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:3) 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
tested=$SECONDS

# The summary never changes the result: that is ctest's alone.
echo
echo "Slowest tests:"
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" \
    | sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*$/\2 \1/' \
    | sort -rn | awk 'NR <= 15 { printf "  %8.2f s  %s\n", $1, $2 }' || true

echo
echo "Time taken: install $(( installed - started )) s, build $(( built - installed )) s," \
     "tests $(( tested - built )) s ($jobs at once on $(nproc) cores), all $(( tested - started )) s"
if command -v ccache > /dev/null; then
    ccache -s 2>/dev/null | awk '/Hits|Misses/ && n < 2 { print "  ccache " $0; n++ }' || true
fi

exit "$status"
