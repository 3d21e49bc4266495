#!/usr/bin/env python3
"""LH ORVO other 1 in DOSBox: ORVO goes into the upper memory block, speaks its
ready message and leaves conventional memory as it was. Loaded low, ORVO
takes its program's block and that block's header, and no more: the
environment's block goes back to DOS.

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


def session(dosdir, start):
    """BENCH mem, the start line, BENCH mem: COM1's bytes and BENCH.TXT's figures."""
    d = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "BENCH.COM", "PCHECK.COM")])
    try:
        s = dosbox_run.Session(d, ["BENCH mem", start, "BENCH mem", "PCHECK wait 18", "exit"])
        try:
            s.wait_exit(60)
            got = s.listener.received()
        finally:
            s.close()
        return got, report(os.path.join(d, "BENCH.TXT"))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    dosdir = sys.argv[1]
    got, values = session(dosdir, "LH ORVO other 1")
    free = [v for n, v in values if n == "free_paragraphs"]
    segment = [v for n, v in values if n == "orvo_segment"]
    failed = []
    if got != dosbox_run.READY:
        failed.append("COM1 received %s" % dosbox_run.escape_bytes(got))
    if len(segment) != 1 or segment[0] < 0xA000:
        failed.append("ORVO's segment %s is not in upper memory" % ["%04X" % v for v in segment])
    if len(free) != 2 or free[0] != free[1]:
        failed.append("free conventional paragraphs before and after: %s" % free)
    low_got, low = session(dosdir, "ORVO other 1")
    low_free = [v for n, v in low if n == "free_paragraphs"]
    kept = [v for n, v in low if n == "resident_paragraphs"]
    if low_got != dosbox_run.READY:
        failed.append("loaded low, COM1 received %s" % dosbox_run.escape_bytes(low_got))
    elif len(low_free) != 2 or len(kept) != 1 or low_free[0] - low_free[1] != kept[0] + 1:
        failed.append("loaded low, free paragraphs before and after %s for a block of %s and its header" %
                      (low_free, kept))
    if failed:
        print("FAIL: " + "; ".join(failed))
        return 1
    print("PASS: ORVO at %04X, %d paragraphs of conventional memory free before and after; loaded low, %d "
          "paragraphs gone for its block of %d" % (segment[0], free[0], low_free[0] - low_free[1], kept[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
