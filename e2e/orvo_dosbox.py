#!/usr/bin/env python3
"""orvo-dosbox: Orvo in DOSBox, speaking through orvo-voice.

  orvo-dosbox [--dir DIR] [options] [-- PROGRAM ARGS...]

Starts orvo-voice listening on 127.0.0.1, then DOSBox with COM1 wired to it,
the PC speaker on and DIR mounted as C:, and runs `ORVO voice 1` from the
autoexec, then PROGRAM ARGS if given. DIR is your own DOS folder: ORVO.COM
and ORVO.HLP are put there fresh each time; the shipped definitions and
configurations (VOICE.DEF, VOICE.CFG...) only when DIR has none of that
name, so what you save from Orvo's disk menu stays. The voice reads the
definition of the configuration ORVO starts (--orvo "dectalk 1" reads
DECTALK.CFG from DIR). Closing DOSBox or Ctrl+C ends both; so does killing
the launcher, and a voice that cannot start ends it before DOSBox starts.

Alt+Enter belongs to Orvo (it reads the current line): DOSBox gets a key
mapper file without its full-screen key, made once from DOSBox's own
defaults under Xvfb.

Without a display (or with --demo) a short scripted session runs under Xvfb
instead; the phrases are written as WAV files and a transcript, and where
they are is printed at the end.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
import dosbox_run  # noqa: E402


def layout(here=HERE):
    """Where the launcher's files are, from its own folder: in the source
    checkout (e2e/ beside build/), or installed (PREFIX/share/orvo/launcher,
    with the DOS files in PREFIX/share/orvo/dos and orvo-voice in
    PREFIX/bin). Returns (DOS files, orvo-voice, folder for runs and the key
    mapper cache, default build folder or None)."""
    share = os.path.dirname(here)
    if os.path.basename(here) == "launcher" and os.path.isdir(os.path.join(share, "dos")):
        prefix = os.path.dirname(os.path.dirname(share))
        data = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
        return (os.path.join(share, "dos"), os.path.join(prefix, "bin", "orvo-voice"),
                os.path.join(data, "orvo"), None)
    build = os.path.join(share, "build")
    return os.path.join(build, "dos"), os.path.join(build, "host", "orvo-voice"), os.path.join(build, "run"), build


def version():
    """The project's version: VERSION one folder up, the top of the source
    tree here and share/orvo installed."""
    try:
        with open(os.path.join(HERE, "..", "VERSION")) as f:
            return f.read().strip()
    except OSError:
        return "unknown"


class LaunchError(Exception):
    """A problem to tell the user in one line, without a traceback."""


# --- the DOS folder ------------------------------------------------------------------

def shipped_files(dosdir):
    """The files make dos ships: the program, its help, and the definitions
    and configurations beside them."""
    names = sorted(os.listdir(dosdir)) if os.path.isdir(dosdir) else []
    program = [n for n in ("ORVO.COM", "ORVO.HLP") if n in names]
    settings = [n for n in names if n.upper().endswith((".DEF", ".CFG"))]
    return program, settings


def prepare_dir(directory, dosdir):
    """Puts Orvo into the DOS folder. The program and help are replaced; a
    definition or configuration is copied only where the folder has none of
    that name (in any case, as DOS sees it), since it may be the user's own."""
    program, settings = shipped_files(dosdir)
    if "ORVO.COM" not in program:
        raise LaunchError("%s has no ORVO.COM (make dos builds it)" % dosdir)
    os.makedirs(directory, exist_ok=True)
    present = {n.upper() for n in os.listdir(directory)}
    for name in program:
        shutil.copyfile(os.path.join(dosdir, name), os.path.join(directory, name))
    for name in settings:
        if name.upper() not in present:
            shutil.copyfile(os.path.join(dosdir, name), os.path.join(directory, name))


# --- DOSBox set-up -------------------------------------------------------------------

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


