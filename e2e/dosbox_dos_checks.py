#!/usr/bin/env python3
"""DOSBox checks of ORVO's memory safety and timing on the real program.

  dosbox_dos_checks.py guard DOSDIR [--runs N]
        GUARD.COM, loaded after ORVO, hooks the timer on stacks of its own;
        review mode is entered from the tick and text searches run: the
        memory past ORVO's block must stay as GUARD filled it

DOSDIR is the DOS build's output directory. Runs are bounded in time and
end everything they started, as dosbox_run.py's do.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def wait_for_file(path, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.3)
            return open(path, encoding="latin-1").read()
        time.sleep(0.2)
    return None


class OrvoSession:
    """ORVO other 1 resident in DOSBox under Xvfb, with the DOS programs of
    DOSDIR beside it; keys and commands typed as a user would."""

    def __init__(self, dosdir, log, extra=()):
        names = ["ORVO.COM", "ORVO.HLP", "PCHECK.COM", "GUARD.COM"] + list(extra)
        files = [os.path.join(dosdir, n) for n in names if os.path.exists(os.path.join(dosdir, n))]
        self.dir = dosbox_run.work_dir(files)
        self.s = None
        try:
            self.s = dosbox_run.Session(self.dir, [], keys=True, log=log)
            time.sleep(2.0)
            self.s.type("ORVO other 1")
            self.s.keys(["Return"])
            self.s.listener.wait_quiet(quiet=1.5, limit=20, least=1)
            if dosbox_run.READY not in self.s.listener.received():
                raise RuntimeError("ORVO did not start (no ready message)")
        except BaseException:
            self.close()
            raise

    def command(self, text):
        self.s.type(text)
        self.s.keys(["Return"])

    def keys(self, *names):
        for n in names:
            self.s.keys([n])
            time.sleep(0.3)

    def path(self, name):
        return os.path.join(self.dir, name)

    def close(self):
        if self.s:
            self.s.close()
            self.s = None
        shutil.rmtree(self.dir, ignore_errors=True)


def guard_run(dosdir, log):
    """One session: GUARD waiting, review mode from the tick, three text
    searches for text the screen does not hold, Escape, then Q ends GUARD.
    Returns GUARD's report line."""
    o = OrvoSession(dosdir, log)
    try:
        o.command("GUARD")
        time.sleep(1.5)
        o.keys("shift+Return")
        time.sleep(1.5)
        for _ in range(3):
            o.keys("Home", "f")
            o.s.type("qqxqq")
            o.keys("Return")
            time.sleep(2.0)
        o.keys("Escape")
        time.sleep(1.0)
        o.s.type("q")
        report = wait_for_file(o.path("GUARD.TXT"), 15)
        return report.strip() if report else None
    finally:
        o.close()


def check_guard(dosdir, runs):
    log = tempfile.TemporaryFile(mode="w+")
    failures = 0
    for n in range(runs):
        report = None
        for attempt in range(2):  # a DOSBox or Xvfb start can fail once
            try:
                report = guard_run(dosdir, log)
                break
            except (RuntimeError, OSError) as e:
                print("run %d: attempt %d: %s" % (n + 1, attempt + 1, e))
        print("run %d: GUARD.TXT: %s" % (n + 1, report))
        fields = dict(f.split("=", 1) for f in (report or "").split()[2:] if "=" in f)
        if not report or not report.startswith("guard intact"):
            print("FAIL: the memory past ORVO's block changed (or GUARD did not report)")
            failures += 1
        elif int(fields.get("covered", "0")) < 1024 or int(fields.get("nested_ticks", "0")) == 0:
            # Without these the run proved nothing: the watched memory must
            # hold what lies past the block, and ticks must have come nested.
            print("FAIL: the run did not exercise the case (covered, nested_ticks)")
            failures += 1
    if failures:
        return 1
    print("PASS: the memory past ORVO's block stayed intact in %d runs" % runs)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    g = sub.add_parser("guard")
    g.add_argument("dosdir")
    g.add_argument("--runs", type=int, default=1)
    a = ap.parse_args()

    def stop(*_):
        raise SystemExit("dosbox_dos_checks.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    if a.mode == "guard":
        signal.alarm(30 + 90 * a.runs)
        return check_guard(a.dosdir, a.runs)
    return 2


if __name__ == "__main__":
    sys.exit(main())
