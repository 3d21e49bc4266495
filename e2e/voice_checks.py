#!/usr/bin/env python3
"""DOSBox checks of Orvo without a hardware synthesizer.

  voice_checks.py stock DOSDIR     a stock DOSBox (serial1=dummy, no parallel
                                   ports): a batch that starts ORVO and runs
                                   three commands ends within a few seconds,
                                   for the other synthesizer on COM1 and for
                                   the accent mini on its printer port
  voice_checks.py voice DOSDIR VOICE   ORVO voice 1 through orvo-voice: the
                                   ready message, a line read in review mode,
                                   the stop key leaving that phrase stopped
  voice_checks.py launcher DOSDIR  orvo-dosbox with a stand-in voice (a plain
                                   TCP listener) and ORVO other 1: the user's
                                   folder, a program after ORVO, Alt+Enter
                                   reaching Orvo, and both ended by Ctrl+C,
                                   by DOSBox closing or by SIGKILL of the
                                   launcher
  voice_checks.py launcher-dectalk DOSDIR VOICE   the launcher's scripted
                                   session with ORVO dectalk 1 and the voice:
                                   DECtalk's commands obeyed, not read aloud
  voice_checks.py launcher-start VOICE SOURCE   without DOSBox: the launcher
                                   installed (through a link), the voice's
                                   protocol from ORVO's command line, a voice
                                   that cannot start ending it before DOSBox
  voice_checks.py standin --listen PORT ...   the stand-in voice: keeps the
                                   bytes it receives in $ORVO_STANDIN_OUT

DOSDIR is the DOS build's output directory (ORVO.COM, PCHECK.COM, VOICE.CFG,
VOICE.DEF); VOICE the orvo-voice program.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
import orvo_dosbox  # noqa: E402
from orvo_dosbox import set_conf  # noqa: E402


STOCK = [("serial", "serial1", "dummy")]


def timed_batch(dosdir, commands, settings, limit):
    """Runs the commands headless with the configuration settings; returns
    the seconds DOSBox took and whether the batch reached its end."""
    d = dosbox_run.work_dir([os.path.join(dosdir, n) for n in ("ORVO.COM", "PCHECK.COM")])
    s = None
    try:
        start = time.monotonic()
        s = dosbox_run.Session(d, list(commands) + ["echo done> DONE.TXT", "exit"],
                               conf_edit=lambda t: set_conf(t, settings))
        ended = s.wait_exit(limit)
        took = time.monotonic() - start
        return took, ended and os.path.exists(os.path.join(d, "DONE.TXT"))
    finally:
        if s:
            s.close()
        shutil.rmtree(d, ignore_errors=True)


# Time a batch may take beyond the same batch with a synthesizer that
# answers: one BIOS time-out (about a second) and some slack for a busy host.
STOCK_EXTRA_S = 4.0


def check_stock(dosdir):
    commands = ["PCHECK say one", "PCHECK say two", "PCHECK say three"]
    cases = [
        ("ORVO other 1, COM1 a dummy port", "ORVO other 1", STOCK),
        ("ORVO, the accent mini on LPT3 that DOSBox lacks", "ORVO", STOCK),
    ]
    failures = 0
    base, ok = timed_batch(dosdir, ["ORVO other 1"] + commands, [], 60)
    if not ok:
        print("FAIL: the batch did not finish with COM1 wired to a listener")
        return 1
    print("with a listener on COM1: %.1f s" % base)
    for what, start, settings in cases:
        took, ok = timed_batch(dosdir, [start] + commands, settings, base + 60)
        if not ok:
            print("FAIL %s: the batch did not finish within %.0f s" % (what, base + 60))
            failures += 1
        elif took > base + STOCK_EXTRA_S:
            print("FAIL %s: %.1f s, more than %.1f s" % (what, took, base + STOCK_EXTRA_S))
            failures += 1
        else:
            print("PASS %s: %.1f s" % (what, took))
    return 1 if failures else 0


# --- the launcher, with a stand-in voice ------------------------------------------

def standin(argv):
    """Listens as orvo-voice would and appends what arrives to the file
    named by ORVO_STANDIN_OUT; its pid goes beside it (.pid)."""
    port = int(argv[argv.index("--listen") + 1])
    out = os.environ["ORVO_STANDIN_OUT"]
    with open(out + ".pid", "w") as f:
        f.write(str(os.getpid()))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    while True:
        conn, _ = srv.accept()
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                break
            with open(out, "ab") as f:
                f.write(chunk)
        conn.close()


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def children(pid):
    """Processes whose parent is pid (from /proc), as (pid, program)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
            found.append((int(name), comm))
    return found


