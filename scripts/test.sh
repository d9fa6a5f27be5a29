#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test under a virtual display. Extra arguments go to ctest.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/test}"
jobs=$(nproc)

"$root/scripts/setup-machine.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFENDRIL_BUILD_TESTS=ON "-DFENDRIL_SANITIZE=address,undefined"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:suppressions=$root/tests/support/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/support/ubsan.supp"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@"
