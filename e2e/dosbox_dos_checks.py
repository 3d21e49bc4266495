#!/usr/bin/env python3
"""DOSBox checks of ORVO's memory safety and timing on the real program.

  dosbox_dos_checks.py guard DOSDIR [--runs N]
        GUARD.COM, loaded after ORVO, hooks the timer on stacks of its own;
        review mode is entered from the tick and text searches run: the
        memory past ORVO's block must stay as GUARD filled it

  dosbox_dos_checks.py tones DOSDIR
        the beep dialog's three tones (review mode b, s), timed between
        the speech before and after them, against the length the settings
        and the measured system speed ask for

  dosbox_dos_checks.py stacks DOSDIR
        every entry of ORVO driven along its deep paths (hot keys, screen
        echo, review mode from the tick and from DOS's idle call, disk,
        critical error, resident commands, a monitored window read and a
        bar tracked from the tick); the private stacks' deepest
        use, each with its headroom, must leave a quarter of the stack
        and, where the entry chains to the handler it replaced, 256 bytes
        for that handler (a real BIOS and the interrupts it lets in)

  dosbox_dos_checks.py nesting DOSDIR
        NEST.COM, loaded before ORVO, is the disk service ORVO's disk entry
        chains to; from inside it the video service is called, on ORVO's
        stack and on NEST's own: ORVO's video entry, which shares the disk
        entry's stack, must leave the disk entry's part of it as it was

  dosbox_dos_checks.py flags DOSDIR
        a program sets its flags and tests them a moment later, round after
        round, while ticks come and keys are typed: every interrupt ORVO
        takes (and passes on to the BIOS) must give them back unchanged

DOSDIR is the DOS build's output directory. Runs are bounded in time and
end everything they started, as dosbox_run.py's do.
"""

import argparse
import concurrent.futures
import os
import re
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


def driven(run, *args, label=""):
    """run(*args), again once when DOSBox could not be driven (a DOSBox or
    Xvfb start can fail once); None when neither try got through."""
    for attempt in range(2):
        try:
            return run(*args)
        except (RuntimeError, OSError) as e:
            print("%sattempt %d: %s" % (label, attempt + 1, e))
    return None


class OrvoSession:
    """ORVO other 1 resident in DOSBox under Xvfb, with the DOS programs of
    DOSDIR beside it; keys and commands typed as a user would."""

    def __init__(self, dosdir, log, extra=(), start="ORVO other 1", batches=None):
        names = ["ORVO.COM", "ORVO.HLP", "PCHECK.COM", "GUARD.COM"] + list(extra)
        files = [os.path.join(dosdir, n) for n in names if os.path.exists(os.path.join(dosdir, n))]
        self.dir = dosbox_run.work_dir(files)
        # Long commands as batch files, written before DOSBox reads the
        # folder: a short name is typed instead of the whole line.
        for name, line in (batches or {}).items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write("@" + line + "\r\n")
        self.s = None
        try:
            self.s = dosbox_run.Session(self.dir, [], keys=True, log=log)
            time.sleep(2.0)
            self.s.type(start)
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


def report_fields(report, skip=1):
    """The name=value fields of a report line, after its first words."""
    return dict(f.split("=", 1) for f in (report or "").split()[skip:] if "=" in f)


def check_guard(dosdir, runs):
    log = tempfile.TemporaryFile(mode="w+")
    failures = 0
    for n in range(runs):
        report = driven(guard_run, dosdir, log, label="run %d: " % (n + 1))
        print("run %d: GUARD.TXT: %s" % (n + 1, report))
        fields = report_fields(report, 2)
        if not report or not report.startswith("guard intact"):
            print("FAIL: the memory past ORVO's block changed (or GUARD did not report)")
            failures += 1
        elif int(fields.get("covered", "0")) < 1024 or int(fields.get("nested_ticks", "0")) == 0:
            # Without these the run proved nothing: the watched memory must
            # hold what lies past the block, and ticks must have come nested.
            print("FAIL: the run did not exercise the case (covered, nested_ticks)")
            failures += 1
        if int(fields.get("elsewhere", "0")):
            # Beyond what ORVO's 16-bit offsets reach: a write through a
            # 32-bit offset above 64 KB.
            print("FAIL: %s bytes changed beyond ORVO's segment" % fields["elsewhere"])
            failures += 1
    if failures:
        return 1
    print("PASS: the memory past ORVO's block stayed intact in %d runs" % runs)
    return 0