def com1_to(port):
    return "nullmodem server:127.0.0.1 port:%d transparent:1" % port


def launcher_settings(port, mapper=None, sound=True):
    """What the launcher changes in the test runs' DOSBox set-up: COM1 to
    the voice, the PC speaker and sound on, and the key mapper file."""
    settings = [("serial", "serial1", com1_to(port))]
    if sound:
        settings += [("mixer", "nosound", "false"), ("speaker", "pcspeaker", "true")]
    if mapper:
        settings.append(("sdl", "mapperfile", mapper))
    return settings


def autoexec(orvo_args, program):
    lines = ["ORVO " + orvo_args if orvo_args else "ORVO"]
    if program:
        lines.append(" ".join(program))
    return lines


def dosbox_version():
    try:
        out = subprocess.run(["dosbox", "--version"], capture_output=True, text=True, timeout=20,
                             stdin=subprocess.DEVNULL, env=dict(os.environ, SDL_VIDEODRIVER="dummy",
                                                                SDL_AUDIODRIVER="dummy")).stdout
    except (OSError, subprocess.SubprocessError):
        raise LaunchError("dosbox is not installed (make deps installs it)")
    for line in out.splitlines():
        if line.startswith("DOSBox version"):
            return line.split()[2].rstrip(",")
    return "unknown"


def strip_full_screen(text):
    """DOSBox's saved key bindings without the one for full screen."""
    out = []
    for line in text.splitlines():
        if line.split(" ", 1)[0] == "hand_fullscr":
            line = "hand_fullscr "
        out.append(line)
    return "\n".join(out) + "\n"


SAVE_BUTTON = ("425", "460")  # the mapper screen's Save button (640 x 480)


def make_mapper_file(path, log):
    """Lets DOSBox write its own default key bindings (Ctrl+F1 opens its
    mapper screen, whose Save is clicked under a private Xvfb), then unbinds
    full screen. DOSBox reads a mapper file in place of all its defaults, so
    the file must hold every binding."""
    work = guarded_dir(tempfile.mkdtemp(prefix="orvo-mapper-"))
    raw = os.path.join(work, "defaults.map")
    s = None
    try:
        s = dosbox_run.Session(work, [], keys=True, log=log,
                               conf_edit=lambda t: set_conf(t, [("sdl", "mapperfile", raw)]))
        time.sleep(1.0)
        s.keys(["ctrl+F1"])
        end = time.monotonic() + 10
        while time.monotonic() < end and not os.path.exists(raw):
            time.sleep(0.5)
            s._xdotool("mousemove", "--window", s.window, *SAVE_BUTTON, check=False)
            s._xdotool("click", "1", check=False)
        time.sleep(0.3)
        text = open(raw).read() if os.path.exists(raw) else ""
    finally:
        if s:
            s.close()
        shutil.rmtree(work, ignore_errors=True)
    if "key_enter" not in text or "hand_fullscr" not in text:
        return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # A name of its own: two launchers (or two test runs) may make it at once.
    fd, new = tempfile.mkstemp(dir=os.path.dirname(path), prefix=os.path.basename(path) + ".")
    with os.fdopen(fd, "w") as f:
        f.write(strip_full_screen(text))
    os.chmod(new, 0o644)
    os.replace(new, path)
    return True


def mapper_file(cache_dir, log=None):
    """The key mapper file for this DOSBox, made once; None (with a note)
    when it cannot be made, so that DOSBox keeps its own keys."""
    path = os.path.join(cache_dir, "dosbox-%s-keys.map" % dosbox_version())
    if os.path.exists(path):
        return path
    log = log or open(os.devnull, "w")
    try:
        if make_mapper_file(path, log):
            return path
    except (OSError, RuntimeError, subprocess.SubprocessError):
        pass
    print("orvo-dosbox: could not make DOSBox's key mapper file; Alt+Enter stays DOSBox's full-screen key",
          file=sys.stderr)
    return None


