#!/bin/sh
# Builds the benchmarks in release mode and runs them; extra arguments go to
# the benchmark binary (for example --benchmark_filter=Fifo).
#
# With --smoke first: every case once, as briefly as it allows, under a
# time-out (FENDRIL_BENCH_SMOKE_SECONDS, 1200 by default); a case that hangs,
# crashes or reports an error fails the run. The figures go to
# build/bench/smoke.log and are shown only on a failure: they mean nothing
# at that length. CI runs this after the tests.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/bench}"

smoke=false
if [ "${1:-}" = "--smoke" ]; then
    smoke=true
    shift
fi

"$root/scripts/setup-machine.sh"
dpkg-query -W libbenchmark-dev >/dev/null

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENDRIL_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target fendril_bench

# The editor benchmarks open windows: without a display they run on a virtual one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    set -- xvfb-run -a -s "-screen 0 1920x1080x24" "$root/tests/support/isolated-home" "$build/bin/fendril_bench" "$@"
else
    set -- "$root/tests/support/isolated-home" "$build/bin/fendril_bench" "$@"
fi

if ! $smoke; then
    exec "$@"
fi

log="$build/smoke.log"
start=$(date +%s)
if timeout --kill-after=30 "${FENDRIL_BENCH_SMOKE_SECONDS:-1200}" "$@" --benchmark_min_time=0.000001 >"$log" 2>&1; then
    echo "bench smoke run: every case ran ($(($(date +%s) - start)) s)"
else
    status=$?
    tail -n 60 "$log"
    [ "$status" -eq 124 ] && echo "bench smoke run: timed out; the last case shown above did not end"
    echo "bench smoke run failed (status $status)"
    exit 1
fi