TICKS_PER_SECOND = 1193182 / 65536


def symbol(dosdir, name):
    """Offset (hex) of a symbol of ORVO.COM, from its ELF file."""
    syms = dosbox_run.orvo_symbols(dosdir)
    if name not in syms:
        raise RuntimeError("no symbol " + name)
    return syms[name][0]


def tones_ticks(speed, count, length=11, pitch=15, separation=15):
    """What tones(count) lasts in clock ticks: the settings' loop counts
    (as the beeper computes them) at 1000 * speed counts per 18 ticks."""
    half_period = speed * pitch // 10
    cycles = speed // length if length > 0 else speed
    tone = cycles * 2 * half_period
    gap = speed * separation * 10
    return (count * (tone + gap) + gap) * 18 / (1000 * speed)


def tones_run(dosdir, log):
    """Returns (system speed, seconds between the dialog's last words and
    the next words, the stream)."""
    o = OrvoSession(dosdir, log)
    try:
        time.sleep(1.0)
        o.command("PCHECK peek 9 %s" % symbol(dosdir, "system_speed"))
        peek = wait_for_file(o.path("PEEK.TXT"), 10)
        m = re.search(r"value=(\d+)", peek or "")
        if not m:
            raise RuntimeError("the system speed could not be read: %r" % peek)
        speed = int(m.group(1))
        chunks = []
        o.s.listener.echo = lambda c: chunks.append((time.monotonic(), bytes(c)))
        o.keys("shift+Return")
        time.sleep(1.5)
        o.keys("b")
        time.sleep(1.5)
        # s opens the separation's dialog, which speaks, sounds three tones
        # and waits for a key; Return (already typed) ends it and b (also
        # typed) speaks the first dialog's words again.
        o.s.keys(["s", "Return", "b"], delay_ms=60)
        time.sleep(4.0)
        o.keys("Escape", "Escape")
        time.sleep(1.0)
    finally:
        o.close()
    stream = b"".join(c for _, c in chunks)
    before = b"escape to cancel changes. \r "
    after = b"Type l, to set beep length"
    end_at = stream.find(before)
    next_at = stream.find(after, end_at + 1) if end_at >= 0 else -1
    if end_at < 0 or next_at < 0:
        raise RuntimeError("the dialog's words did not come: %s" % dosbox_run.escape_bytes(stream))
    end_at += len(before) - 1

    def arrival(index):
        n = 0
        for t, c in chunks:
            n += len(c)
            if n > index:
                return t
        return None
    return speed, arrival(next_at) - arrival(end_at), stream


