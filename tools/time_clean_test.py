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


def one_run(repo):
    """Seconds of the whole run, of the host build and of the DOSBox phase,
    and the longest DOSBox run with its seconds."""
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
        phases = [float(m.group(1)) for _, l in lines for m in [re.search(r"Total Test time \(real\) =\s*([\d.]+)", l)] if m]
        runs = [(float(m.group(2)), m.group(1)) for _, l in lines
                for m in [re.search(r"Test +#\d+: (dosbox_\w+) \.+ +Passed +([\d.]+) sec", l)] if m]
        longest = max(runs) if runs else (0.0, "none")
        return total, built, phases[0] if phases else 0.0, longest
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    repo = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    rows = ["| run | `make test`, fresh clone | host build done | DOSBox phase | longest DOSBox run |",
            "|---|---|---|---|---|"]
    for n in range(count):
        total, built, phase, (secs, name) = one_run(repo)
        rows.append("| %d | %.0f s | at %.0f s | %.0f s | %s, %.0f s |" % (n + 1, total, built, phase, name, secs))
    print("%d cores (goal: at most 60 s)\n" % os.cpu_count())
    print("\n".join(rows))


if __name__ == "__main__":
    main()
