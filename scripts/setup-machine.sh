#!/bin/sh
# Installs what the build and the tests need on Debian 12, when missing
# (npm fetches the embedded fonts at configure time).
set -eu

packages="cmake g++ make pkg-config ccache juce-modules-source juce-modules-source-data
libgtest-dev libbenchmark-dev libcpp-httplib-dev libxext-dev libxtst-dev xvfb xauth x11-apps strace"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

# npm may come with a Node.js installation of its own, which conflicts with
# Debian's npm package: judged by the command, not by the package.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