# --- what must not outlive the launcher ---------------------------------------------

GUARD = r"""
import os, shutil, signal, sys, time
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(s, signal.SIG_IGN)
groups, dirs = [], []
for line in sys.stdin:
    kind, _, value = line.rstrip("\n").partition(" ")
    if kind == "group":
        groups.append(int(value))
    elif kind in ("dir", "file"):
        dirs.append(value)
    elif kind == "done":
        sys.exit(0)
for sig in (signal.SIGTERM, signal.SIGKILL):
    for g in groups:
        try:
            os.killpg(g, sig)
        except OSError:
            pass
    if sig == signal.SIGTERM and groups:
        time.sleep(1.0)
for d in dirs:
    if os.path.isdir(d):
        shutil.rmtree(d, ignore_errors=True)
    elif os.path.exists(d):
        os.remove(d)
"""


class Guard:
    """A small process that outlives the launcher only to end what it
    started: the launcher tells it each process group and temporary folder;
    when the launcher ends without saying "done" (even by SIGKILL, which it
    cannot catch), the guard's input ends and it ends those groups and
    removes those folders."""

    def __init__(self):
        self.p = subprocess.Popen([sys.executable, "-c", GUARD], stdin=subprocess.PIPE, text=True,
                                  start_new_session=True, stdout=subprocess.DEVNULL)

    def tell(self, kind, value):
        try:
            self.p.stdin.write("%s %s\n" % (kind, value))
            self.p.stdin.flush()
        except (OSError, ValueError):
            pass

    def done(self):
        self.tell("done", "")
        try:
            self.p.stdin.close()
            self.p.wait(5)
        except (OSError, subprocess.SubprocessError):
            pass


guard = None


def guarded_group(p):
    """p was started in a session of its own: its group ends with the launcher."""
    if guard:
        guard.tell("group", p.pid)
    return p


def guarded_dir(path):
    if guard:
        guard.tell("dir", path)
    return path


# --- the voice -----------------------------------------------------------------------

def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something listens on 127.0.0.1:port, seen in /proc without
    connecting (a connection would be the voice's first client)."""
    want = ":%04X" % port
    try:
        for name in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(name) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if len(fields) > 3 and fields[1].endswith(want) and fields[3] == "0A":
                        return True
    except OSError:
        return None
    return False


def listening_sockets(port):
    """The inodes of the sockets listening on 127.0.0.1:port (or any
    address), from /proc; None without /proc."""
    want = ":%04X" % port
    found = set()
    try:
        for name in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(name) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if len(fields) > 9 and fields[1].endswith(want) and fields[3] == "0A":
                        found.add(fields[9])
    except OSError:
        return None
    return found


def holds_socket(pid, inodes):
    """Whether process pid has one of these sockets open."""
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if link.startswith("socket:[") and link[8:-1] in inodes:
                return True
    except OSError:
        return False
    return False


def start_voice(argv, port, limit=10.0):
    """Starts the voice program and waits until it listens on the port
    itself: a port some other program holds is not the voice's (the voice
    then ends with its own message, and so does the launcher)."""
    try:
        p = guarded_group(subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True))
    except OSError as e:
        raise LaunchError("cannot start %s: %s" % (argv[0], e.strerror))
    name = os.path.basename(argv[0])
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if p.poll() is not None:
            raise LaunchError("%s could not start (status %d, its message above); DOSBox is not started"
                              % (name, p.returncode))
        inodes = listening_sockets(port)
        if inodes is None:  # no /proc: give it a moment
            time.sleep(1.0)
            if p.poll() is not None:
                continue
            return p
        if inodes and holds_socket(p.pid, inodes):
            return p
        time.sleep(0.05)
    end_process(p)
    raise LaunchError("%s did not listen on port %d" % (name, port))


