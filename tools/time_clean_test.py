#!/usr/bin/env python3
"""make test-time: `make test` on a fresh clone of the committed HEAD, timed
as CI runs it, printed as the README's test-time block.

  time_clean_test.py REPO [RUNS]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def minutes_seconds(text):
    """Seconds from the shell's `times` form, 1m2.5s."""
    m = re.fullmatch(r"(\d+)m([\d.]+)s", text)
    return int(m.group(1)) * 60 + float(m.group(2)) if m else 0.0


def one_run(repo):
    """Seconds of the whole run, when the host build was done, when the
    DOSBox runs started and how long they took, their processor seconds
    (user and system), and the longest DOSBox run with its seconds."""
    work = tempfile.mkdtemp(prefix="orvo-clean-")
    try:
        clone = os.path.join(work, "orvo")
        subprocess.run(["git", "clone", "-q", repo, clone], check=True)
        lines = []
        start = time.monotonic()
        p = subprocess.Popen(["make", "test"], cwd=clone, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in p.stdout:
            lines.append((time.monotonic() - start, line.rstrip("\n")))
        p.wait()
        total = time.monotonic() - start
        if p.returncode != 0:
            sys.stdout.write("".join(l + "\n" for _, l in lines[-60:]))
            sys.exit("make test failed on the fresh clone")
        built = max((t for t, l in lines if "Linking CXX executable orvo_tests" in l), default=0.0)
        started = min((t for t, l in lines if l.startswith("DOSBox runs started")), default=0.0)
        phases = [float(m.group(1)) for _, l in lines for m in [re.search(r"Total Test time \(real\) =\s*([\d.]+)", l)] if m]
        texts = [l for _, l in lines]
        cpu = 0.0
        for i, l in enumerate(texts):
            if l.startswith("DOSBox runs' processor time") and i + 2 < len(texts):
                cpu = sum(minutes_seconds(f) for f in texts[i + 2].split())
        runs = [(float(m.group(2)), m.group(1)) for _, l in lines
                for m in [re.search(r"Test +#\d+: (dosbox_\w+) \.+ +Passed +([\d.]+) sec", l)] if m]
        longest = max(runs) if runs else (0.0, "none")
        return total, built, started, phases[0] if phases else 0.0, cpu, longest
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    repo = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    rows = ["| run | `make test`, fresh clone | host build done | DOSBox phase | its processor time | longest DOSBox run |",
            "|---|---|---|---|---|---|"]
    for n in range(count):
        total, built, started, phase, cpu, (secs, name) = one_run(repo)
        rows.append("| %d | %.0f s | at %.0f s | %.0f s from %.0f s | %.0f s | %s, %.0f s |"
                    % (n + 1, total, built, phase, started, cpu, name, secs))
    print("%d cores (goal: at most 60 s)\n" % os.cpu_count())
    print("\n".join(rows))


if __name__ == "__main__":
    main()
