#!/usr/bin/env python3
"""Random keys typed into ORVO resident in DOSBox, at a human's speed.

  dosbox_soak.py DOSDIR [--minutes M] [--seed S] [--log FILE] [--long-readings]

Hot keys, review-mode keys, letters and bursts of them go to DOSBox under
Xvfb for M minutes (default 3). Every minute the run gets back to the DOS
prompt as a user would (Alt+Del to stop a reading, a wait for the quiet,
Escape to leave review mode and any dialog, which also empties the prompt's
line; never a lone Ctrl, Alt or Shift, which would hide a modifier left
held) and types a command that writes a file: unless the file comes, with
the word typed in it, DOS no longer answers as typed and the run fails.

Every key is written to FILE as it is sent (default dosbox-soak-SEED.scn
in the current directory), in the scenario format: the same keys again in
DOSBox with dosbox_run.py scenarios DOSDIR FILE, or in the simulated PC
with orvo-sim --scenario FILE. Exit status 1 when a check failed or DOSBox
could not be driven.
"""

import argparse
import os
import random
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
from dosbox_dos_checks import OrvoSession  # noqa: E402

# Letters that, run together and entered at the prompt, spell no command
# that changes anything (no drive letter and colon, no del, exit, ren...).
LETTERS = list("abenoqtuwxyz159") + ["space"]

# Hot keys that read, stop or switch an option. Left out: the reader-mode
# keys (the reader off takes every other key away), the keys that open a
# dialog outside review mode, and Alt+Enter, which DOSBox keeps for its
# full screen.
HOT_KEYS = [
    "ctrl+Right", "alt+Right", "ctrl+Left", "alt+Left", "Right", "Left", "BackSpace", "KP_Begin",
    "ctrl+KP_Begin", "alt+KP_Begin", "alt+Down", "alt+Up", "ctrl+Down", "ctrl+Up", "alt+Delete",
    "alt+Insert", "ctrl+Insert", "alt+KP_Multiply",
    "ctrl+shift+q", "ctrl+shift+k", "ctrl+shift+s", "ctrl+shift+period", "ctrl+shift+space",
    "alt+KP_Add", "alt+KP_Subtract", "ctrl+shift+r", "ctrl+shift+p", "shift+KP_Begin",
    "alt+shift+KP_Begin", "ctrl+shift+KP_Begin", "alt+shift+Escape", "ctrl+shift+c", "ctrl+shift+b",
    "Control_R+Left", "Control_R+Right", "Alt_R+Left", "Alt_R+Delete",
]

# A window read with Ctrl and a digit (the whole screen until windows are
# defined) holds the keyboard until it is sent: DOSBox keeps 32 scan codes
# meanwhile and drops the rest, and a dropped Ctrl or Alt release leaves
# the modifier held. Only with --long-readings, which shows that fault.
LONG_READINGS = ["ctrl+1", "ctrl+2", "ctrl+0"]

# In review mode: moves, readings and switches that ask nothing more.
REVIEW_KEYS = [
    "Home", "End", "Up", "Down", "Left", "Right", "Return", "ctrl+Return", "slash", "c", "period",
    "k", "Insert", "Delete", "ctrl+Home", "ctrl+End", "space",
]

CHECK_EVERY = 60.0


class KeyLog:
    """The keys as a scenario file, written as they go."""

    def __init__(self, path, seed, minutes):
        self.f = open(path, "w", encoding="latin-1")
        self.f.write("# dosbox_soak.py seed %d, %s minutes: the keys as they were sent.\n" % (seed, minutes))
        self.f.write("orvo other 1\n")
        self.f.flush()

    def keys(self, names):
        self.f.write("keys %s\n" % " ".join(names))
        self.f.flush()

    def type(self, text):
        self.f.write("type %s\n" % text)
        self.f.flush()

    def pause(self, seconds):
        self.f.write("pause %.2f\n" % seconds)
        self.f.flush()

    def note(self, text):
        self.f.write("# %s\n" % text)
        self.f.flush()

    def close(self):
        self.f.close()


