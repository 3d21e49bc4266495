#!/usr/bin/env python3
"""What ORVO's timer entry does tick by tick, on the real program in DOSBox.

  tick_check.py DOSDIR

Quiet ticks take a short path in the DOS timer entry that goes straight on to
the BIOS. BENCH ticks (e2e/bench.cpp) calls the entry with the real timer
masked, after setting ORVO's tick variables (offsets from its link map), and
checks what each tick did: every tick reached the BIOS, quiet ticks counted
the periods, held ones did not, and the shift state, an echoed phrase and a
monitored window were dealt with on the tick they were due.
"""

import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
from bench import read_report  # noqa: E402

SYMBOLS = ["tick_busy", "keyboard_busy", "tracking_counter", "tracking_period", "monitor_counter", "monitor_period",
           "monitoring_enabled", "previous_shift_byte", "last_echo_time", "window_table", "current_bank"]
CHECKS = ["quiet_ticks_counted", "held_ticks_not_counted", "shift_change_seen", "echo_phrase_ended",
          "monitored_window_read"]


def offsets(dosdir):
    table = dosbox_run.orvo_symbols(dosdir)
    return [table[s][0] for s in SYMBOLS]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dosdir")
    a = ap.parse_args()
    work = dosbox_run.work_dir([os.path.join(a.dosdir, n) for n in ("ORVO.COM", "BENCH.COM")])
    try:
        autoexec = ["BENCH hook", "ORVO other 1", "BENCH ticks " + " ".join(offsets(a.dosdir)), "exit"]
        s = dosbox_run.Session(work, autoexec)
        try:
            s.wait_exit(60)
        finally:
            s.close()
        v = read_report(os.path.join(work, "BENCH.TXT"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    failed = [c for c in CHECKS if v.get("check_" + c) != 1]
    for c in CHECKS:
        print("%s: %s" % (c, {1: "pass", 0: "FAIL"}.get(v.get("check_" + c), "not run")))
    if failed:
        print("FAIL: %s (report: %s)" % (", ".join(failed), v))
        return 1
    print("PASS: the timer entry does each tick's work when it is due")
    return 0


if __name__ == "__main__":
    sys.exit(main())
