#!/usr/bin/env python3
"""The shipped synthesizer configurations in DOSBox: ORVO NAME 1 for each
NAME.CFG beside ORVO.COM sends exactly that definition's rate and init text
on COM1, and ORVO /? prints its usage, ends with errorlevel 0 and installs
nothing.

  shipped_synths.py DOSDIR ORVO-CFG

DOSDIR is the DOS build's output (ORVO.COM, PCHECK.COM and the NAME.CFG
files); ORVO-CFG the host tool, which tells what each definition holds.
"""

import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def unquote(text):
    """orvo-cfg's quoted text: \\e \\r \\n \\t \\\\ \\" and \\xNN."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] != "\\":
            out += text[i].encode("latin-1")
            i += 1
        elif text[i + 1] == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out.append({"e": 0x1B, "r": 0x0D, "n": 0x0A, "t": 0x09, "\\": 0x5C, '"': 0x22}[text[i + 1]])
            i += 2
    return bytes(out)


def definition_fields(tool, cfg):
    """The definition's fields, as orvo-cfg shows them, unescaped."""
    shown = subprocess.run([tool, "show", cfg], check=True, capture_output=True, text=True).stdout
    fields = {}
    for line in shown.splitlines():
        if not line.startswith("definition.") or " = " not in line:
            continue
        key, value = line[len("definition."):].split(" = ", 1)
        value = value.split("  # ")[0]
        if value.startswith('"'):
            fields[key] = unquote(value[1:-1])
        else:
            fields[key] = int(value, 0)
    return fields


def start_bytes(f):
    rate = ("%d" if f["name"] == b"dectalk" else "%x") % f["default_rate"]
    return f["rate_prefix"] + rate.encode() + f["rate_suffix"] + f["init_text"]


def main():
    dosdir, tool = sys.argv[1], sys.argv[2]
    signal.signal(signal.SIGALRM, lambda *_: sys.exit("shipped_synths.py: deadline"))
    signal.alarm(170)
    names = sorted(n[:-4] for n in os.listdir(dosdir) if n.endswith(".CFG"))
    if not names:
        print("FAIL: no NAME.CFG beside ORVO.COM in %s" % dosdir)
        return 1
    expected = {n: start_bytes(definition_fields(tool, os.path.join(dosdir, n + ".CFG"))) for n in names}
    # Two sessions at once, each starting half of the configurations.
    half = (len(names) + 1) // 2
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        failures = sum(pool.map(lambda part: check_session(dosdir, part[0], expected, part[1]),
                                [(names[:half], True), (names[half:], False)]))
    return 1 if failures else 0


def check_session(dosdir, names, expected, first):
    """One session: (in the first) /? while nothing is resident, then ORVO
    other 9 to show that nothing is (a resident copy would take it for a
    command); then each configuration in turn, removed before the next.
    Returns the number of failures."""
    if not names:
        return 0
    files = [os.path.join(dosdir, p) for p in ["ORVO.COM", "PCHECK.COM"] + [n + ".CFG" for n in names]]
    d = dosbox_run.work_dir(files)
    failures = 0
    try:
        commands = []
        if first:
            commands = ["ORVO /? > USAGE.TXT", "IF ERRORLEVEL 1 ECHO refused > RC.TXT", "ORVO other 9 > STATE.TXT",
                        "ORVO quit"]
        for n in names:
            commands += ["ORVO %s 1 > %s.TXT" % (n.lower(), n), "PCHECK wait 9", "ORVO quit"]
        got = dosbox_run.run_commands(d, commands, timeout=120)
        if first:
            usage = open(os.path.join(d, "USAGE.TXT"), "rb").read()
            # DOSBox's shell makes the file of a redirection even when IF
            # runs nothing, so the text tells.
            rc = os.path.join(d, "RC.TXT")
            refused = os.path.exists(rc) and b"refused" in open(rc, "rb").read()
            if b"ORVOPATH" not in usage or refused:
                print("FAIL: ORVO /? printed %s, errorlevel %s" % (dosbox_run.escape_bytes(usage), "1 or more" if refused else "0"))
                failures += 1
            state = open(os.path.join(d, "STATE.TXT"), "rb").read()
            if b"Orvo Version" not in state:
                print("FAIL: after ORVO /?, ORVO other 9 printed %s" % dosbox_run.escape_bytes(state))
                failures += 1
        # Each start's bytes come in order, the first from the first byte on.
        at = 0
        for n in names:
            want = expected[n]
            found = got.find(want, at)
            if found < 0 or (at == 0 and found != 0):
                print("FAIL: ORVO %s 1: COM1 did not receive %s where expected; it received %s" % (
                    n.lower(), dosbox_run.escape_bytes(want), dosbox_run.escape_bytes(got[at:])))
                print("console: %s" % dosbox_run.escape_bytes(open(os.path.join(d, n + ".TXT"), "rb").read()))
                failures += 1
                continue
            between = got[at:found]
            if between:
                print("note: before ORVO %s 1's start, COM1 received %s" % (n.lower(), dosbox_run.escape_bytes(between)))
            print("PASS: ORVO %s 1 sent %s" % (n.lower(), dosbox_run.escape_bytes(want)))
            at = found + len(want)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return failures


if __name__ == "__main__":
    sys.exit(main())