def end_process(p, grace=3.0):
    """SIGTERM to the process's own group, then SIGKILL if it lingers."""
    if p is None or p.poll() is not None:
        return
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except OSError:
        pass
    try:
        p.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except OSError:
            pass
        p.wait(grace)


def protocol_for(orvo_args, directory):
    """What the voice must decode for ORVO's command line: the accent mini
    with no words, the other synthesizer for "other", and for a
    configuration name the definition that configuration holds, as Orvo
    loads it from the DOS folder. None where the voice's own choice is best
    (a control command, or no such file: Orvo refuses it too)."""
    words = orvo_args.split()
    if not words:
        return "accent"
    first = words[0].lower()
    if first == "other":
        return "other"
    if first in ("quit", "wait", "restart") or first.startswith(("/", "-")):
        return None
    want = first.upper()
    if "." not in want:
        want += ".CFG"
    for name in sorted(os.listdir(directory)) if os.path.isdir(directory) else []:
        if name.upper() == want:
            return "config:" + os.path.join(directory, name)
    return None


def voice_command(args, port, directory=None):
    argv = [args.voice, "--listen", str(port)]
    protocol = args.protocol or (protocol_for(args.orvo, directory) if directory else None)
    if protocol:
        argv += ["--protocol", protocol]
    if args.speechd:
        argv.append("--speechd")
    if args.wav:
        argv += ["--wav", args.wav]
    if args.transcript:
        argv += ["--transcript", args.transcript]
    return argv


class TranscriptEcho:
    """Prints each phrase of the voice's transcript as it is written."""

    def __init__(self, path):
        self.path = path
        self.last = time.monotonic()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        offset = 0
        pending = ""
        while not self.done.is_set():
            time.sleep(0.2)
            try:
                with open(self.path, encoding="utf-8", errors="replace") as f:
                    f.seek(offset)
                    chunk = f.read()
                    offset = f.tell()
            except OSError:
                continue
            if chunk:
                self.last = time.monotonic()
            pending += chunk
            while "\n" in pending:
                line, pending = pending.split("\n", 1)
                fields = line.split("\t")
                if len(fields) >= 6:
                    print("  %-7s %s" % (fields[1], "\t".join(fields[5:])))
                    sys.stdout.flush()

    def wait_quiet(self, quiet, limit):
        """Until no phrase has ended for `quiet` seconds (the voice has
        caught up), or `limit` seconds."""
        end = time.monotonic() + limit
        while time.monotonic() < end and time.monotonic() - self.last < quiet:
            time.sleep(0.2)

    def stop(self):
        time.sleep(0.5)
        self.done.set()
        self.thread.join(2)


# --- running -------------------------------------------------------------------------

START_FAILURE_S = 3.0


def run_window(args, directory, port, mapper, program):
    """DOSBox in a window of the user's display, with sound."""
    work = guarded_dir(tempfile.mkdtemp(prefix="orvo-dosbox-"))
    try:
        conf = os.path.join(work, "dosbox.conf")
        text = dosbox_run.dosbox_conf(directory, port, autoexec(args.orvo, program))
        with open(conf, "w") as f:
            f.write(set_conf(text, launcher_settings(port, mapper)))
        for attempt in range(2):
            start = time.monotonic()
            p = guarded_group(subprocess.Popen(["dosbox", "-conf", conf], stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL if not args.verbose else None,
                                               stderr=subprocess.DEVNULL if not args.verbose else None,
                                               start_new_session=True))
            try:
                status = p.wait()
            finally:
                end_process(p)
            # A start that fails at once (seen now and then) is tried once more.
            if time.monotonic() - start > START_FAILURE_S or attempt:
                break
            print("orvo-dosbox: DOSBox ended at start (status %d); starting it again" % status, file=sys.stderr)
        # Only a start that failed is an error; how DOSBox ends later is its own.
        if time.monotonic() - start <= START_FAILURE_S:
            raise LaunchError("DOSBox ended at start with status %d (--verbose shows its messages)" % status)
    finally:
        shutil.rmtree(work, ignore_errors=True)


