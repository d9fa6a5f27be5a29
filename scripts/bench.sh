#!/bin/sh
# Builds the benchmarks in release mode and runs them; extra arguments go to
# the benchmark binary (for example --benchmark_filter=Fifo).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/bench}"

"$root/scripts/setup-machine.sh"
dpkg-query -W libbenchmark-dev >/dev/null

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENDRIL_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target fendril_bench

# The editor benchmarks open windows: without a display they run on a virtual one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$root/tests/support/isolated-home" "$build/bin/fendril_bench" "$@"
fi
"$root/tests/support/isolated-home" "$build/bin/fendril_bench" "$@"
