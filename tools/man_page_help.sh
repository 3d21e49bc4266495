#!/bin/sh
# Runs ORVO_MAN_PROGRAM for help2man. help2man takes a line that begins
# "Usage:" for the synopsis; the tools begin theirs "usage:".
if [ "$1" = "--help" ]; then
  "$ORVO_MAN_PROGRAM" --help | sed '1s/^usage:/Usage:/'
else
  exec "$ORVO_MAN_PROGRAM" "$@"
fi
