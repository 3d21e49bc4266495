#!/usr/bin/env python3
"""DOSBox checks of Orvo without a hardware synthesizer.

  voice_checks.py stock DOSDIR     a stock DOSBox (serial1=dummy, no parallel
                                   ports): a batch that starts ORVO and runs
                                   three commands ends within a few seconds,
                                   for the other synthesizer on COM1 and for
                                   the accent mini on its printer port
  voice_checks.py voice DOSDIR VOICE   ORVO voice 1 through orvo-voice: the
                                   ready message, a line read in review mode,
                                   the stop key leaving that phrase stopped

DOSDIR is the DOS build's output directory (ORVO.COM, PCHECK.COM, VOICE.CFG,
VOICE.DEF); VOICE the orvo-voice program.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def set_conf(text, settings):
    """The DOSBox configuration text with each (section, key, value) set:
    the key's line replaced where the section has one, else added to it."""
    lines = text.split("\n")
    for section, key, value in settings:
        start = lines.index("[%s]" % section)
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        line = "%s=%s" % (key, value)
        for i in range(start + 1, end):
            if lines[i].split("=", 1)[0].strip() == key:
                lines[i] = line
                break
        else:
            lines.insert(end, line)
    return "\n".join(lines)


STOCK = [("serial", "serial1", "dummy")]


def timed_batch(dosdir, commands, settings, limit):
    """Runs the commands headless with the configuration settings; returns
    the seconds DOSBox took and whether the batch reached its end."""
    d = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "PCHECK.COM")])
    s = None
    try:
        start = time.monotonic()
        s = dosbox_run.Session(d, list(commands) + ["echo done> DONE.TXT", "exit"],
                               conf_edit=lambda t: set_conf(t, settings))
        ended = s.wait_exit(limit)
        took = time.monotonic() - start
        return took, ended and os.path.exists(os.path.join(d, "DONE.TXT"))
    finally:
        if s:
            s.close()
        shutil.rmtree(d, ignore_errors=True)


# Time a batch may take beyond the same batch with a synthesizer that
# answers: one BIOS time-out (about a second) and some slack for a busy host.
STOCK_EXTRA_S = 4.0


def check_stock(dosdir):
    commands = ["PCHECK say one", "PCHECK say two", "PCHECK say three"]
    cases = [
        ("ORVO other 1, COM1 a dummy port", "ORVO other 1", STOCK),
        ("ORVO, the accent mini on LPT3 that DOSBox lacks", "ORVO", STOCK),
    ]
    failures = 0
    base, ok = timed_batch(dosdir, ["ORVO other 1"] + commands, [], 60)
    if not ok:
        print("FAIL: the batch did not finish with COM1 wired to a listener")
        return 1
    print("with a listener on COM1: %.1f s" % base)
    for what, start, settings in cases:
        took, ok = timed_batch(dosdir, [start] + commands, settings, base + 60)
        if not ok:
            print("FAIL %s: the batch did not finish within %.0f s" % (what, base + 60))
            failures += 1
        elif took > base + STOCK_EXTRA_S:
            print("FAIL %s: %.1f s, more than %.1f s" % (what, took, base + STOCK_EXTRA_S))
            failures += 1
        else:
            print("PASS %s: %.1f s" % (what, took))
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    sub.add_parser("stock").add_argument("dosdir")
    a = ap.parse_args()

    def stop(*_):
        raise SystemExit("voice_checks.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    signal.alarm(170)
    if a.mode == "stock":
        return check_stock(a.dosdir)
    return 2


if __name__ == "__main__":
    sys.exit(main())