def check_tones(dosdir):
    log = tempfile.TemporaryFile(mode="w+")
    result = driven(tones_run, dosdir, log)
    if result is None:
        print("FAIL: DOSBox could not be driven")
        return 1
    speed, seconds, _ = result
    want = tones_ticks(speed, 3)
    got = seconds * TICKS_PER_SECOND
    print("system speed %d.%d; three tones with their separations: %.1f ticks measured, %.1f asked for "
          "(length 11, pitch 15, separation 15)" % (speed // 10, speed % 10, got, want))
    # The gap also holds the dialog's return and a key read; the serial
    # link gathers bytes for about 12 ms; and it is timed by the host's
    # clock, which a loaded host's DOSBox can fall behind.
    if not 0.7 * want <= got <= 3 * want + 2:
        print("FAIL: the tones do not last what the settings ask for")
        return 1
    print("PASS: the tones last what the settings ask for")
    return 0


STACKS = ["timer", "keyboard", "disk", "video", "keyboard_service", "idle", "critical_error", "command"]
# Entries that call the handler they replaced on their own stack, and the
# stacks that run with interrupts on, where other programs' handlers run.
CHAINING = {"timer", "keyboard", "disk", "video", "keyboard_service", "idle", "background", "review"}
CHAINED_ROOM = 256


def stack_steps(dosdir):
    """Sets of steps, each played in a session of its own (all at the same
    time): together they drive every entry along its deep paths."""
    return [
        [
            ("keys", ["alt+shift+Escape"]),            # restart: the deepest hot key
            ("keys", ["ctrl+shift+a"]),                # colours at the cursor
            ("cmd", "PCHECK say Hello there"),         # screen echo through int 10h
            ("cmd", "PCHECK disk"),
            ("cmd", "PCHECK criterr 9 %s" % symbol(dosdir, "orvo_entry_critical_error")),
            ("cmd", "ORVO wait"),
            ("cmd", "ORVO restart"),
        ],
        [
            # Review mode from the tick: a line read and a text search.
            ("keys", ["shift+Return"]), ("keys", ["Home", "Return"]),
            ("keys", ["f"]), ("type", "ZQX"), ("keys", ["Return"]), ("keys", ["Escape"]),
        ],
        [
            # Review mode from DOS's idle call, then Q ends the idle loop.
            ("cmd", "PCHECK idle"), ("keys", ["shift+Return"]), ("keys", ["Home", "Return"]),
            ("keys", ["Escape"]), ("type", "q"),
        ],
        [
            # The tick's work at its deepest: window 1 (the top left cell)
            # monitored, window 2 (the whole screen) read when it changes,
            # new text read, window 3 tracking a bar.
            ("keys", ["shift+Return", "ctrl+Home", "m", "a", "ctrl+End", "m", "c"]),
            ("keys", ["w", "1", "a", "a", "2"]), ("keys", ["w", "3", "a", "c", "y", "Escape"]),
            ("keys", ["ctrl+shift+n", "ctrl+shift+m"]), ("cmd", "DIR"), ("cmd", "DIR"),
            ("keys", ["ctrl+shift+m", "ctrl+shift+n", "ctrl+shift+t", "Right", "Down", "Left", "Up"]),
            ("keys", ["ctrl+shift+t", "Escape"]),
        ],
    ]


def stacks_run(dosdir, log, steps):
    """Returns [(name, used, size)] after the steps."""
    bottoms, tops = dosbox_run.stack_tables(dosdir)
    others = dosbox_run.other_stacks(dosdir)
    bounds = " ".join("%s %s" % (bottom, top) for _, bottom, top in others)
    o = OrvoSession(dosdir, log, batches={"FILL.BAT": "PCHECK fill 9 " + bounds,
                                          "DEPTHS.BAT": "PCHECK stacks 9 %s %s %s" % (bottoms, tops, bounds)})
    try:
        # The entry stacks are filled when ORVO starts, the other two now.
        o.command("FILL")
        time.sleep(1.0)
        for kind, value in steps:
            if kind == "keys":
                o.keys(*value)
            elif kind == "type":
                o.s.type(value)
            else:
                o.command(value)
            time.sleep(1.5)
        o.command("DEPTHS")
        text = wait_for_file(o.path("STACKS.TXT"), 10)
    finally:
        o.close()
    if not text:
        raise RuntimeError("no STACKS.TXT")
    figures = text.split()[1:]
    out = []
    for name, f in zip(STACKS + [name for name, _, _ in others], figures):
        used, size = (int(x) for x in f.split("/"))
        out.append((name, used, size))
    return out


def flags_run(dosdir, log):
    """PCHECK's flag rounds for about 8 s with ORVO resident, letters and
    shifted letters typed meanwhile. Returns FLAGS.TXT's line."""
    o = OrvoSession(dosdir, log)
    try:
        o.command("PCHECK flags 90")
        time.sleep(1.0)
        for _ in range(4):
            o.s.type("asdf JKL")
            time.sleep(0.5)
        text = wait_for_file(o.path("FLAGS.TXT"), 20)
        return text.strip() if text else None
    finally:
        o.close()



def check_flags(dosdir):
    log = tempfile.TemporaryFile(mode="w+")
    report = driven(flags_run, dosdir, log)
    print("FLAGS.TXT: %s" % report)
    fields = report_fields(report)
    if not report or int(fields.get("rounds", "0")) == 0 or int(fields.get("ticks", "0")) < 100:
        print("FAIL: the flag rounds did not run")
        return 1
    if fields.get("wrong") != "0":
        print("FAIL: interrupts changed the flags of the program they interrupted")
        return 1
    print("PASS: every interrupt gave the program its flags back")
    return 0


def nesting_run(dosdir, log):
    """NEST, then ORVO, then PCHECK's nest call. Returns NEST.TXT's line."""
    table = int(dosbox_run.stack_tables(dosdir)[1], 16)
    disk_top = "@%04X" % (table + 2 * STACKS.index("disk"))
    o = OrvoSession(dosdir, log, extra=["NEST.COM"], start="GO",
                    batches={"GO.BAT": "NEST\r\n@ORVO other 1"})
    try:
        o.command("PCHECK nest 9 " + disk_top)
        text = wait_for_file(o.path("NEST.TXT"), 15)
        return text.strip() if text else None
    finally:
        o.close()


def check_nesting(dosdir):
    report = driven(nesting_run, dosdir, tempfile.TemporaryFile(mode="w+"))
    print("NEST.TXT: %s" % report)
    fields = report_fields(report)
    if fields.get("answered") != "1" or int(fields.get("watched", "0")) < 64:
        # Without NEST's answer over ORVO's frames the run proved nothing.
        print("FAIL: NEST did not answer through ORVO's disk entry, or watched too little")
        return 1
    if fields.get("changed") != "0":
        print("FAIL: a nested entry wrote over the stack the disk entry was using")
        return 1
    print("PASS: entries nested on the shared stack left the outer entry's frames alone")
    return 0


def check_stacks(dosdir):
    sets = stack_steps(dosdir)
    with concurrent.futures.ThreadPoolExecutor(len(sets)) as pool:
        runs = list(pool.map(lambda steps: driven(stacks_run, dosdir, tempfile.TemporaryFile(mode="w+"), steps), sets))
    if None in runs:
        print("FAIL: DOSBox could not be driven")
        return 1
    # Each stack's deepest use in any session.
    figures = [max(same, key=lambda f: f[1]) for same in zip(*runs)]
    failed = []
    for name, used, size in figures:
        room = size - used
        need = max((size + 3) // 4, CHAINED_ROOM if name in CHAINING else 0)
        verdict = "ok"
        if used == 0:
            verdict = "FAIL (never entered)"
        elif room < need:
            verdict = "FAIL (needs %d bytes free)" % need
        if verdict != "ok":
            failed.append(name)
        print("stack %-16s %4d of %4d bytes used, %4d free (%2d%%) %s" % (name, used, size, room, room * 100 // size, verdict))
    if failed:
        print("FAIL: " + ", ".join(failed))
        return 1
    print("PASS: every entry stack keeps its headroom")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    g = sub.add_parser("guard")
    g.add_argument("dosdir")
    g.add_argument("--runs", type=int, default=1)
    t = sub.add_parser("tones")
    t.add_argument("dosdir")
    f = sub.add_parser("flags")
    f.add_argument("dosdir")
    k = sub.add_parser("stacks")
    k.add_argument("dosdir")
    n = sub.add_parser("nesting")
    n.add_argument("dosdir")
    a = ap.parse_args()

    def stop(*_):
        raise SystemExit("dosbox_dos_checks.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    if a.mode == "guard":
        signal.alarm(30 + 90 * a.runs)
        return check_guard(a.dosdir, a.runs)
    if a.mode == "stacks":
        signal.alarm(240)
        return check_stacks(a.dosdir)
    if a.mode == "nesting":
        signal.alarm(120)
        return check_nesting(a.dosdir)
    if a.mode == "tones":
        signal.alarm(200)
        return check_tones(a.dosdir)
    if a.mode == "flags":
        signal.alarm(150)
        return check_flags(a.dosdir)
    return 2


if __name__ == "__main__":
    sys.exit(main())
