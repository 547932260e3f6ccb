#!/usr/bin/env bash
# Sanitizer builds of the tests, each in a build folder of its own:
#   tools/sanitize.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite (build-asan)
#   tools/sanitize.sh tsan   ThreadSanitizer, the device and engine tests (build-tsan)
# Both use clang, and JUCE's modules are compiled with the same flags. The
# ASan build is the one tools/fuzz.sh uses, so the two share one JUCE compile.
#
# CI runs neither: each is a second full build of the framework, 30-40 minutes
# on two cores. Run them by hand before landing work on threads, lifetimes or
# parsers. On a shared machine, set JOBS and run one test binary at a time
# under the test lock instead of the whole ctest, e.g.
#   flock /tmp/kv-tests.lock xvfb-run -a build-asan/tests/tests_engine
# (with the ASAN_OPTIONS below; KV_TEST_BINARY_DIR=build-asan for the
# second-copy tests, which start the sanitized program itself).
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-}"
jobs="${JOBS:-4}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

bash tools/install-deps.sh
if ! command -v clang++ > /dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends clang
fi

case "$kind" in
    asan)
        CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKV_BUILD_FUZZ=ON -DKV_BUILD_BENCH=OFF
        cmake --build build-asan -j"$jobs"
        export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        cd build-asan
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j"$jobs" --timeout 1200
        ;;
    tsan)
        CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKV_SANITIZE=thread -DKV_BUILD_BENCH=OFF
        cmake --build build-tsan -j"$jobs" --target tests_device tests_engine
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
        export KV_TEST_BINARY_DIR="$PWD/build-tsan"
        status=0
        for t in tests_device tests_engine; do
            xvfb-run -a -s "-screen 0 1920x1080x24" "build-tsan/tests/$t" || status=1
        done
        exit $status
        ;;
    *)
        echo "usage: $0 asan|tsan" >&2
        exit 2
        ;;
esac