def wait_for(predicate, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


class Display:
    """A private Xvfb for the launcher's window."""

    def __init__(self):
        self.procs = []
        self.log = open(os.devnull, "w")
        self.name = dosbox_run.Session._start_xvfb(self)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=30)

    def window(self, limit=20):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ids = self.xdotool("search", "--name", "DOSBox").stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.3)
        return None

    def keys(self, window, *names):
        self.xdotool("windowfocus", window)
        self.xdotool("key", "--delay", "100", *names)

    def type(self, window, text):
        self.xdotool("windowfocus", window)
        for piece in dosbox_run.typed_pieces(text):
            self.xdotool("type", "--delay", "100", piece)

    def close(self):
        for p in self.procs:
            orvo_dosbox.end_process(p)


def check_folder_keeps_the_users_files(dosdir):
    """The program is brought up to date; the user's own definitions and
    configurations (any case) are left alone; missing ones are shipped."""
    ship = tempfile.mkdtemp(prefix="orvo-ship-")
    user = tempfile.mkdtemp(prefix="orvo-user-")
    try:
        shutil.copy(os.path.join(dosdir, "ORVO.COM"), ship)
        for name, data in (("ORVO.HLP", b"help"), ("VOICE.DEF", b"shipped def"), ("VOICE.CFG", b"shipped cfg"),
                           ("OTHER.CFG", b"shipped other")):
            with open(os.path.join(ship, name), "wb") as f:
                f.write(data)
        for name, data in (("ORVO.COM", b"old program"), ("voice.cfg", b"saved by the user")):
            with open(os.path.join(user, name), "wb") as f:
                f.write(data)
        orvo_dosbox.prepare_dir(user, ship)
        got = {n: open(os.path.join(user, n), "rb").read() for n in os.listdir(user)}
        want = {"ORVO.COM": open(os.path.join(dosdir, "ORVO.COM"), "rb").read(), "ORVO.HLP": b"help",
                "voice.cfg": b"saved by the user", "VOICE.DEF": b"shipped def", "OTHER.CFG": b"shipped other"}
        if got != want:
            print("FAIL folder: %s" % sorted((n, v[:20]) for n, v in got.items()))
            return 1
        print("PASS folder: the user's VOICE.CFG kept, the rest shipped")
        return 0
    finally:
        shutil.rmtree(ship, ignore_errors=True)
        shutil.rmtree(user, ignore_errors=True)


def launch(dosdir, folder, out, display, program, tmp=None):
    wrapper = out + ".sh"
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec python3 '%s' standin \"$@\"\n" % os.path.abspath(__file__))
    os.chmod(wrapper, 0o755)
    env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy", ORVO_STANDIN_OUT=out)
    if tmp:
        env["TMPDIR"] = tmp
    env["SDL_VIDEODRIVER"] = "x11"
    argv = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "orvo_dosbox.py"),
            "--build", os.path.dirname(os.path.abspath(dosdir)), "--dir", folder, "--voice", wrapper,
            "--orvo", "other 1", "--verbose", "--"] + program
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def received(out):
    return open(out, "rb").read() if os.path.exists(out) else b""


NO_START = "no ready message and program output on COM1"


