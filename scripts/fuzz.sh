#!/bin/sh
# Builds one fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs it for SECONDS:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a name from fuzz/CMakeLists.txt (host_state, json_reply, ...).
# The run starts from the seeds in fuzz/corpus/TARGET (read only) and keeps
# what it finds in build/fuzz/corpus/TARGET; crashes are written to
# build/fuzz/findings/TARGET. Each input may take at most one second.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2; exit 2; }
target=$1; seconds=$2; shift 2
build="${FENDRIL_FUZZ_BUILD_DIR:-$root/build/fuzz}"

"$root/scripts/setup-machine.sh"
for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DFENDRIL_BUILD_FUZZ=ON "-DFENDRIL_SANITIZE=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "fuzz_$target"

work="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$work" "$findings"
set -- -max_total_time="$seconds" -timeout=1 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$@"
[ -f "$root/fuzz/dict/$target.dict" ] && set -- -dict="$root/fuzz/dict/$target.dict" "$@"

# A small quarantine: recycling the default 256 MB of freed blocks at once can
# take a large part of the one second an input has on a busy machine.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The temporary home lives in memory where there is a tmpfs: targets that save
# files would otherwise time out on a busy disk's fsync, not on their input.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
exec "$root/tests/support/isolated-home" "$build/fuzz/fuzz_$target" "$@" "$work" "$root/fuzz/corpus/$target"
