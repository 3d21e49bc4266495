#!/usr/bin/env python3
"""Review-mode commands whose code ORVO brings in when they start, in DOSBox.

  overlay_checks.py DOSDIR xms     with DOSBox's XMS driver: ORVO.COM renamed
                                   after the start, the help still reads (its
                                   code comes from extended memory), and a
                                   configuration is saved and loaded back
  overlay_checks.py DOSDIR file    XMS off: the help reads (its code read from
                                   ORVO.COM), a configuration is saved (its
                                   questions and its writing two groups) and
                                   loaded back (the group DOS loads with the
                                   start, read again); with ORVO.COM renamed, or another
                                   file in its place, the inquiry is refused
                                   aloud with the error tone and review mode
                                   goes on; named back, it runs
  overlay_checks.py DOSDIR release ORVO takes extended memory for its copy and
                                   ORVO quit gives all of it back
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

FAILURE = b" Orvo cannot load this command from its file. \r "
HELP = b"Welcome to the Orvo help file. \r"
INQUIRY = b" Press W, to inquire about windows, C, for configuration data, escape to cancel. \r"
HELP_ENDED = b" You are now in review mode. \r"
SAVED = b" File saved. \r  Disk menu ended.  Now in review mode. \r"
LOADED = b" File red successfully. \r"


def without_xms(text):
    return text.replace("[autoexec]", "[dos]\nxms=false\n[autoexec]")


class Run:
    def __init__(self, dosdir, conf_edit=None):
        self.dir = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "ORVO.HLP", "PCHECK.COM")])
        self.s = dosbox_run.Session(self.dir, [], keys=True, conf_edit=conf_edit)
        time.sleep(2.0)
        self.s.type("ORVO other 1")
        self.s.keys(["Return"])
        self.s.listener.wait_quiet(quiet=1.5, limit=20, least=1)
        time.sleep(0.5)
        self.started = dosbox_run.READY in self.s.listener.received()

    def heard(self, keys, pause=0.0):
        """COM1's bytes from these keys on."""
        mark = len(self.s.listener.received())
        self.s.keys(keys)
        if pause:
            time.sleep(pause)
        time.sleep(0.5)
        self.s.listener.wait_quiet(quiet=1.5, limit=20)
        return self.s.listener.received()[mark:]

    def save_and_load(self, when=""):
        """A configuration saved and loaded back from the disk menu, each
        of its groups brought in; what went wrong."""
        failed = []
        for what, keys, done in (("save", ["d", "s", "Return", "c", "Return"], SAVED),
                                 ("load", ["d", "l", "Return", "c", "y"], LOADED)):
            got = self.heard(keys, pause=1.0)
            if done not in got or FAILURE in got:
                failed.append("%s%s: COM1 received %s" % (what, " " + when if when else "", dosbox_run.escape_bytes(got)))
        return failed

    def rename(self, old, new):
        os.rename(os.path.join(self.dir, old), os.path.join(self.dir, new))

    def close(self):
        self.s.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def check_xms(dosdir):
    failed = []
    r = Run(dosdir)
    try:
        if not r.started:
            return ["ORVO did not start"]
        r.rename("ORVO.COM", "ORVO.OLD")
        got = r.heard(["shift+Return", "h"], pause=1.0)
        if HELP not in got or FAILURE in got:
            failed.append("help with ORVO.COM gone: COM1 received %s" % dosbox_run.escape_bytes(got))
        got = r.heard(["Escape"])
        if HELP_ENDED not in got:
            failed.append("leaving the help: COM1 received %s" % dosbox_run.escape_bytes(got))
        got = r.heard(["i"])
        if not got.startswith(INQUIRY):
            failed.append("inquiry with ORVO.COM gone: COM1 received %s" % dosbox_run.escape_bytes(got))
        r.heard(["Escape"])
        failed += r.save_and_load("with ORVO.COM gone")
        r.heard(["Escape"])
    finally:
        r.close()
    return failed


def check_file(dosdir):
    failed = []
    r = Run(dosdir, without_xms)
    try:
        if not r.started:
            return ["ORVO did not start"]
        got = r.heard(["shift+Return", "h"], pause=1.0)
        if HELP not in got or FAILURE in got:
            failed.append("help: COM1 received %s" % dosbox_run.escape_bytes(got))
        r.heard(["Escape"])
        failed += r.save_and_load()
        r.rename("ORVO.COM", "ORVO.OLD")
        got = r.heard(["i"])
        if got != FAILURE:
            failed.append("inquiry with ORVO.COM gone: COM1 received %s, expected %s" %
                          (dosbox_run.escape_bytes(got), dosbox_run.escape_bytes(FAILURE)))
        # Another ORVO.COM in its place, whose brought-in code differs (another
        # build, or bytes a disk gave back wrong): not run.
        whole = open(os.path.join(r.dir, "ORVO.OLD"), "rb").read()
        tail = bytes(b ^ 0x5A for b in whole[-6000:])
        open(os.path.join(r.dir, "ORVO.COM"), "wb").write(whole[:-6000] + tail)
        got = r.heard(["i"])
        if got != FAILURE:
            failed.append("inquiry with a changed ORVO.COM: COM1 received %s, expected %s" %
                          (dosbox_run.escape_bytes(got), dosbox_run.escape_bytes(FAILURE)))
        os.remove(os.path.join(r.dir, "ORVO.COM"))
        r.rename("ORVO.OLD", "ORVO.COM")
        got = r.heard(["i"])
        if not got.startswith(INQUIRY):
            failed.append("inquiry with ORVO.COM back: COM1 received %s" % dosbox_run.escape_bytes(got))
        r.heard(["Escape", "Escape"])
        # DOS and ORVO after it all: a program run at the prompt is heard.
        r.s.type("PCHECK say done")
        got = r.heard(["Return"])
        if not got.endswith(b"done\r "):
            failed.append("after review mode: COM1 received %s" % dosbox_run.escape_bytes(got))
    finally:
        r.close()
    return failed


def xms_free(d, n):
    path = os.path.join(d, "XMS%d.TXT" % n)
    f = open(path).read().split() if os.path.exists(path) else []
    return int(f[1].split("=")[1]) if len(f) == 2 and f[1].startswith("free=") else None


def check_release(dosdir):
    d = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "PCHECK.COM")])
    try:
        dosbox_run.run_commands(d, ["PCHECK xms 1", "ORVO other 1", "PCHECK xms 2", "ORVO quit", "PCHECK xms 3"])
        free = [xms_free(d, n) for n in (1, 2, 3)]
    finally:
        shutil.rmtree(d, ignore_errors=True)
    if None in free or not free[1] < free[0] or free[2] != free[0]:
        return ["free extended memory before ORVO, while resident and after ORVO quit: %s KB" % free]
    return []


def main():
    dosdir, mode = sys.argv[1], sys.argv[2]
    failed = {"xms": check_xms, "file": check_file, "release": check_release}[mode](dosdir)
    if failed:
        print("FAIL: " + "; ".join(failed))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
