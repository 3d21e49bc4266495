#!/bin/sh
# Configures a build folder for Ninja, which compiles a target's files beside
# the libraries it links rather than after them. A folder left by another
# generator is configured afresh.
# usage: configure.sh BUILD_DIR [cmake arguments...]
set -e
dir="$1"; shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
exec cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