def check_launcher_run(dosdir, display, how):
    """One launcher run: ORVO starts, the program after it runs, Alt+Enter
    reads the current line, a file written in DOS stays in the folder; then
    the run is ended by Ctrl+C (how "interrupt"), by DOS's exit closing
    DOSBox (how "close"), which must end the voice too, without a traceback,
    or by SIGKILL of the launcher (how "kill"), which must end the voice and
    DOSBox all the same and leave no temporary folder."""
    work = tempfile.mkdtemp(prefix="orvo-launch-")
    folder = os.path.join(work, "my dos")
    out = os.path.join(work, "com1")
    tmp = os.path.join(work, "tmp")
    p = None
    failed = []
    try:
        shutil.copy(os.path.join(dosdir, "PCHECK.COM"), os.path.join(work, "PCHECK.COM"))
        os.makedirs(folder)
        os.makedirs(tmp)
        shutil.copy(os.path.join(work, "PCHECK.COM"), folder)
        p = launch(dosdir, folder, out, display, ["PCHECK", "say", "started"], tmp)
        if not wait_for(lambda: b"started" in received(out), 40):
            failed.append(NO_START + " (COM1 got %s)"
                          % dosbox_run.escape_bytes(received(out)))
            if p.poll() is not None:
                out_text, err = p.communicate()
                failed.append("the launcher ended (status %d): %s" % (p.returncode, " | ".join(
                    (out_text + err).strip().splitlines()[-12:])))
            return failed
        if dosbox_run.READY not in received(out):
            failed.append("no ready message before the program's")
        window = display.window()
        kids = children(p.pid)
        voice_pid = int(open(out + ".pid").read())
        time.sleep(1.5)
        mark = len(received(out))
        display.type(window, "echo kept> SAVED.TXT")
        display.keys(window, "alt+Return")
        line = ("C:\\>echo kept> SAVED.TXT").ljust(79).encode() + b"\r"
        if not wait_for(lambda: line in received(out)[mark:], 10):
            failed.append("Alt+Enter did not read the line (COM1 got %s)"
                          % dosbox_run.escape_bytes(received(out)[mark:]))
        display.keys(window, "Return")
        if not wait_for(lambda: os.path.exists(os.path.join(folder, "SAVED.TXT")), 10):
            failed.append("SAVED.TXT not written into the folder")
        if how == "kill":
            p.kill()
            p.wait()
            if not wait_for(lambda: not alive(voice_pid) and not any(alive(k[0]) for k in kids), 10):
                failed.append("still running 10 s after SIGKILL of the launcher: %s"
                              % [k for k in kids if alive(k[0])])
            if not wait_for(lambda: not os.listdir(tmp), 5):
                failed.append("left behind in its temporary folder: %s" % os.listdir(tmp))
            return failed
        if how == "interrupt":
            p.send_signal(signal.SIGINT)
            want_status = 130
        else:
            display.type(window, "exit")
            display.keys(window, "Return")
            want_status = 0
        try:
            _, err = p.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            failed.append("the launcher did not end within 10 s")
            return failed
        if p.returncode != want_status:
            failed.append("exit status %d, not %d" % (p.returncode, want_status))
        if "Traceback" in err:
            failed.append("a traceback: " + err.strip().splitlines()[-1])
        if alive(voice_pid):
            failed.append("the voice is still running")
        left = [k for k in kids if alive(k[0])]
        if left:
            failed.append("still running: %s" % left)
        if not os.path.exists(os.path.join(folder, "SAVED.TXT")):
            failed.append("SAVED.TXT gone after the run")
        return failed
    finally:
        if p and p.poll() is None:
            p.kill()
            p.wait()
        if os.path.exists(out + ".pid"):
            pid = int(open(out + ".pid").read() or 0)
            if pid and alive(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(work, ignore_errors=True)


def check_launcher(dosdir):
    failures = check_folder_keeps_the_users_files(dosdir)
    display = Display()
    try:
        for how in ("interrupt", "close", "kill"):
            failed = check_launcher_run(dosdir, display, how)
            if failed and failed[0].startswith(NO_START):
                print("launcher ended by %s: %s; once more" % (how, "; ".join(failed)))
                failed = check_launcher_run(dosdir, display, how)
            if failed:
                print("FAIL launcher ended by %s: %s" % (how, "; ".join(failed)))
                failures += 1
            else:
                print("PASS launcher ended by %s: ORVO, the program after it, Alt+Enter to Orvo, "
                      "the folder kept, voice and DOSBox ended" % how)
    finally:
        display.close()
    return 1 if failures else 0


# --- ORVO voice 1 through orvo-voice ------------------------------------------------

def read_transcript(path):
    """The transcript's phrases: (seconds, how it ended, settings, text)."""
    rows = []
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return rows
    for line in text.splitlines():
        f = line.split("\t")
        if len(f) >= 6:
            rows.append((f[0], f[1], f[2:5], "\t".join(f[5:])))
    return rows


def check_voice(dosdir, voice, orvo="voice 1"):
    """ORVO voice 1 with COM1 wired to orvo-voice --transcript --wav: the
    ready message is spoken; a line read in review mode is spoken whole;
    read again and stopped at once, it ends stopped."""
    work = tempfile.mkdtemp(prefix="orvo-voice-")
    folder = os.path.join(work, "c")
    wav = os.path.join(work, "wav")
    transcript = os.path.join(work, "transcript.txt")
    os.makedirs(wav)
    p = s = None
    failed = []
    try:
        orvo_dosbox.prepare_dir(folder, dosdir)
        port = orvo_dosbox.free_port()
        p = orvo_dosbox.start_voice([voice, "--listen", str(port), "--transcript", transcript, "--wav", wav], port)
        s = dosbox_run.Session(folder, ["ORVO " + orvo], keys=True,
                               conf_edit=lambda t: set_conf(t, [("serial", "serial1", orvo_dosbox.com1_to(port))]))

        def phrase(pred):
            return [r for r in read_transcript(transcript) if pred(r)]
        if not wait_for(lambda: phrase(lambda r: "ready" in r[3] and r[1] == "spoken"), 30):
            failed.append("no ready message spoken (transcript: %s)" % read_transcript(transcript))
            return failed
        typed = "echo the quick brown fox jumps over the lazy dog"
        s.type(typed)
        s.keys(["shift+Return"])
        time.sleep(1.0)
        s.keys(["Home", "Return"])
        line = "C:\\>" + typed

        def read_line(end):
            return phrase(lambda r: r[3].strip() == line and r[1] == end)
        if not wait_for(lambda: read_line("spoken"), 20):
            failed.append("the line was not spoken whole (transcript: %s)" % read_transcript(transcript)[1:])
        s.keys(["Up", "Return", "KP_Insert"])  # Enter read the line and went down one
        if not wait_for(lambda: read_line("stopped"), 20):
            failed.append("the line read again was not stopped (transcript: %s)" % read_transcript(transcript)[1:])
        s.keys(["Escape"])
        time.sleep(0.5)
        if not [n for n in os.listdir(wav) if n.lower().endswith(".wav")]:
            failed.append("no WAV file in %s" % wav)
        return failed
    finally:
        if s:
            s.close()
        orvo_dosbox.end_process(p)
        for r in read_transcript(transcript):
            print("transcript: %s" % "\t".join([r[0], r[1]] + r[2] + [r[3]]))
        shutil.rmtree(work, ignore_errors=True)


# --- the launcher before DOSBox: its files, the voice's start, the protocol ----------

def check_launcher_start(voice, source):
    """Without DOSBox: the launcher installed (found from its own path
    through a link), the voice's protocol for ORVO's command line, and a
    voice that cannot start stopping the launcher before DOSBox."""
    failed = []
    work = tempfile.mkdtemp(prefix="orvo-start-")
    try:
        # The installed layout: PREFIX/bin and PREFIX/share/orvo.
        prefix = os.path.join(work, "prefix")
        launcher = os.path.join(prefix, "share", "orvo", "launcher")
        dos = os.path.join(prefix, "share", "orvo", "dos")
        for d in (os.path.join(prefix, "bin"), launcher, dos):
            os.makedirs(d)
        shutil.copy(os.path.join(source, "tools", "orvo-dosbox"), os.path.join(prefix, "bin"))
        for name in ("orvo_dosbox.py", "dosbox_run.py"):
            shutil.copy(os.path.join(source, "e2e", name), launcher)
        with open(os.path.join(prefix, "bin", "orvo-voice"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(prefix, "bin", "orvo-voice"), 0o755)
        os.symlink(os.path.join(prefix, "bin", "orvo-dosbox"), os.path.join(work, "linked"))
        data = os.path.join(work, "data")
        env = dict(os.environ, XDG_DATA_HOME=data)
        env.pop("DISPLAY", None)
        r = subprocess.run([os.path.join(work, "linked"), "--help"], capture_output=True, text=True, env=env,
                           timeout=30)
        if r.returncode != 0 or "orvo-dosbox" not in r.stdout:
            failed.append("installed --help: status %d, %s" % (r.returncode, (r.stdout + r.stderr).strip()[-200:]))
        # No ORVO.COM there yet: the message names the installed DOS folder.
        r = subprocess.run([os.path.join(work, "linked")], capture_output=True, text=True, env=env, timeout=30)
        if r.returncode != 1 or "%s has no ORVO.COM" % dos not in r.stderr:
            failed.append("installed, no ORVO.COM: status %d, %s" % (r.returncode, r.stderr.strip()[-200:]))
        want = (dos, os.path.join(prefix, "bin", "orvo-voice"), os.path.join(data, "orvo"), None)
        os.environ["XDG_DATA_HOME"] = data
        got = orvo_dosbox.layout(os.path.realpath(launcher))
        del os.environ["XDG_DATA_HOME"]
        if got != want:
            failed.append("installed layout %s, not %s" % (got, want))
        checkout = orvo_dosbox.layout(os.path.join(source, "e2e"))
        if checkout[0] != os.path.join(source, "build", "dos") or checkout[3] != os.path.join(source, "build"):
            failed.append("checkout layout %s" % (checkout,))

        # ORVO's command line decides what the voice decodes.
        folder = os.path.join(work, "c")
        os.makedirs(folder)
        for name in ("dectalk.cfg", "VOICE.CFG", "LITETALK.DEF"):
            open(os.path.join(folder, name), "wb").close()
        for orvo, want in (("", "accent"), ("other 1 9600 n 8 1", "other"),
                           ("dectalk 1", "config:" + os.path.join(folder, "dectalk.cfg")),
                           ("DECtalk", "config:" + os.path.join(folder, "dectalk.cfg")),
                           ("voice 1", "config:" + os.path.join(folder, "VOICE.CFG")),
                           ("litetalk 1", None), ("quit", None), ("/?", None)):
            got = orvo_dosbox.protocol_for(orvo, folder)
            if got != want:
                failed.append("ORVO %s: protocol %s, not %s" % (orvo, got, want))

        # A port some other program holds: the voice says so, the launcher
        # ends with it, and nothing connects to that port.
        taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        taken.bind(("127.0.0.1", 0))
        taken.listen(1)
        taken.settimeout(0.5)
        port = taken.getsockname()[1]
        build = os.path.join(work, "build")
        os.makedirs(os.path.join(build, "dos"))
        shutil.copy(os.path.join(source, "synths", "VOICE.DEF"), os.path.join(build, "dos"))
        open(os.path.join(build, "dos", "ORVO.COM"), "wb").close()
        start = time.monotonic()
        r = subprocess.run([sys.executable, os.path.join(source, "e2e", "orvo_dosbox.py"), "--build", build,
                            "--voice", voice, "--port", str(port), "--dir", folder, "--orvo", "other 1"],
                           capture_output=True,
                           text=True, env=dict(os.environ, ORVO_VOICE_NO_SOUND="1"), timeout=60)
        took = time.monotonic() - start
        try:
            taken.accept()
            failed.append("something connected to the port the voice could not have")
        except socket.timeout:
            pass
        taken.close()
        if r.returncode != 1 or "port %d on 127.0.0.1 is already in use" % port not in r.stderr \
                or "DOSBox is not started" not in r.stderr:
            failed.append("port in use: status %d, %s" % (r.returncode, r.stderr.strip()[-300:]))
        if took > 15:
            failed.append("port in use: the launcher took %.0f s to end" % took)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("FAIL launcher start: " + "; ".join(failed))
        return 1
    print("PASS launcher start: installed through a link, the voice's protocol from ORVO's command line, "
          "a port in use ends it before DOSBox")
    return 0


def check_launcher_dectalk(dosdir, voice):
    """The launcher's scripted session with ORVO dectalk 1 and the real
    voice: the voice reads DECtalk's commands (the ready message alone, no
    "[:..." read aloud) and its stop ^C cuts the line the session stops."""
    work = tempfile.mkdtemp(prefix="orvo-dectalk-")
    failed = []
    try:
        transcript = os.path.join(work, "transcript.txt")
        env = dict(os.environ, ORVO_VOICE_NO_SOUND="1")
        env.pop("DISPLAY", None)
        r = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "orvo_dosbox.py"),
                            "--build", os.path.dirname(os.path.abspath(dosdir)), "--voice", voice,
                            "--dir", os.path.join(work, "c"), "--orvo", "dectalk 1", "--demo",
                            "--transcript", transcript, "--wav", os.path.join(work, "wav")],
                           capture_output=True, text=True, env=env, timeout=150)
        rows = read_transcript(transcript)
        texts = [t for _, _, _, t in rows]
        if r.returncode != 0:
            failed.append("the launcher ended with status %d: %s" % (r.returncode, r.stderr.strip()[-300:]))
        if not texts or texts[0] != "Orvo and DECtalk, ready.":
            failed.append("the first phrase is not the ready message alone: %s" % texts[:2])
        read_aloud = [t for t in texts if "[:" in t or ":ra" in t or "error sp" in t]
        if read_aloud:
            failed.append("DECtalk's commands read aloud: %s" % read_aloud[:3])
        if not any(how == "stopped" for _, how, _, _ in rows):
            failed.append("no phrase stopped by the session's Ins")
        if failed:
            for row in rows:
                print("transcript: %s\t%s\t%s" % (row[0], row[1], row[3]))
    except subprocess.TimeoutExpired:
        failed.append("the launcher did not end within 150 s")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("FAIL launcher with ORVO dectalk 1: " + "; ".join(failed))
        return 1
    print("PASS launcher with ORVO dectalk 1: the ready message alone, no command read aloud, the stop honoured")
    return 0


