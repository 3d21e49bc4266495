#!/bin/sh
# make run: Orvo in DOSBox speaking through orvo-voice (e2e/orvo_dosbox.py).
# With a display DOSBox opens a window to work in, with sound; without one a
# short scripted session runs under Xvfb and the phrases are left as WAV
# files and a transcript in BUILD/run. Further arguments go to the launcher.
build=${1:-build}
[ $# -gt 0 ] && shift
here=$(dirname "$0")
if [ ! -x "$build/host/orvo-voice" ]; then
  echo "run_demo.sh: $build/host/orvo-voice is not built; showing COM1's bytes instead" >&2
  set -- --print-com1 "$@"
fi
if [ -n "$DISPLAY" ]; then
  exec python3 "$here/orvo_dosbox.py" --build "$build" "$@"
fi
exec timeout 180 python3 "$here/orvo_dosbox.py" --build "$build" "$@"
