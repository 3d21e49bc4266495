#!/usr/bin/env python3
"""Checks of what Orvo ships: the version every tool prints, make install's
layout, the DOS ZIP and the Debian package.

  check_package.py version SOURCE TOOL...        --version and --help of each tool, the README's version
  check_package.py version-block SOURCE          the README's version block (make readme-version)
  check_package.py install SOURCE BUILD DOSDIR   cmake --install into a scratch DESTDIR, then the files
  check_package.py dist SOURCE DOSDIR            the ZIP's files and README.TXT
  check_package.py dosbox-dist SOURCE DOSDIR ORVO-CFG
                                                 the ZIP unpacked as C:\\ORVO, Orvo started as README.TXT says
  check_package.py deb SOURCE BUILD DOSDIR       cpack's package, installed with dpkg into a scratch root

Each prints a FAIL line for every fault it finds and exits 1 if there was one.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import make_dist  # noqa: E402

TOOLS = ["orvo-voice", "orvo-cfg", "orvo-dosbox"]
# The install rules' list (tools/packaging.cmake), passed by ctest.
LAUNCHER_FILES = [f for f in os.environ.get("ORVO_LAUNCHER_FILES", "orvo_dosbox.py;dosbox_run.py").split(";") if f]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def version_of(source):
    return open(os.path.join(source, "VERSION")).read().strip()


def synth_names(source):
    return sorted(n[:-4] for n in os.listdir(os.path.join(source, "synths")) if n.upper().endswith(".DEF"))


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, **kw)


# --- the version ---------------------------------------------------------------------

def version_block(version):
    """The README's version paragraph, as make readme-version writes it."""
    return ("This is Orvo %s. The version is kept in `VERSION` alone; `orvo-voice`,\n"
            "`orvo-cfg`, `orvo-sim` and `orvo-dosbox` print it with `--version`, and\n"
            "ORVO.COM's banner gives its first two numbers.\n" % version)


def check_tool_version(path, version, name=None, env=None, cwd=None):
    """TOOL --version prints "NAME VERSION" alone and ends with 0."""
    name = name or os.path.basename(path)
    r = run([path, "--version"], env=env, cwd=cwd)
    if r.returncode != 0 or r.stdout != "%s %s\n" % (name, version) or r.stderr:
        fail("%s --version: exit %d, printed %r, errors %r; expected %r" % (
            path, r.returncode, r.stdout, r.stderr, "%s %s\n" % (name, version)))


def check_version(source, tools):
    version = version_of(source)
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        fail("VERSION holds %r, not MAJOR.MINOR.PATCH" % version)
    for path in tools:
        check_tool_version(path, version)
        r = run([path, "--help"])
        if r.returncode != 0 or "--version" not in r.stdout:
            fail("%s --help: exit %d, and --version is %snamed" % (
                path, r.returncode, "" if "--version" in r.stdout else "not "))
    readme = open(os.path.join(source, "README.md")).read()
    m = re.search(r"<!-- version: begin -->\n(.*?)<!-- version: end -->", readme, re.S)
    if not m:
        fail("README.md has no version block (<!-- version: begin --> ... end)")
    elif m.group(1) != version_block(version):
        fail("README.md's version block is %r; make readme-version writes %r" % (m.group(1), version_block(version)))


# --- make install ----------------------------------------------------------------------

def expected_layout(source):
    """Every file make install puts under PREFIX."""
    files = {"bin/" + t for t in TOOLS}
    files |= {"share/orvo/launcher/" + f for f in LAUNCHER_FILES}
    files.add("share/orvo/VERSION")
    files |= {"share/man/man1/%s.1" % t for t in TOOLS}
    files |= {"share/orvo/dos/" + f for f in ["ORVO.COM", "ORVO.HLP"]}
    for n in synth_names(source):
        files |= {"share/orvo/dos/%s.DEF" % n, "share/orvo/dos/%s.CFG" % n}
    return files


