#!/usr/bin/env python3
"""LH ORVO other 1 in DOSBox: ORVO goes into the upper memory block, speaks its
ready message and leaves conventional memory as it was.

  load_high.py DOSDIR
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def report(path):
    lines = [l.split() for l in open(path)] if os.path.exists(path) else []
    return [(f[0], int(f[1])) for f in lines if len(f) == 2 and f[1].isdigit()]


def main():
    dosdir = sys.argv[1]
    d = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "BENCH.COM", "PCHECK.COM")])
    try:
        s = dosbox_run.Session(d, ["BENCH mem", "LH ORVO other 1", "BENCH mem", "PCHECK wait 18", "exit"])
        try:
            s.wait_exit(60)
            got = s.listener.received()
        finally:
            s.close()
        values = report(os.path.join(d, "BENCH.TXT"))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    free = [v for n, v in values if n == "free_paragraphs"]
    segment = [v for n, v in values if n == "orvo_segment"]
    failed = []
    if got != dosbox_run.READY:
        failed.append("COM1 received %s" % dosbox_run.escape_bytes(got))
    if len(segment) != 1 or segment[0] < 0xA000:
        failed.append("ORVO's segment %s is not in upper memory" % ["%04X" % v for v in segment])
    if len(free) != 2 or free[0] != free[1]:
        failed.append("free conventional paragraphs before and after: %s" % free)
    if failed:
        print("FAIL: " + "; ".join(failed))
        return 1
    print("PASS: ORVO at %04X, %d paragraphs of conventional memory free before and after" % (segment[0], free[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
