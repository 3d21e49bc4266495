#!/usr/bin/env python3
"""Runs DOS programs in DOSBox with COM1 wired to a local TCP listener.

  dosbox_run.py run [--dir DIR | --copy FILE...] [--timeout S] COMMAND...
        runs the DOS commands headless in DIR (or in a scratch directory
        holding copies of the FILEs) as C:, prints what COM1 sent, escaped
  dosbox_run.py ready DOSDIR        ORVO other 1 sends its ready message
  dosbox_run.py failed_start DOSDIR ORVO nosuch 1 prints, exits 1 and says why on COM1
  dosbox_run.py platform DOSDIR     PCHECK.COM's checks of the platform
  dosbox_run.py scenarios DOSDIR SCN...   scenario files played by keys

DOSDIR is the DOS build's output directory (ORVO.COM, PCHECK.COM). Every run
is bounded in time and ends DOSBox, Xvfb and the listener, also on failure.
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

READY = b"0 Orvo and other synthesizer, ready.\r"


# --- bytes as the scenario files write them -----------------------------------

def escape_bytes(data):
    out = []
    for i, c in enumerate(data):
        edge = i == 0 or i + 1 == len(data)
        named = {0x0D: "\\r", 0x0A: "\\n", 0x1B: "\\e", 0x09: "\\t", 0x5C: "\\\\"}
        if c in named:
            out.append(named[c])
        elif 0x20 < c < 0x7F or (c == 0x20 and not edge):
            out.append(chr(c))
        else:
            out.append("\\x%02X" % c)
    return "".join(out)


def unescape_bytes(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        if i + 1 >= len(text):
            raise ValueError("a backslash ends the text")
        e = text[i + 1]
        simple = {"r": 0x0D, "n": 0x0A, "e": 0x1B, "t": 0x09, "\\": 0x5C}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise ValueError("unknown escape \\" + e)
    return bytes(out)


# --- COM1 listener -------------------------------------------------------------

class Listener:
    """Accepts DOSBox's null-modem connection and keeps every byte with the
    time it arrived. Up (listening) before DOSBox starts."""

    def __init__(self, echo=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.data = bytearray()
        self.last = 0.0
        self.connected = threading.Event()
        self.closed = threading.Event()
        self.lock = threading.Lock()
        self.echo = echo
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        conn = None
        try:
            while not self.stop:
                r, _, _ = select.select([self.sock], [], [], 0.2)
                if r:
                    conn, _ = self.sock.accept()
                    break
            if conn is None:
                return
            self.connected.set()
            while not self.stop:
                r, _, _ = select.select([conn], [], [], 0.2)
                if not r:
                    continue
                chunk = conn.recv(4096)
                if not chunk:
                    break
                with self.lock:
                    self.data += chunk
                    self.last = time.monotonic()
                if self.echo:
                    self.echo(chunk)
        except OSError:
            pass
        finally:
            if conn is not None:
                conn.close()
            self.closed.set()

    def received(self):
        with self.lock:
            return bytes(self.data)

    def wait_quiet(self, quiet, limit, least=0):
        """Waits until at least `least` bytes came and then none for `quiet`
        seconds (with least 0: nothing for `quiet` seconds either), or
        `limit` seconds in all. Returns whether it became quiet."""
        start = time.monotonic()
        while time.monotonic() - start < limit:
            with self.lock:
                n, last = len(self.data), self.last
            now = time.monotonic()
            if n >= least and now - (last if n else start) >= quiet:
                return True
            time.sleep(0.05)
        return False

    def close(self):
        self.stop = True
        self.thread.join(2)
        self.sock.close()


# --- processes -------------------------------------------------------------------

# DOSBox keeps 32 scan codes for the machine it runs and drops the rest: a
# DOSBox held up for a moment on a loaded host (its window's key events wait
# meanwhile) lost the letters of a long typed line beyond the 16th. Text is
# typed a few letters at a time with a short pause between, so that two
# pieces (capitals with their shifts) fit in what it keeps.
TYPED_PIECE = 6
TYPED_PAUSE = 0.3


def typed_pieces(text):
    pieces = [text[i:i + TYPED_PIECE] for i in range(0, len(text), TYPED_PIECE)]
    for n, piece in enumerate(pieces):
        if n:
            time.sleep(TYPED_PAUSE)
        yield piece


# Called with each process a Session starts (each in a session of its own),
# for a caller that must end them even if it is killed.
on_spawn = None


class Session:
    """DOSBox (and Xvfb when keys are typed) with everything it started
    ended by close()."""

    def __init__(self, directory, autoexec, keys=False, window=False, echo=None, log=None, conf_edit=None):
        self.conf_edit = conf_edit  # text -> text, for runs that wire DOSBox otherwise
        self.procs = []
        self.listener = None
        self.dir = directory
        self.display = None
        self.window = None
        self.log = log or open(os.devnull, "w")
        for attempt in range(3):
            try:
                self._start(autoexec, keys, window, echo)
                return
            except RuntimeError as e:
                # Under load DOSBox or Xvfb can fail to come up; start afresh.
                print("session start %d: %s" % (attempt + 1, e), flush=True)
                self.close()
                if attempt == 2:
                    raise
            except BaseException:
                self.close()
                raise

    def _start(self, autoexec, keys, window, echo):
        self.listener = Listener(echo)
        conf = os.path.join(self.dir, "dosbox.conf")
        with open(conf, "w") as f:
            text = dosbox_conf(self.dir, self.listener.port, autoexec, watched=window)
            f.write(self.conf_edit(text) if self.conf_edit else text)
        env = dict(os.environ)
        env["SDL_AUDIODRIVER"] = "dummy"
        if window:
            pass
        elif keys:
            self.display = self._start_xvfb()
            env["DISPLAY"] = self.display
            # Without a display SDL would run DOSBox in the terminal: fail at once.
            env["SDL_VIDEODRIVER"] = "x11"
        else:
            env["SDL_VIDEODRIVER"] = "dummy"
            env.pop("DISPLAY", None)
        self.env = env
        self.dosbox = self._spawn(["dosbox", "-conf", conf], env)
        if keys:
            self.window = self._find_window()

    def _spawn(self, argv, env):
        p = subprocess.Popen(argv, env=env, stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.procs.append(p)
        if on_spawn:
            on_spawn(p)
        return p

    def _start_xvfb(self):
        # A server resets when its last client leaves, and a client that
        # connects meanwhile is dropped: the check below and SDL's own probe
        # each leave, so without -noreset DOSBox often found no display (and
        # SDL fell back to text output, a start lost after a long wait).
        # Numbers are handed out in turn, under a lock, so that one is not
        # used again while a server that had it may still be ending; the lock
        # is held only while a number is taken, so that runs starting
        # together do not wait for each other's servers.
        with open(os.path.join(tempfile.gettempdir(), "orvo-xvfb.lock"), "a+") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            number = Session._next_display(lock)
        r, w = os.pipe()
        p = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(w), "-screen", "0", "800x600x24",
                              "-nolisten", "tcp", "-noreset"],
                             pass_fds=(w,), stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.procs.append(p)
        if on_spawn:
            on_spawn(p)
        os.close(w)
        said = b""
        end = time.monotonic() + 15
        while time.monotonic() < end and not said.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                said += chunk
        os.close(r)
        if said.strip() != str(number).encode():
            raise RuntimeError("Xvfb did not start on :%d" % number)
        display = ":%d" % number
        env = dict(os.environ, DISPLAY=display)
        for _ in range(20):
            if p.poll() is not None:
                break
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True,
                              timeout=10).returncode == 0:
                return display
            time.sleep(0.25)
        raise RuntimeError("Xvfb on %s does not answer" % display)

    @staticmethod
    def _next_display(lock, first=100, last=999):
        """The next display number in turn whose lock file and socket are
        gone; the turn is kept in the lock file."""
        lock.seek(0)
        kept = lock.read().strip()
        number = int(kept) if kept.isdigit() and first <= int(kept) <= last else first
        for _ in range(last - first + 1):
            if not (os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number)):
                break
            number = number + 1 if number < last else first
        lock.seek(0)
        lock.truncate()
        lock.write(str(number + 1 if number < last else first))
        lock.flush()
        return number

    def _xdotool(self, *args, check=True):
        env = dict(self.env)
        return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True,
                              timeout=30, check=check)

    def _find_window(self):
        end = time.monotonic() + 20
        while time.monotonic() < end:
            if self.dosbox.poll() is not None:
                raise RuntimeError("DOSBox ended at start")
            r = self._xdotool("search", "--name", "DOSBox", check=False)
            ids = r.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.3)
        raise RuntimeError("no DOSBox window")

    def keys(self, names, delay_ms=100):
        if names:
            self._xdotool("windowfocus", self.window, check=False)
            r = self._xdotool("key", "--delay", str(delay_ms), *names)
            if "No such key" in r.stderr:
                raise ValueError("unknown key name: " + r.stderr.strip())

    def type(self, text, delay_ms=100):
        if text:
            self._xdotool("windowfocus", self.window, check=False)
            for piece in typed_pieces(text):
                self._xdotool("type", "--delay", str(delay_ms), piece)

    def wait_exit(self, limit):
        try:
            self.dosbox.wait(limit)
            return True
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except OSError:
                    pass
        for p in reversed(self.procs):
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except OSError:
                    pass
                p.wait(3)
        self.procs = []
        if self.listener:
            self.listener.close()
            self.listener = None


# A DOSBox that nobody watches (headless, or under Xvfb) draws one frame of
# every eleven: no run reads the screen's pixels, and the drawing costs
# processor time that the builds beside the runs want.
UNWATCHED_FRAMESKIP = 10


def dosbox_conf(directory, port, autoexec, watched=True):
    lines = [
        "[sdl]", "fullscreen=false", "output=surface", "autolock=false",
        "[dosbox]", "machine=svga_s3", "memsize=16",
        "[cpu]", "core=normal", "cputype=auto", "cycles=auto",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[serial]", "serial1=nullmodem server:127.0.0.1 port:%d transparent:1" % port,
        "serial2=disabled", "serial3=disabled", "serial4=disabled",
        "[render]", "frameskip=%d" % (0 if watched else UNWATCHED_FRAMESKIP),
        "[autoexec]", "mount c \"%s\"" % directory, "c:",
    ]
    return "\n".join(lines + list(autoexec)) + "\n"


def work_dir(programs):
    d = tempfile.mkdtemp(prefix="orvo-dosbox-")
    for p in programs:
        shutil.copy(p, os.path.join(d, os.path.basename(p).upper()))
    return d


# --- runs ------------------------------------------------------------------------

def run_commands(directory, commands, timeout=60):
    """Runs DOS commands headless; returns COM1's bytes. DOSBox ends with the
    last command (exit is appended)."""
    s = Session(directory, list(commands) + ["exit"])
    try:
        if not s.wait_exit(timeout):
            raise RuntimeError("DOSBox did not finish within %d s" % timeout)
        s.listener.closed.wait(3)
        return s.listener.received()
    finally:
        s.close()


def check_ready(dosdir):
    """ORVO other 1 sends exactly the ready message. ORVO stays resident, so
    the run waits a while (PCHECK wait) before DOSBox exits."""
    d = work_dir([os.path.join(dosdir, "ORVO.COM"), os.path.join(dosdir, "PCHECK.COM")])
    try:
        got = run_commands(d, ["ORVO other 1 > BANNER.TXT", "PCHECK wait 36"])
        banner = open(os.path.join(d, "BANNER.TXT"), "rb").read() if os.path.exists(
            os.path.join(d, "BANNER.TXT")) else b""
    finally:
        shutil.rmtree(d, ignore_errors=True)
    if got != READY:
        print("FAIL: COM1 received %s, expected %s" % (escape_bytes(got), escape_bytes(READY)))
        print("console: %s" % escape_bytes(banner))
        return 1
    print("PASS: COM1 received %s" % escape_bytes(got))
    return 0


def check_failed_start(dosdir):
    """A start that cannot load its configuration prints why, ends with
    exit status 1, and says the same words as plain text on the port its
    command line names (the PC speaker's tones are not heard here)."""
    d = work_dir([os.path.join(dosdir, "ORVO.COM"), os.path.join(dosdir, "PCHECK.COM")])
    try:
        # DOSBox's shell opens a redirection before it tests the condition:
        # a file for each.
        got = run_commands(d, ["ORVO nosuch 1 > FAILED.TXT", "IF ERRORLEVEL 1 ECHO one>ONE.TXT",
                               "IF ERRORLEVEL 2 ECHO two>TWO.TXT", "PCHECK wait 18"])
        printed = open(os.path.join(d, "FAILED.TXT"), "rb").read() if os.path.exists(
            os.path.join(d, "FAILED.TXT")) else b""
        said = [open(os.path.join(d, n), "rb").read().strip() if os.path.exists(os.path.join(d, n)) else b""
                for n in ("ONE.TXT", "TWO.TXT")]
        status = b"1" if said == [b"one", b""] else b"not 1 (%s)" % b", ".join(said)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    message = b"Unable to load file nosuch.cfg.  ORVO IS NOT NOW RUNNING!"
    failed = []
    if got != message + b"\r":
        failed.append("COM1 received %s, expected %s" % (escape_bytes(got), escape_bytes(message + b"\r")))
    if printed != b"Now loading file nosuch.cfg. \r\n\a" + message + b"\r\n":
        failed.append("printed %s" % escape_bytes(printed))
    if status != b"1":
        failed.append("exit status: %s" % escape_bytes(status))
    if failed:
        print("FAIL: " + "; ".join(failed))
        return 1
    print("PASS: printed %s, exit status 1, COM1 received %s" % (escape_bytes(printed), escape_bytes(got)))
    return 0


def check_screen_echo(dosdir):
    """Text a program writes through the BIOS video service is spoken, and
    the phrase ends once the echo has been quiet a while. Typed at the prompt
    like a scenario (the shell itself writes without the video service), so
    that DOS keeps running in real time while the bytes go out."""
    sc = {"orvo": "other 1", "steps": [("type", "PCHECK say Hello there"), ("keys", ["Return"])]}
    _, got, _ = play_scenario(dosdir, sc, None)
    want = b"Hello there\r "
    if got != want:
        print("FAIL: COM1 received %s, expected %s" % (escape_bytes(got), escape_bytes(want)))
        return 1
    print("PASS: COM1 received %s" % escape_bytes(got))
    return 0


def check_command_after_review(dosdir):
    """A command typed at the prompt, then review mode (Shift+Enter, Home,
    Enter reads the line, Escape leaves): Return still runs the command, which
    here says a word through the BIOS so that COM1 shows it ran."""
    typed = "PCHECK say done"
    sc = {"orvo": "other 1", "steps": [("type", typed), ("keys", ["shift+Return", "Home", "Return", "Escape", "Return"])]}
    _, got, _ = play_scenario(dosdir, sc, None)
    line = ("C:\\>" + typed).ljust(79).encode()
    want = line + b"\r " + b"done\r "
    if got != want:
        print("FAIL: COM1 received %s, expected %s" % (escape_bytes(got), escape_bytes(want)))
        return 1
    print("PASS: COM1 received %s" % escape_bytes(got))
    return 0


PLATFORM_CHECKS = ["ticks", "segment_end", "video", "vector", "entry", "entry_nested", "entry_foreign_stack", "entry_foreign_nested",
                   "chain_dos_version", "chain_key_available", "hooked_key_service", "timer_hook",
                   "run_on_stack", "spin_and_layout"]


def check_platform(dosdir):
    d = work_dir([os.path.join(dosdir, "PCHECK.COM")])
    try:
        run_commands(d, ["PCHECK one  two\tthree"])
        path = os.path.join(d, "PCHECK.TXT")
        report = open(path).read() if os.path.exists(path) else ""
    finally:
        shutil.rmtree(d, ignore_errors=True)
    print(report, end="")
    lines = {l.split()[0]: l for l in report.splitlines() if l.strip()}
    failed = []
    if lines.get("arguments", "").strip() != "arguments [one] [two] [three]":
        failed.append("arguments")
    for name in PLATFORM_CHECKS:
        if not lines.get(name, "").startswith(name + " ok"):
            failed.append(name)
    m = re.search(r"through_vector=(\w+) far_call=(\w+)", lines.get("chain_dos_version", ""))
    if not m or m.group(1) != m.group(2) or int(m.group(2), 16) & 0xFF != 5:
        failed.append("chain_dos_version value (DOSBox reports DOS 5)")
    if "done" not in lines:
        failed.append("done")
    if failed:
        print("FAIL: " + ", ".join(failed))
        return 1
    print("PASS: platform checks")
    return 0


def parse_scenario(path):
    sc = {"orvo": None, "steps": [], "expect": {}}
    for number, raw in enumerate(open(path, encoding="latin-1").read().splitlines(), 1):
        line = raw.rstrip("\r")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word in ("orvo", "keys"):
            rest = re.split(r"\s#", rest, 1)[0]
        if word == "orvo":
            sc["orvo"] = rest.strip()
        elif word == "keys":
            sc["steps"].append(("keys", rest.split()))
        elif word == "type":
            sc["steps"].append(("type", rest.rstrip(" ")))
        elif word == "pause":
            seconds = float(re.split(r"\s#", rest, 1)[0])
            if not 0 < seconds <= 60:
                raise ValueError("%s:%d: pause wants seconds, more than 0 and at most 60" % (path, number))
            sc["steps"].append(("pause", seconds))
        elif word == "expect":
            port, _, data = rest.partition(" ")
            sc["expect"][port] = sc["expect"].get(port, b"") + unescape_bytes(data.rstrip(" "))
        else:
            raise ValueError("%s:%d: unknown line %r" % (path, number, line))
    if sc["orvo"] is None:
        raise ValueError("%s: no orvo line" % path)
    return sc


STACK_NAMES = ["timer", "keyboard", "disk", "video", "keyboard_service", "idle", "critical_error", "command"]


def orvo_symbols(dosdir):
    """ORVO.COM's symbols from its ELF file: name -> (offset as four hex
    digits, size in bytes or None)."""
    out = subprocess.run(["nm", "-S", os.path.join(dosdir, "ORVO.elf")], capture_output=True, text=True,
                         check=True).stdout
    table = {}
    for f in (l.split() for l in out.splitlines()):
        if len(f) == 4:
            table[f[3]] = (f[0][-4:], int(f[1], 16))
        elif len(f) == 3:
            table[f[2]] = (f[0][-4:], None)
    return table


def stack_tables(dosdir):
    """Offsets of ORVO's tables of private stack bottoms and tops."""
    syms = orvo_symbols(dosdir)
    return syms["orvo_entry_stack_bottom"][0], syms["orvo_entry_stack_top"][0]


def other_stacks(dosdir):
    """The stacks beside the entries', as (name, bottom, top) in PCHECK's
    terms: the background work's, and review mode's, from the end of the
    data to the top the start sets ("@" the word that holds it)."""
    syms = orvo_symbols(dosdir)
    at, size = syms["_ZL11timer_stack"]
    return [("background", at, "%04X" % (int(at, 16) + size)),
            ("review", syms["_end"][0], "@" + syms["review_stack_offset"][0])]


def play_scenario(dosdir, sc, log, stacks=False):
    """Types the ORVO command line at the prompt, waits for installation,
    plays the keys, and returns COM1's bytes from the first key on (and,
    with stacks, how deep the private stacks went)."""
    shipped = [os.path.join(dosdir, n) for n in ("ORVO.COM", "ORVO.HLP", "PCHECK.COM")]
    d = work_dir([p for p in shipped if os.path.exists(p)])
    s = None
    try:
        s = Session(d, [], keys=True, log=log)
        time.sleep(2.0)  # the shell's prompt; keys typed early wait in the BIOS buffer
        s.type("ORVO " + sc["orvo"] if sc["orvo"] else "ORVO")
        s.keys(["Return"])
        if speaks_on_com1(sc):
            s.listener.wait_quiet(quiet=1.5, limit=20, least=1)
        else:
            s.listener.wait_quiet(quiet=4.0, limit=20)
        time.sleep(0.5)
        mark = len(s.listener.received())
        for kind, value in sc["steps"]:
            if kind == "keys":
                s.keys(value)
            elif kind == "pause":
                time.sleep(value)
                continue
            else:
                s.type(value)
            time.sleep(0.3)
        time.sleep(1.0)
        s.listener.wait_quiet(quiet=2.0, limit=20)
        got = s.listener.received()
        use = None
        if stacks:
            bottoms, tops = stack_tables(dosdir)
            s.type("PCHECK stacks 9 %s %s" % (bottoms, tops))
            s.keys(["Return"])
            path = os.path.join(d, "STACKS.TXT")
            end = time.monotonic() + 10
            while time.monotonic() < end and not os.path.exists(path):
                time.sleep(0.2)
            time.sleep(0.5)
            if os.path.exists(path):
                f = open(path).read().split()[1:]
                use = " ".join("%s=%s" % (n, v) for n, v in zip(STACK_NAMES, f))
        return got[:mark], got[mark:], use
    finally:
        if s:
            s.close()
        shutil.rmtree(d, ignore_errors=True)


def scenario_pauses(path):
    """Seconds a scenario's pause lines add to its run (0 if it cannot be
    read; the run reports that)."""
    try:
        return sum(v for k, v in parse_scenario(path)["steps"] if k == "pause")
    except (OSError, ValueError):
        return 0


def speaks_on_com1(sc):
    """Whether the ORVO command line puts the other definition on COM1, which
    then announces itself there."""
    return sc["orvo"].split()[:2] == ["other", "1"]


def play_until_started(dosdir, sc, log, stacks, name):
    """play_scenario, again once when DOSBox could not be driven or ORVO did
    not start; None when neither run got that far."""
    for attempt in range(2):  # a DOSBox or Xvfb start can fail once
        try:
            result = play_scenario(dosdir, sc, log, stacks)
            if speaks_on_com1(sc) and READY not in result[0]:
                print("%s: attempt %d: no ready message from the start" % (name, attempt + 1))
                continue
            return result
        except (RuntimeError, subprocess.SubprocessError) as e:
            print("%s: attempt %d: %s" % (name, attempt + 1, e))
        except ValueError as e:
            print("%s: %s" % (name, e))
            return None
    return None


def check_scenarios(dosdir, paths, stacks=False):
    failures = 0
    log = tempfile.TemporaryFile(mode="w+")
    for path in paths:
        name = os.path.basename(path)
        try:
            sc = parse_scenario(path)
        except ValueError as e:
            print("FAIL %s: %s" % (name, e))
            failures += 1
            continue
        want = sc["expect"].get("COM1")
        result = play_until_started(dosdir, sc, log, stacks, name)
        if result is None:
            print("FAIL %s: DOSBox could not be driven" % name)
            failures += 1
            continue
        install, after, use = result
        if use:
            print("%s: private stack use %s" % (name, use))
        print("%s: installation sent %s" % (name, escape_bytes(install)))
        print("SCENARIO COM1: %s" % escape_bytes(after))
        if speaks_on_com1(sc) and READY not in install:
            print("FAIL %s: ORVO did not start (no ready message before the keys)" % name)
            failures += 1
        elif want is not None and after != want:
            print("FAIL %s: expected COM1 %s" % (name, escape_bytes(want)))
            failures += 1
        else:
            print("PASS %s" % name)
    return 1 if failures else 0


class LineEcho:
    """Shows a byte stream as it came, in lines escaped as the scenario files
    write bytes: a line ends when the stream pauses (0.4 s), or at a CR once
    it is long."""

    def __init__(self):
        self.pending = bytearray()
        self.last = time.monotonic()
        self.lock = threading.Lock()
        self.done = False
        threading.Thread(target=self._stale, daemon=True).start()

    def feed(self, chunk):
        with self.lock:
            for c in chunk:
                self.pending.append(c)
                if c == 0x0D and len(self.pending) > 72:
                    self._emit()
            self.last = time.monotonic()

    def _emit(self):
        if self.pending:
            sys.stdout.write("COM1: %s\n" % escape_bytes(bytes(self.pending)))
            sys.stdout.flush()
            self.pending = bytearray()

    def _stale(self):
        while True:
            time.sleep(0.1)
            with self.lock:
                if self.pending and time.monotonic() - self.last > 0.4:
                    self._emit()

    def flush(self):
        with self.lock:
            self._emit()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    r = sub.add_parser("run")
    r.add_argument("--dir", default=None, help="directory mounted as C: (default: a scratch one)")
    r.add_argument("--copy", nargs="+", default=[], help="files copied into the scratch directory")
    r.add_argument("--timeout", type=float, default=60)
    r.add_argument("command", nargs="+")
    for name in ("ready", "failed_start", "platform", "screen_echo", "command_after_review"):
        sub.add_parser(name).add_argument("dosdir")
    s = sub.add_parser("scenarios")
    s.add_argument("dosdir")
    s.add_argument("files", nargs="+")
    s.add_argument("--stacks", action="store_true", help="also report the private stacks' deepest use")
    a = ap.parse_args()

    # Whatever happens, the children go too: a signal or the run's own
    # deadline (shorter than any test timeout) unwinds through the cleanup.
    def stop(*_):
        raise SystemExit("dosbox_run.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    deadline = {"run": int(a.timeout) + 30 if a.mode == "run" else 0, "ready": 90, "failed_start": 90, "platform": 90, "screen_echo": 90, "command_after_review": 90}.get(a.mode)
    if a.mode == "scenarios":
        deadline = 30 + 3 * (75 * len(a.files) + 2 * int(sum(scenario_pauses(f) for f in a.files)))
    if deadline:
        signal.alarm(deadline)
    if a.mode == "run":
        d = a.dir or work_dir(a.copy)
        try:
            got = run_commands(d, a.command, a.timeout)
        finally:
            if not a.dir:
                shutil.rmtree(d, ignore_errors=True)
        print(escape_bytes(got))
        return 0
    if a.mode == "ready":
        return check_ready(a.dosdir)
    if a.mode == "failed_start":
        return check_failed_start(a.dosdir)
    if a.mode == "platform":
        return check_platform(a.dosdir)
    if a.mode == "screen_echo":
        return check_screen_echo(a.dosdir)
    if a.mode == "command_after_review":
        return check_command_after_review(a.dosdir)
    if a.mode == "scenarios":
        return check_scenarios(a.dosdir, a.files, a.stacks)
    ap.error("no mode given")


if __name__ == "__main__":
    sys.exit(main())