def files_under(root):
    out = set()
    for d, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), root))
    return out


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def check_layout(root, source, dosdir, what):
    """The files under root are exactly the layout, the DOS files are the
    DOS build's, the programs executable."""
    want, got = expected_layout(source), files_under(root)
    for f in sorted(want - got):
        fail("%s: %s is missing" % (what, f))
    for f in sorted(got - want):
        fail("%s: %s should not be there" % (what, f))
    dos = os.path.join(root, "share/orvo/dos")
    for f in sorted(want & got):
        if f.startswith("share/orvo/dos/"):
            name = os.path.basename(f)
            origin = os.path.join(source, "synths", name) if name.endswith(".DEF") else os.path.join(dosdir, name)
            if not same_bytes(os.path.join(root, f), origin):
                fail("%s: %s differs from %s" % (what, f, origin))
            if name.endswith(".CFG"):
                r = run([os.path.join(root, "bin/orvo-cfg"), "check", os.path.join(dos, name)])
                if r.returncode != 0:
                    fail("%s: the installed orvo-cfg check %s: %s" % (what, f, (r.stdout + r.stderr).strip()))
        if f.startswith("bin/") and not os.access(os.path.join(root, f), os.X_OK):
            fail("%s: %s is not executable" % (what, f))


def check_man_pages(root, version, what):
    """Each page is help2man's of its tool as it is now: its version in the
    title, every long option of --help in the text, and man reads it without
    a warning."""
    for t in TOOLS:
        page = os.path.join(root, "share/man/man1/%s.1" % t)
        if not os.path.exists(page):
            continue
        text = open(page, encoding="utf-8", errors="replace").read()
        title = re.search(r'^\.TH "?([^" ]+)"? .*$', text, re.M)
        if not title or title.group(1).lower() != t or version not in title.group(0):
            fail("%s: %s.1's title line is %r, not %s's at %s" % (what, t, title and title.group(0), t, version))
        helptext = run([os.path.join(root, "bin", t), "--help"]).stdout
        page_options = set(re.findall(r"--([a-z][a-z0-9-]*)", text.replace("\\-", "-")))
        for option in sorted(set(re.findall(r"--([a-z][a-z0-9-]*)", helptext)) - page_options):
            fail("%s: %s.1 does not name --%s, which %s --help gives" % (what, t, option, t))
        for folder in {os.path.abspath(os.path.join(HERE, "..")), os.path.realpath(os.path.join(HERE, ".."))}:
            if folder in text:
                fail("%s: %s.1 names the source tree %s, which its reader has not got" % (what, t, folder))
        r = run(["man", "--warnings", "-l", "-Tutf8", page], env=dict(os.environ, MANWIDTH="80"))
        if r.returncode != 0 or r.stderr.strip():
            fail("%s: man -l %s.1: exit %d, %s" % (what, t, r.returncode, r.stderr.strip()[:300]))


def check_installed_tools(prefix, version, what):
    """The installed tools run from outside the source tree, the launcher
    also through a link from another folder."""
    env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/tmp"), "LANG": "C.UTF-8"}
    outside = tempfile.mkdtemp(prefix="orvo-outside-")
    try:
        for t in TOOLS:
            check_tool_version(os.path.join(prefix, "bin", t), version, env=env, cwd=outside)
        link = os.path.join(outside, "orvo-dosbox")
        os.symlink(os.path.join(prefix, "bin", "orvo-dosbox"), link)
        check_tool_version(link, version, env=env, cwd=outside)
        r = run([link, "--help"], env=env, cwd=outside)
        if r.returncode != 0 or "orvo-dosbox" not in r.stdout:
            fail("%s: the installed orvo-dosbox --help: exit %d, %s" % (what, r.returncode, r.stderr.strip()[:300]))
    finally:
        shutil.rmtree(outside, ignore_errors=True)


