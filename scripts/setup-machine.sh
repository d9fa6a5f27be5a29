#!/bin/sh
# Installs what the build and the tests need on Debian 12, when missing.
set -eu

packages="cmake g++ make pkg-config ccache juce-modules-source juce-modules-source-data
libgtest-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth x11-apps"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
