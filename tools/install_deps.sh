#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
need=""
have() { command -v "$1" >/dev/null 2>&1; }
pkg_missing() { ! dpkg -s "$1" >/dev/null 2>&1; }
have g++ || need="$need g++"
have cmake || need="$need cmake"
have make || need="$need make"
have objdump || need="$need binutils"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
have python3 || need="$need python3"
have dosbox || need="$need dosbox"
have Xvfb || need="$need xvfb"
have xdotool || need="$need xdotool"
have clang++ || need="$need clang"  # make fuzz (libFuzzer)
[ -z "$need" ] && exit 0
echo "installing:$need"
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $need >/dev/null