def check_voice_main(dosdir, voice):
    failed = check_voice(dosdir, voice)
    if failed:
        print("FAIL voice: " + "; ".join(failed))
        return 1
    print("PASS voice: the ready message, a line read in review mode, the stop key leaving it stopped")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    sub.add_parser("stock").add_argument("dosdir")
    sub.add_parser("launcher").add_argument("dosdir")
    v = sub.add_parser("voice")
    v.add_argument("dosdir")
    v.add_argument("voice")
    v = sub.add_parser("launcher-dectalk")
    v.add_argument("dosdir")
    v.add_argument("voice")
    v = sub.add_parser("launcher-start")
    v.add_argument("voice")
    v.add_argument("source")
    if sys.argv[1:2] == ["standin"]:
        return standin(sys.argv[2:])
    a = ap.parse_args()

    def stop(*_):
        raise SystemExit("voice_checks.py: stopped (signal or deadline)")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    signal.alarm({"stock": 170, "launcher": 330, "voice": 160, "launcher-start": 100,
                  "launcher-dectalk": 170}[a.mode])
    if a.mode == "stock":
        return check_stock(a.dosdir)
    if a.mode == "launcher":
        return check_launcher(a.dosdir)
    if a.mode == "voice":
        return check_voice_main(a.dosdir, a.voice)
    if a.mode == "launcher-dectalk":
        return check_launcher_dectalk(a.dosdir, a.voice)
    if a.mode == "launcher-start":
        return check_launcher_start(a.voice, a.source)
    return 2


if __name__ == "__main__":
    sys.exit(main())