class Player:
    def __init__(self, session, log, rng, hot_keys):
        self.hot_keys = hot_keys
        self.s = session.s
        self.log = log
        self.rng = rng
        self.in_review = False
        self.sent = 0

    def press(self, names, delay_ms=100):
        self.log.keys(names)
        self.s.keys(names, delay_ms)
        self.sent += len(names)

    def wait(self, seconds):
        self.log.pause(seconds)
        time.sleep(seconds)

    def quiet(self):
        """Waits until COM1 has been quiet for a second (30 s at most)."""
        start = time.monotonic()
        self.s.listener.wait_quiet(quiet=1.0, limit=30)
        self.log.pause(min(60.0, max(0.1, round(time.monotonic() - start, 2))))

    def step(self):
        """One random event: a key, a burst, review mode in or out, a pause."""
        r = self.rng.random()
        if self.in_review:
            if r < 0.15:
                self.press(["Escape"])
                self.in_review = False
            else:
                self.press([self.rng.choice(REVIEW_KEYS)])
        elif r < 0.40:
            self.press([self.rng.choice(LETTERS)], self.rng.randint(60, 200))
        elif r < 0.70:
            self.press([self.rng.choice(self.hot_keys)])
        elif r < 0.80:
            # A burst: a few keys as a quick typist gives them.
            n = self.rng.randint(3, 8)
            self.press([self.rng.choice(LETTERS + HOT_KEYS[:8]) for _ in range(n)], self.rng.randint(40, 90))
        elif r < 0.87:
            self.press(["shift+Return"])
            self.in_review = True
            self.wait(0.4)
        elif r < 0.90:
            self.press(["Return"])
        else:
            self.wait(round(self.rng.uniform(0.2, 1.5), 2))
        time.sleep(self.rng.uniform(0.15, 0.5))

    def check(self, number, directory):
        """Back at the prompt, a command that writes a file of its own: True
        when the file comes with the word in it. (Its speech would not do:
        spelling, phonetic letters and the other switches the keys flip
        change how the word is said.)"""
        word = "alive%d" % number
        name = "ALIVE%d.TXT" % number
        self.log.note("check %d: speech stopped, back to the prompt, then a command that writes %s" % (number, name))
        # As a user would: stop what is being read and wait for the quiet
        # (keys typed into a long reading of a window are not all kept), then
        # leave review mode and whatever dialog is open.
        self.press(["alt+Delete"])
        self.quiet()
        for _ in range(3):
            self.press(["Escape"])
            self.wait(0.6)
        self.quiet()
        self.in_review = False
        text = "echo %s>%s" % (word, name)
        self.log.type(text)
        self.s.type(text)
        self.press(["Return"])
        path = os.path.join(directory, name)
        end = time.monotonic() + 20
        while time.monotonic() < end:
            if os.path.exists(path):
                time.sleep(0.5)
                if open(path, "rb").read().strip() == word.encode():
                    return True
            time.sleep(0.2)
        got = open(path, "rb").read() if os.path.exists(path) else None
        print("%s: %s; COM1 lately: %s" % (name, "missing" if got is None else dosbox_run.escape_bytes(got),
                                         dosbox_run.escape_bytes(self.s.listener.received()[-400:])))
        return False


def soak(dosdir, minutes, seed, log_path, long_readings=False):
    rng = random.Random(seed)
    log = KeyLog(log_path, seed, minutes)
    session = None
    try:
        for attempt in range(2):  # a DOSBox or Xvfb start can fail once
            try:
                session = OrvoSession(dosdir, open(os.devnull, "w"))
                break
            except RuntimeError as e:
                print("start %d: %s" % (attempt + 1, e), flush=True)
        if session is None:
            print("FAIL: DOSBox could not be driven")
            return 1
        player = Player(session, log, rng, HOT_KEYS + (LONG_READINGS if long_readings else []))
        start = time.monotonic()
        next_check = start + CHECK_EVERY
        checks = 0
        while True:
            now = time.monotonic()
            if now >= next_check or now - start >= minutes * 60:
                checks += 1
                ok = player.check(checks, session.dir)
                print("minute %.1f: check %d %s, %d keys so far" % ((time.monotonic() - start) / 60, checks,
                                                                   "answered" if ok else "NOT ANSWERED", player.sent),
                      flush=True)
                if not ok:
                    print("FAIL: DOS did not answer a typed command (check %d); the keys: %s" % (checks, log_path))
                    return 1
                next_check = time.monotonic() + CHECK_EVERY
                if time.monotonic() - start >= minutes * 60:
                    break
            player.step()
        print("PASS: %d keys in %.1f minutes, DOS answered all %d checks; the keys: %s"
              % (player.sent, (time.monotonic() - start) / 60, checks, log_path))
        return 0
    finally:
        log.close()
        if session:
            session.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dosdir")
    ap.add_argument("--minutes", type=float, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--log", default=None)
    ap.add_argument("--long-readings", action="store_true",
                    help="also the window reads of Ctrl and a digit, which hold the keyboard while they are sent")
    a = ap.parse_args()
    if a.minutes <= 0:
        ap.error("--minutes wants more than 0")

    def stop(*_):
        raise SystemExit("dosbox_soak.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    signal.alarm(int(a.minutes * 60 * 1.5) + 180)
    log = a.log or "dosbox-soak-%d.scn" % a.seed
    return soak(a.dosdir, a.minutes, a.seed, log, a.long_readings)


if __name__ == "__main__":
    sys.exit(main())
