#!/bin/sh
# Builds the tests with ThreadSanitizer in their own folder and runs the
# threading tests (or the ctest selection given as arguments).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/tsan}"
jobs=$(nproc)

"$root/scripts/setup-machine.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFENDRIL_BUILD_TESTS=ON -DFENDRIL_SANITIZE=thread
cmake --build "$build" -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp"
cd "$build"
if [ $# -eq 0 ]; then set -- -R "Concurrent|Producers|AnyThread|Race|Thread|MidiLearn|Rebinding|Gestures|SizeChanges|WaveTypeChange|SharedParameters"; fi
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@"
