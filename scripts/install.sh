#!/bin/sh
# Builds the plug-in, installs "BV Fendril.vst3" into ~/.vst3 and loads the
# installed bundle through the host tool.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FENDRIL_BUILD_DIR:-$root/build/release}"
jobs=$(nproc)

"$root/scripts/setup-machine.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target Fendril_VST3 fendril-host

bundle="$build/Fendril_artefacts/Release/VST3/BV Fendril.vst3"
target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "$target/BV Fendril.vst3"
cp -R "$bundle" "$target/"

echo "Installed $target/BV Fendril.vst3"
"$build/bin/fendril-host" info "$target/BV Fendril.vst3"
