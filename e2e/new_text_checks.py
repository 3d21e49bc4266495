#!/usr/bin/env python3
"""New text heard in DOSBox without review mode, with the shipped VOICE.CFG.

  new_text_checks.py DOSDIR prompt   echo, TYPE, DIR, video memory, a key cutting a listing
  new_text_checks.py DOSDIR clock    a clock that ticks for eight seconds

One session at the DOS prompt: ORVO voice 1, then commands whose output the
BIOS never sees (DOSBox's shell prints without it) and programs that write
video memory directly. What COM1 receives after each command is checked:
each line heard once and in order, the typed command line not read back, a
clock heard once while it runs and once when it stops, and a key press
cutting a long listing off with the synthesizer's stop.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

STOP = b"\x18"  # VOICE.DEF's stop text
LINES = ["line alpha", "line bravo", "line charlie", "line delta", "line echo", "line foxtrot"]
LONG = ["long line %02d with enough words to take a while to say" % n for n in range(1, 41)]


def dos_text(lines):
    return "".join(l + "\r\n" for l in lines).encode("ascii")


class Run:
    def __init__(self, s):
        self.s = s
        self.failures = 0

    def command(self, text, quiet=1.5, limit=20):
        """Types a command line and returns what COM1 received until it fell
        quiet."""
        mark = len(self.s.listener.received())
        self.s.type(text)
        self.s.keys(["Return"])
        time.sleep(0.5)
        self.s.listener.wait_quiet(quiet=quiet, limit=limit)
        return self.s.listener.received()[mark:]

    def check(self, ok, what, got):
        print("%s: %s" % ("PASS" if ok else "FAIL", what))
        if not ok:
            print("  received: %s" % dosbox_run.escape_bytes(got))
            self.failures += 1


def in_order(got, texts):
    at = 0
    for t in texts:
        i = got.find(t.encode("ascii"), at)
        if i < 0:
            return False
        at = i + len(t)
    return True


def once_each(got, texts):
    return all(got.count(t.encode("ascii")) == 1 for t in texts)


def check_prompt(s, r):
    got = r.command("echo hello there")
    r.check(got.count(b"hello there") == 1 and b"echo" not in got,
            "echo's output heard once, the typed command line not read back", got)

    got = r.command("type lines.txt")
    r.check(in_order(got, LINES) and once_each(got, LINES), "each line of TYPE heard once, in order", got)

    got = r.command("dir")
    r.check(got.count(b"LINES TXT") == 1 and got.count(b"LONG TXT") == 1 and b"Directory of" in got,
            "the DIR listing heard, each file once", got)

    got = r.command("PCHECK poke 3 written straight into video memory", quiet=4.0)
    r.check(got.count(b"written straight into video memory") == 1, "a line written into video memory", got)

    # A long listing: the first lines come, then any key stops the rest.
    mark = len(s.listener.received())
    s.type("type long.txt")
    s.keys(["Return"])
    end = time.monotonic() + 20
    while time.monotonic() < end and b"long line" not in s.listener.received()[mark:]:
        time.sleep(0.02)
    cut = len(s.listener.received())
    s.keys(["Shift_L"])
    time.sleep(3.0)
    got = s.listener.received()[mark:]
    after = s.listener.received()[cut:]
    r.check(b"long line" in got and LONG[-1].encode() not in got and STOP in after and after.split(STOP)[-1] == b"",
            "a key press stops a long listing and drops the rest", got)


def check_clock(s, r):
    # A clock on a row of its own: the screen cleared first.
    r.command("cls")
    mark = len(s.listener.received())
    s.type("PCHECK clock 8")
    s.keys(["Return"])
    time.sleep(16.0)
    got = s.listener.received()[mark:]
    heard = got.count(b"12:00:")
    r.check(1 <= heard <= 2 and b"12:00:07" in got,
            "a clock ticking for 8 s heard at most twice, its last value once it stops (%d)" % heard, got)


def main():
    dosdir, which = sys.argv[1], sys.argv[2]
    shipped = [os.path.join(dosdir, n) for n in ("ORVO.COM", "ORVO.HLP", "PCHECK.COM", "VOICE.CFG", "VOICE.DEF")]
    d = dosbox_run.work_dir(shipped)
    with open(os.path.join(d, "LINES.TXT"), "wb") as f:
        f.write(dos_text(LINES))
    with open(os.path.join(d, "LONG.TXT"), "wb") as f:
        f.write(dos_text(LONG))
    s = None
    try:
        s = dosbox_run.Session(d, [], keys=True)
        time.sleep(2.0)
        r = Run(s)
        started = r.command("ORVO voice 1", quiet=2.0)
        if b"ready" not in started:
            print("FAIL: ORVO voice 1 sent no ready message: %s" % dosbox_run.escape_bytes(started))
            return 1
        (check_clock if which == "clock" else check_prompt)(s, r)
        return 1 if r.failures else 0
    finally:
        if s:
            s.close()
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
