#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
need=""
have() { command -v "$1" >/dev/null 2>&1; }
pkg_missing() { ! dpkg -s "$1" >/dev/null 2>&1; }
have g++ || need="$need g++"
have cmake || need="$need cmake"
have make || need="$need make"
have ninja || need="$need ninja-build"
have objdump || need="$need binutils"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
have python3 || need="$need python3"
have dosbox || need="$need dosbox"
have Xvfb || need="$need xvfb"
have xdotool || need="$need xdotool"
have mcopy || need="$need mtools"  # the FAT image of dosbox_fat_saves
# orvo-voice: espeak-ng linked in, its voices, speech-dispatcher's client.
[ -f /usr/include/espeak-ng/speak_lib.h ] || need="$need libespeak-ng-dev"
pkg_missing espeak-ng-data && need="$need espeak-ng-data"
[ -f /usr/include/speech-dispatcher/libspeechd.h ] || need="$need libspeechd-dev"
# make bench-voice: Google Benchmark, and the espeak-ng program it is timed against.
[ -f /usr/include/benchmark/benchmark.h ] || need="$need libbenchmark-dev"
have espeak-ng || need="$need espeak-ng"
have clang++ || need="$need clang"  # make fuzz (libFuzzer)
# The man pages (from each tool's --help); make deb's dependency list.
have help2man || need="$need help2man"
have dpkg-shlibdeps || need="$need dpkg-dev"
have man || need="$need man-db"
[ -z "$need" ] && exit 0
echo "installing:$need"
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $need >/dev/null
