#!/bin/sh
# make run: ORVO resident in DOSBox with its synthesizer on COM1, and the byte
# stream COM1 receives shown as it arrives (control bytes escaped). With a
# display, DOSBox opens a window to work in; without one, a short scripted
# session runs under Xvfb and ends by itself.
orvo=${1:-build/dos/ORVO.COM}
if [ ! -f "$orvo" ]; then
  echo "run_demo.sh: $orvo not found (make dos builds it)" >&2
  exit 1
fi
here=$(dirname "$0")
if [ -n "$DISPLAY" ]; then
  exec python3 "$here/dosbox_run.py" demo --window "$orvo"
fi
exec timeout 120 python3 "$here/dosbox_run.py" demo "$orvo"