DEMO = [
    ("wait", 4.0, None),
    ("type", "ver", "ver: DOS shows its version, and Orvo reads it as it appears (new text)"),
    ("keys", ["Return"], None),
    ("wait", 3.0, None),
    ("keys", ["shift+Return"], "Shift+Enter: review mode (one tone)"),
    ("wait", 1.0, None),
    ("keys", ["Up", "Up", "Home", "Return"], "Up, Up, Home, Enter: read the line with the version"),
    # Time for the voice to say it all.
    ("wait", 7.0, None),
    ("keys", ["Up", "Return", "KP_Insert"], "Up, Enter, then Ins at once: the same line, cut short"),
    ("wait", 1.0, None),
    ("keys", ["Escape"], "Escape: leave review mode (two tones)"),
    ("wait", 1.0, None),
    ("type", "dir", "dir, then Alt+Enter: Orvo reads the current line"),
    ("keys", ["alt+Return"], None),
    ("wait", 4.0, None),
    ("keys", ["Return"], "Enter: the listing is read line by line as it appears; a key stops it"),
    ("wait", 2.5, None),
    ("keys", ["Escape"], None),
    ("wait", 1.0, None),
]


def run_demo(args, directory, port, mapper, program):
    """The scripted session under Xvfb (keys typed by xdotool)."""
    print("No display: a short scripted session under Xvfb.")
    echo = TranscriptEcho(args.transcript) if args.transcript and not args.print_com1 else None
    existed = os.path.exists(os.path.join(directory, "dosbox.conf"))
    if not existed and guard:
        guard.tell("file", os.path.join(directory, "dosbox.conf"))
    settings = launcher_settings(port, mapper, sound=False)
    s = None
    try:
        for attempt in range(2):
            try:
                s = dosbox_run.Session(directory, autoexec(args.orvo, program), keys=True,
                                       log=sys.stderr if args.verbose else None,
                                       conf_edit=lambda t: set_conf(t, settings))
                break
            except RuntimeError as e:
                if attempt:
                    raise
                print("orvo-dosbox: %s; starting it again" % e, file=sys.stderr)
        print("-- ORVO %s started from the autoexec" % args.orvo)
        for kind, value, say in DEMO:
            if say:
                print("-- " + say)
                sys.stdout.flush()
            if kind == "type":
                s.type(value)
            elif kind == "keys":
                s.keys(value)
            else:
                time.sleep(value)
        if echo:
            echo.wait_quiet(6.0, 20.0)
        print("-- end of the demonstration")
    finally:
        if s:
            s.close()
        if echo:
            echo.stop()
        if not existed:
            try:
                os.remove(os.path.join(directory, "dosbox.conf"))
            except OSError:
                pass


