#!/usr/bin/env python3
"""What the resident ORVO costs on DOS, counted in DOSBox.

  bench.py DOSDIR

DOSBox runs with cputype=pentium_slow and a fixed cycle count, so one cycle is
one instruction and RDTSC counts instructions (BENCH.COM, e2e/bench.cpp). The
serial service is replaced by one of a few instructions that answers at once;
only those instructions are taken off the counts, so the figures are ORVO's
own work (its calls of the service included), not the synthesizer's line
speed. A second, plain run loads
ORVO with LH and reports where it went. It prints the figures as a table.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

CELLS = 80 * 25
SYMBOLS = ["window_table", "monitoring_enabled", "monitor_period", "current_bank", "new_text_reading",
           "new_text_watch"]


def symbols(dosdir):
    table = dosbox_run.orvo_symbols(dosdir)
    return [table[s][0] for s in SYMBOLS]


def counting_conf(conf):
    """DOSBox's set-up with one instruction per cycle."""
    def patched(directory, port, autoexec, **settings):
        text = conf(directory, port, autoexec, **settings)
        return text.replace("cputype=auto", "cputype=pentium_slow").replace("cycles=auto", "cycles=fixed 20000")
    return patched


def read_report(path):
    values = {}
    if os.path.exists(path):
        for line in open(path, errors="replace"):
            f = line.split()
            if len(f) == 2 and f[1].isdigit():
                values[f[0]] = int(f[1])
    return values


def wait_for(path, name, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if name in read_report(path):
            return True
        time.sleep(0.2)
    return False


def hold(session, key, seconds):
    session._xdotool("windowfocus", session.window, check=False)
    session._xdotool("keydown", key)
    time.sleep(seconds)
    session._xdotool("keyup", key)
    time.sleep(0.3)


def counted_run(dosdir, work):
    report = os.path.join(work, "BENCH.TXT")
    autoexec = ["BENCH hook", "BENCH base", "ORVO other 1", "BENCH run " + " ".join(symbols(dosdir)), "exit"]
    s = dosbox_run.Session(work, autoexec, keys=True)
    try:
        if not wait_for(report, "ready_for_keys", 60):
            raise RuntimeError("BENCH run did not get ready: %s" % read_report(report))
        time.sleep(0.5)
        hold(s, "1", 2.0)
        hold(s, "2", 1.0)
        if not wait_for(report, "one_cell_read_to_first", 30):
            raise RuntimeError("hot keys not measured: %s" % read_report(report))
        s.wait_exit(20)
    finally:
        s.close()
    return read_report(report)


def load_high_run(work):
    report = os.path.join(work, "BENCH.TXT")
    os.remove(report)
    autoexec = ["BENCH mem", "LH ORVO other 1", "BENCH mem", "exit"]
    s = dosbox_run.Session(work, autoexec)
    try:
        s.wait_exit(60)
    finally:
        s.close()
    lines = [l.split() for l in open(report)] if os.path.exists(report) else []
    free = [int(f[1]) for f in lines if len(f) == 2 and f[0] == "free_paragraphs"]
    seg = [int(f[1]) for f in lines if len(f) == 2 and f[0] == "orvo_segment"]
    return free, seg


def segment_room(dosdir):
    """Bytes left in ORVO's 64 KiB segment, as make dos reports them."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = subprocess.run(["sh", "platform/dos/size_report.sh", os.path.join(os.path.abspath(dosdir), "ORVO.elf"),
                          os.path.join(os.path.abspath(dosdir), "ORVO.bin")],
                         cwd=root, capture_output=True, text=True).stdout
    m = re.search(r"(\d+) bytes left in the segment", out)
    return int(m.group(1)) if m else None


def figures(v, free, seg, room=None):
    overhead = v.get("measure_overhead", 0)
    send, status = v["serial_send"], v["serial_status"]
    bare = v["bare_tick"] - overhead

    def own(total, calls, sends):
        return total - overhead - sends * send - (calls - sends) * status

    rows = []
    gone = (v["free_paragraphs_before"] - v["free_paragraphs"]) * 16
    rows.append(("resident size (paragraphs kept x 16; conventional memory gone)", "%d bytes (%d paragraphs); %d bytes gone" % (
        v["resident_paragraphs"] * 16, v["resident_paragraphs"], gone), "<= 40,960 bytes"))
    rows.append(("room left in the 64 KiB segment (make dos)", "%s bytes" % room, ">= 12,288 bytes"))
    per_cell = own(v["window_read_total"], v["window_read_calls"], v["window_read_sends"]) / CELLS
    rows.append(("reading a full 80 x 25 window, per cell", "%.0f instructions (%d bytes sent, %d service calls; "
                 "the service's own %d a send, %d a status call taken off)" % (
                     per_cell, v["window_read_sends"], v["window_read_calls"], send, status), "<= 300"))
    period = v["monitor_period"]
    monitored = v["monitored_tick"] - overhead - bare
    dearest = v["monitored_tick_dearest"] - overhead - bare
    rows.append(("background tick, 10 monitored windows, screen unchanged", "dearest %d, average %d (every tick of ten "
                 "check periods of %d ticks); bare BIOS tick %d" % (dearest, monitored, period, bare), "<= 1,000 every tick"))
    idle = v["idle_tick"] - overhead - bare
    idle_dearest = v["idle_tick_dearest"] - overhead - bare
    rows.append(("background tick, idle", "dearest %d, average %d" % (idle_dearest, idle), "<= 150"))
    watched = v["new_text_tick"] - overhead - bare
    watched_dearest = v["new_text_tick_dearest"] - overhead - bare
    rows.append(("background tick, new text read, screen unchanged (every tick of four sweeps)",
                 "dearest %d, average %d" % (watched_dearest, watched), "<= 1,000 every tick, average <= 300"))
    rows.append(("hot key (Ctrl+2, one-cell window) to first byte", "%d" % (v["one_cell_read_to_first"] - overhead),
                 "<= 1,500"))
    rows.append(("hot key (Ctrl+1, whole screen) to first byte", "%d" % (v["window_read_to_first"] - overhead),
                 "<= 1,500"))
    high = len(seg) == 1 and seg[0] >= 0xA000  # seen once: after the LH
    if len(free) == 2:
        lh = "%s: %d KB of conventional memory gone (%d KB free before)" % (
            "loads high" if high else "loads low", (free[0] - free[1]) * 16 // 1024, free[0] * 16 // 1024)
    else:
        lh = "not measured (%s)" % free
    rows.append(("LH ORVO other 1", lh, "loads high, conventional memory as before"))
    return rows


def table(rows):
    out = ["| measure | now | goal |", "|---|---|---|"]
    out += ["| %s | %s | %s |" % r for r in rows]
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dosdir")
    a = ap.parse_args()
    dosbox_run.dosbox_conf = counting_conf(dosbox_run.dosbox_conf)
    work = dosbox_run.work_dir([os.path.join(a.dosdir, n) for n in ("ORVO.COM", "BENCH.COM")])
    try:
        v = counted_run(a.dosdir, work)
        free, seg = load_high_run(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(table(figures(v, free, seg, segment_room(a.dosdir))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
