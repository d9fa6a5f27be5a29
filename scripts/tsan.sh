#!/bin/sh
# Builds the tests with ThreadSanitizer in their own folder and runs the
# threading tests (or the ctest selection given with -R; other arguments go
# to ctest as well).
#
# Which tests run: every test whose full name (suite and test) contains one
# of the words below. A test of code that crosses threads joins by putting
# "Thread" in its name (say "...OnAnAudioThread", "...ReachTheMessageThread"),
# or "Concurrent" or "Race"; the other words select suites that predate the
# convention. Keep such tests short: they run once more here, slower.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/tsan}"
jobs=$(nproc)
selection="Thread|Concurrent|Race|Producers|MidiLearn|Rebinding|Gestures|SizeChanges|WaveTypeChange|SharedParameters"

"$root/scripts/setup-machine.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFENDRIL_BUILD_TESTS=ON -DFENDRIL_SANITIZE=thread
# Only what the tests need: the test program and the bundle the host tests load.
cmake --build "$build" -j "$jobs" --target fendril_tests Fendril_VST3

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp"
cd "$build"
# Without a selection of its own (-R), the arguments go to ctest along with ours.
case " $* " in *" -R "*) ;; *) set -- -R "$selection" "$@" ;; esac
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@"
