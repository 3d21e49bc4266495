#!/usr/bin/env python3
"""Figures of the fuzz runs, read from libFuzzer's logs (BUILD/logs/TARGET/
fuzz-N.log, one a process, and those of added runs in folders beside them)
and the crash inputs it left (BUILD/findings/TARGET).

  figures.py BUILD TARGET   one line for that target; exit 1 if it crashed
  figures.py BUILD --table  a table of every target that has logs
"""

import glob
import os
import re
import sys


def figures(build, target):
    logs = sorted(glob.glob(os.path.join(build, "logs", target, "**", "fuzz-*.log"), recursive=True))
    if not logs:
        return None
    f = {"target": target, "processes": len(logs), "executions": 0, "rate": 0, "cov": 0, "ft": 0,
         "seconds": 0, "complete": True}
    for log in logs:
        text = open(log, errors="replace").read()
        runs = re.findall(r"^stat::number_of_executed_units: *(\d+)", text, re.M)
        rate = re.findall(r"^stat::average_exec_per_sec: *(\d+)", text, re.M)
        if runs:
            f["executions"] += int(runs[-1])
            f["rate"] += int(rate[-1]) if rate else 0
            if rate and int(rate[-1]):
                f["seconds"] += int(runs[-1]) // int(rate[-1])
        else:
            # Still running, or ended by a crash before its final figures:
            # the last progress line.
            f["complete"] = False
            progress = re.findall(r"^#(\d+)\s.*?exec/s: (\d+)", text, re.M)
            if progress:
                f["executions"] += int(progress[-1][0])
                f["rate"] += int(progress[-1][1])
                if int(progress[-1][1]):
                    f["seconds"] += int(progress[-1][0]) // int(progress[-1][1])
        cov = re.findall(r"\bcov: (\d+) ft: (\d+)", text)
        if cov:
            f["cov"] = max(f["cov"], int(cov[-1][0]))
            f["ft"] = max(f["ft"], int(cov[-1][1]))
        # A crash, or a run stopped before its count (its figures so far).
        if "==ERROR" in text or "SUMMARY:" in text or "deadly signal" in text or "run interrupted" in text:
            f["complete"] = False
    findings = os.path.join(build, "findings", target)
    f["crashes"] = len([n for n in os.listdir(findings) if re.match(r"(crash|leak|timeout|oom)-", n)]) \
        if os.path.isdir(findings) else 0
    return f


def line(f):
    return ("fuzz %(target)s: %(executions)d executions, %(rate)d inputs a second in %(processes)d "
            "processes, cov: %(cov)d ft: %(ft)d, %(crashes)d crash inputs" % f) + \
        ("" if f["complete"] else " (not finished)")


def table(build):
    rows = []
    targets = sorted(os.path.basename(d) for d in glob.glob(os.path.join(build, "logs", "*")))
    for t in targets:
        f = figures(build, t)
        if not f:
            continue
        per = f["rate"] // f["processes"]
        rows.append("| %s | %s | %s | %s | %d | %d | %d | %d | %s |" % (
            t, "{:,}".format(f["executions"]), "{:,}".format(per), f["processes"],
            f["cov"], f["ft"], f["crashes"], f["seconds"] // 60, "yes" if f["complete"] else "no"))
    head = ["| target | executions | inputs a second (each process) | processes | cov | ft | crash inputs "
            "| process minutes | every process ran to its end |", "|---|---|---|---|---|---|---|---|---|"]
    return "\n".join(head + rows) + "\n"


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "--table":
        sys.stdout.write(table(sys.argv[1]))
        return 0
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    f = figures(sys.argv[1], sys.argv[2])
    if not f:
        print("fuzz %s: no log" % sys.argv[2])
        return 1
    print(line(f))
    return 0 if f["crashes"] == 0 and f["complete"] else 1


if __name__ == "__main__":
    sys.exit(main())