def parse(argv):
    program = []
    if "--" in argv:
        i = argv.index("--")
        argv, program = argv[:i], argv[i + 1:]
    ap = argparse.ArgumentParser(prog="orvo-dosbox", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dir", help="your DOS folder, mounted as C: (default: BUILD/run/c; installed, "
                    "$XDG_DATA_HOME/orvo/c)")
    ap.add_argument("--build", default=layout()[3],
                    help="the build folder holding dos/ORVO.COM and host/orvo-voice (default: %(default)s; "
                    "installed, the files beside the launcher)")
    ap.add_argument("--orvo", default=None, help="ORVO's command line (default: voice 1)")
    ap.add_argument("--voice", default=None, help="the voice program (default: BUILD/host/orvo-voice)")
    ap.add_argument("--protocol", default=None,
                    help="orvo-voice --protocol (default: from ORVO's command line: config:DIR/NAME.CFG, other, accent)")
    ap.add_argument("--speechd", action="store_true", help="speak through speech-dispatcher")
    ap.add_argument("--wav", default=None, help="also write each phrase as a WAV file into this folder")
    ap.add_argument("--transcript", default=None, help="also write a transcript of the phrases here")
    ap.add_argument("--port", type=int, default=0, help="TCP port for COM1 (default: a free one)")
    ap.add_argument("--demo", action="store_true", help="the scripted session under Xvfb, even with a display")
    ap.add_argument("--print-com1", action="store_true",
                    help="no voice: print COM1's bytes instead (ORVO other 1 unless --orvo says otherwise)")
    ap.add_argument("--verbose", action="store_true", help="show DOSBox's own messages")
    ap.add_argument("--version", action="version", version="orvo-dosbox " + version())
    args = ap.parse_args(argv)
    args.program = program
    return args


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)

    def stop(signum, _frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    # Ctrl+C ends the run even where the shell started us with it ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)

    global guard
    voice = listener = echo = None
    try:
        guard = Guard()
        dosbox_run.on_spawn = guarded_group
        if args.build:
            build = os.path.abspath(args.build)
            dosdir, voice_program, run_dir = (os.path.join(build, "dos"), os.path.join(build, "host", "orvo-voice"),
                                              os.path.join(build, "run"))
        else:
            dosdir, voice_program, run_dir, _ = layout()
        directory = os.path.abspath(args.dir or os.path.join(run_dir, "c"))
        demo = args.demo or not os.environ.get("DISPLAY")
        args.voice = args.voice or voice_program
        if not args.print_com1 and not os.access(args.voice, os.X_OK):
            raise LaunchError("%s not found (make host builds it); --print-com1 shows COM1's bytes instead"
                              % args.voice)
        if args.orvo is None:
            args.orvo = "other 1" if args.print_com1 else "voice 1"
        if demo and not args.print_com1:
            args.wav = args.wav or os.path.join(run_dir, "wav")
            args.transcript = args.transcript or os.path.join(run_dir, "transcript.txt")
            # This run's phrases only.
            if os.path.isdir(args.wav):
                for n in os.listdir(args.wav):
                    if n.lower().endswith(".wav"):
                        os.remove(os.path.join(args.wav, n))
            if os.path.exists(args.transcript):
                os.remove(args.transcript)
        for d in (args.wav, os.path.dirname(args.transcript) if args.transcript else None):
            if d:
                os.makedirs(d, exist_ok=True)
        prepare_dir(directory, dosdir)
        # The voice first: when it cannot start, nothing else is.
        if args.print_com1:
            echo = dosbox_run.LineEcho()
            listener = dosbox_run.Listener(echo.feed)
            port = listener.port
        else:
            port = args.port or free_port()
            voice = start_voice(voice_command(args, port, directory), port)
        mapper = mapper_file(run_dir)
        print("Orvo in DOSBox: C: is %s; ORVO %s%s." % (directory, args.orvo,
              ", then " + " ".join(args.program) if args.program else ""))
        if demo:
            run_demo(args, directory, port, mapper, args.program)
        else:
            print("Close the DOSBox window (or press Ctrl+C here) to end.")
            run_window(args, directory, port, mapper, args.program)
    except LaunchError as e:
        print("orvo-dosbox: %s" % e, file=sys.stderr)
        return 1
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        print("orvo-dosbox: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("\norvo-dosbox: stopped.", file=sys.stderr)
        return 130
    finally:
        # A second Ctrl+C must not cut the clean-up short.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        end_process(voice)
        if listener:
            listener.close()
        if echo:
            echo.flush()
        if guard:
            guard.done()
    if demo and not args.print_com1:
        wavs = sorted(os.listdir(args.wav)) if os.path.isdir(args.wav) else []
        print("WAV files (%d): %s" % (len([w for w in wavs if w.lower().endswith(".wav")]), args.wav))
        print("Transcript: %s" % args.transcript)
    return 0


if __name__ == "__main__":
    sys.exit(main())