def check_install(source, build, dosdir):
    version = version_of(source)
    scratch = tempfile.mkdtemp(prefix="orvo-install-")
    try:
        stage = os.path.join(scratch, "stage")
        r = run(["cmake", "--install", build, "--prefix", "/opt/orvo"], env=dict(os.environ, DESTDIR=stage))
        if r.returncode != 0:
            fail("cmake --install: exit %d: %s" % (r.returncode, (r.stdout + r.stderr).strip()[-600:]))
            return
        # Nothing may depend on the prefix it was installed for: moved, it
        # still runs.
        prefix = os.path.join(scratch, "moved")
        shutil.move(os.path.join(stage, "opt/orvo"), prefix)
        stray = files_under(stage)
        if stray:
            fail("make install wrote outside PREFIX: %s" % ", ".join(sorted(stray)))
        check_layout(prefix, source, dosdir, "install")
        check_man_pages(prefix, version, "install")
        check_installed_tools(prefix, version, "install")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# --- the DOS ZIP -----------------------------------------------------------------------

def is_dos_name(name):
    return re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", name) is not None


def check_readme_txt(data, source, version):
    if b"\r\n" not in data or data.replace(b"\r\n", b"").find(b"\n") >= 0 or \
            data.replace(b"\r\n", b"").find(b"\r") >= 0 or not data.endswith(b"\r\n"):
        fail("README.TXT is not DOS text: every line must end in CR LF")
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        fail("README.TXT holds bytes that are not ASCII")
        return
    lines = text.split("\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        if len(line) > 80:
            fail("README.TXT:%d is %d columns wide" % (number, len(line)))
    if "Orvo " + version not in text:
        fail("README.TXT does not give the version %s" % version)
    commands = {c.lower() for c in re.findall(r"C:\\ORVO\\ORVO ([A-Za-z0-9]+) 1\b", text)}
    for n in synth_names(source):
        if n.lower() not in commands:
            fail("README.TXT gives no command line that starts %s (C:\\ORVO\\ORVO %s 1)" % (n, n.lower()))
    if "SET ORVOPATH=C:\\ORVO\\" not in text:
        fail("README.TXT does not say to set ORVOPATH")
    for key in ("Shift+Enter", "Ctrl+Shift+H", "Alt+Ins"):
        if key not in text:
            fail("README.TXT does not name the first key %s" % key)


def check_zip(path, source, dosdir):
    version = version_of(source)
    names = synth_names(source)
    want = ["ORVO.COM", "ORVO.HLP", "README.TXT"] + ["%s.DEF" % n for n in names] + ["%s.CFG" % n for n in names]
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad:
            fail("%s: %s is damaged" % (path, bad))
        infos = z.infolist()
        got = [i.filename for i in infos]
        for n in sorted(set(want) - set(got)):
            fail("the ZIP lacks %s" % n)
        for n in sorted(set(got) - set(want)):
            fail("the ZIP holds %s, which is not for a DOS user" % n)
        if len(got) != len(set(got)):
            fail("the ZIP holds a name twice")
        for i in infos:
            if not is_dos_name(i.filename):
                fail("the ZIP's %s is not an upper-case 8.3 DOS name in the top folder" % i.filename)
            if i.create_system != 0 or i.compress_type not in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
                fail("the ZIP's %s is not stored as a DOS unzipper reads it (system %d, method %d)" % (
                    i.filename, i.create_system, i.compress_type))
        origins = {"ORVO.COM": os.path.join(dosdir, "ORVO.COM"), "ORVO.HLP": os.path.join(source, "help", "orvo.hlp")}
        for n in names:
            origins[n + ".DEF"] = os.path.join(source, "synths", n + ".DEF")
            origins[n + ".CFG"] = os.path.join(dosdir, n + ".CFG")
        for name, origin in origins.items():
            if name in got and z.read(name) != open(origin, "rb").read():
                fail("the ZIP's %s differs from %s" % (name, origin))
        if "README.TXT" in got:
            check_readme_txt(z.read("README.TXT"), source, version)


def check_dist(source, dosdir):
    scratch = tempfile.mkdtemp(prefix="orvo-dist-")
    try:
        out = os.path.join(scratch, "ORVO.ZIP")
        make_dist.make(dosdir, source, out)
        check_zip(out, source, dosdir)
        # A README.TXT line past 80 columns stops make dist rather than
        # reaching a DOS screen wrapped.
        wide = os.path.join(scratch, "src")
        os.makedirs(os.path.join(wide, "dist"))
        shutil.copy(os.path.join(source, "VERSION"), wide)
        shutil.copytree(os.path.join(source, "synths"), os.path.join(wide, "synths"))
        text = open(os.path.join(source, "dist", "README.TXT")).read()
        open(os.path.join(wide, "dist", "README.TXT"), "w").write(text + "x" * 81 + "\n")
        try:
            make_dist.make(dosdir, wide, os.path.join(scratch, "WIDE.ZIP"))
            fail("make_dist took a README.TXT line of 81 columns")
        except make_dist.DistError:
            pass
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check_dosbox_dist(source, dosdir, cfg_tool):
    """Unpacks the ZIP into C:\\ORVO, types at C:\\ the start lines README.TXT
    gives for AUTOEXEC.BAT, and presses Ctrl+Shift+H: COM1 gets that
    synthesizer's start, then the help file found through ORVOPATH."""
    import dosbox_run
    import shipped_synths
    signal.signal(signal.SIGALRM, lambda *_: sys.exit("check_package.py: deadline"))
    signal.alarm(170)
    scratch = tempfile.mkdtemp(prefix="orvo-dist-dosbox-")
    try:
        zip_path = os.path.join(scratch, "ORVO.ZIP")
        make_dist.make(dosdir, source, zip_path)
        drive = os.path.join(scratch, "c")
        with zipfile.ZipFile(zip_path) as z:
            z.extractall(os.path.join(drive, "ORVO"))
        readme = open(os.path.join(drive, "ORVO", "README.TXT"), "rb").read().decode("ascii")
        lines = [l.strip() for l in readme.split("\r\n")]
        try:
            at = lines.index("SET ORVOPATH=C:\\ORVO\\")
        except ValueError:
            fail("README.TXT has no line SET ORVOPATH=C:\\ORVO\\")
            return
        start = lines[at + 1]
        m = re.fullmatch(r"C:\\ORVO\\ORVO ([a-z0-9]+) 1", start)
        if not m:
            fail("README.TXT's line after SET ORVOPATH is %r, not a start of Orvo" % start)
            return
        cfg = os.path.join(drive, "ORVO", m.group(1).upper() + ".CFG")
        want_start = shipped_synths.start_bytes(shipped_synths.definition_fields(cfg_tool, cfg))
        want_help = b"Welcome to the Orvo help file."
        got = b""
        for attempt in range(2):  # a DOSBox or Xvfb start can fail once under load
            s = None
            try:
                s = dosbox_run.Session(drive, [], keys=True)
                time.sleep(2.0)
                for line in (lines[at], start):
                    s.type(line)
                    s.keys(["Return"])
                    time.sleep(0.5)
                s.listener.wait_quiet(quiet=1.5, limit=20, least=1)
                s.keys(["ctrl+shift+h"])
                time.sleep(1.0)
                s.listener.wait_quiet(quiet=2.0, limit=20, least=len(want_start) + 1)
                got = s.listener.received()
            except (RuntimeError, subprocess.SubprocessError) as e:
                print("attempt %d: %s" % (attempt + 1, e))
                continue
            finally:
                if s:
                    s.close()
            if got.startswith(want_start):
                break
            print("attempt %d: COM1 received %s" % (attempt + 1, dosbox_run.escape_bytes(got)))
        if not got.startswith(want_start):
            fail("%s did not start from C:\\ORVO: COM1 received %s, expected first %s" % (
                start, dosbox_run.escape_bytes(got), dosbox_run.escape_bytes(want_start)))
        elif want_help not in got[len(want_start):]:
            fail("Ctrl+Shift+H did not read C:\\ORVO\\ORVO.HLP: after the start COM1 received %s" % (
                dosbox_run.escape_bytes(got[len(want_start):])))
        else:
            print("PASS: %s from the ZIP sent %s, then the help file" % (start, dosbox_run.escape_bytes(want_start)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# --- the Debian package ----------------------------------------------------------------

def check_depends_met(depends):
    """This machine, which built and ran the tools, has each dependency at
    the version asked: a name Debian does not have, or a version above what
    the tools were built against, would show here."""
    for clause in (c.strip() for c in depends.split(",") if c.strip()):
        met = False
        for alternative in clause.split("|"):
            m = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?::any)?\s*(?:\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?\s*",
                             alternative)
            if not m:
                fail("the package's Depends holds %r, which is no dependency" % alternative)
                continue
            name, op, wanted = m.groups()
            q = run(["dpkg-query", "-W", "-f", "${Status}\t${Version}", name])
            if q.returncode != 0 or not q.stdout.startswith("install ok installed"):
                continue
            have = q.stdout.split("\t", 1)[1]
            if op is None or run(["dpkg", "--compare-versions", have,
                                  {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}[op], wanted]).returncode == 0:
                met = True
        if not met:
            fail("the package's dependency %r is not met on the machine that built it" % clause)


def check_deb(source, build, dosdir):
    version = version_of(source)
    scratch = tempfile.mkdtemp(prefix="orvo-deb-")
    try:
        out = os.path.join(scratch, "out")
        r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                           capture_output=True, text=True, timeout=110)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")] if os.path.isdir(out) else []
        if r.returncode != 0 or len(debs) != 1:
            fail("cpack -G DEB: exit %d, packages %s: %s" % (r.returncode, debs, (r.stdout + r.stderr).strip()[-600:]))
            return
        deb = os.path.join(out, debs[0])
        fields = {}
        for line in run(["dpkg-deb", "--field", deb]).stdout.splitlines():
            if ": " in line and not line.startswith(" "):
                k, v = line.split(": ", 1)
                fields[k] = v
        if fields.get("Package") != "orvo" or fields.get("Version") != version:
            fail("the package is %s %s, not orvo %s" % (fields.get("Package"), fields.get("Version"), version))
        depends = fields.get("Depends", "")
        for need in ("python3", "dosbox", "libespeak-ng", "libspeechd", "libc6"):
            if need not in depends:
                fail("the package's Depends (%s) lacks %s" % (depends, need))
        check_depends_met(depends)
        # Installed by dpkg into an empty root of its own.
        root = os.path.join(scratch, "root")
        admin = os.path.join(root, "var/lib/dpkg")
        for d in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, d))
        for f in ("status", "available"):
            open(os.path.join(admin, f), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--log=/dev/null", "--force-not-root", "--force-depends",
                "--force-script-chrootless"]
        r = run(dpkg + ["--install", deb])
        if r.returncode != 0:
            fail("dpkg --install: exit %d: %s" % (r.returncode, (r.stdout + r.stderr).strip()[-600:]))
            return
        status = run(dpkg + ["--status", "orvo"]).stdout
        if "Status: install ok installed" not in status:
            fail("dpkg does not hold orvo as installed: %s" % status.strip()[:300])
        usr = os.path.join(root, "usr")
        check_layout(usr, source, dosdir, "deb")
        check_installed_tools(usr, version, "deb")
        listed = {l.strip() for l in run(dpkg + ["--listfiles", "orvo"]).stdout.splitlines()}
        for f in sorted(expected_layout(source)):
            if "/usr/" + f not in listed:
                fail("dpkg --listfiles orvo does not name /usr/%s" % f)
        r = run(dpkg + ["--remove", "orvo"])
        left = files_under(usr) if os.path.isdir(usr) else set()
        if r.returncode != 0 or left:
            fail("dpkg --remove: exit %d, left %s" % (r.returncode, ", ".join(sorted(left)[:10])))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "version-block":
        sys.stdout.write(version_block(version_of(args[0])))
        return 0
    checks = {"version": lambda: check_version(args[0], args[1:]),
              "install": lambda: check_install(*args),
              "dist": lambda: check_dist(*args),
              "dosbox-dist": lambda: check_dosbox_dist(*args),
              "deb": lambda: check_deb(*args)}
    if mode not in checks:
        sys.exit(__doc__.strip())
    checks[mode]()
    if failures:
        print("%d fault%s" % (len(failures), "" if len(failures) == 1 else "s"))
        return 1
    print("PASS: %s" % mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
