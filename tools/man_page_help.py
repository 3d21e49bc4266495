#!/usr/bin/env python3
"""Runs ORVO_MAN_PROGRAM for help2man, its --help recast the way help2man
reads it: the synopsis as "Usage:" and "or:" lines, then the commands'
descriptions the usage block holds beside them, then the rest as it is.
The tools begin their help "usage:" and continue it on indented lines."""

import os
import re
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def recast(text, name):
    lines = text.rstrip("\n").split("\n")
    end = lines.index("") if "" in lines else len(lines)
    entries = []  # [synopsis, description]
    for i, line in enumerate(lines[:end]):
        body = re.sub(r"^usage:", "", line) if i == 0 else line
        parts = re.split(r"\s{3,}", body.strip(), maxsplit=1)
        synopsis, description = parts[0], parts[1] if len(parts) > 1 else ""
        if i == 0 or synopsis.startswith(name):
            entries.append([synopsis, description.strip()])
        elif synopsis[:1] in "[(-" and entries:
            entries[-1][0] += " " + synopsis
            entries[-1][1] = (entries[-1][1] + " " + description.strip()).strip()
        elif entries:
            entries[-1][1] = (entries[-1][1] + " " + body.strip()).strip()
    out = ["Usage: " + entries[0][0]] + ["  or:  " + e[0] for e in entries[1:]]
    described = [e for e in entries if e[1]]
    if described:
        out += ["", "Commands:"]
        for synopsis, description in described:
            out += ["  " + synopsis, "        " + description]
    return "\n".join(out + lines[end:]) + "\n"


def main():
    program = os.environ["ORVO_MAN_PROGRAM"]
    if sys.argv[1:] != ["--help"]:
        os.execv(program, [program] + sys.argv[1:])
    # Wide enough that argparse breaks no line, at a hyphen least of all
    # (help2man would take it for a word's hyphenation).
    env = dict(os.environ, COLUMNS="200")
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True, env=env).stdout
    # A default inside this source tree means nothing to the page's reader.
    text = text.replace(SOURCE + "/", "SOURCE/").replace(SOURCE, "SOURCE")
    sys.stdout.write(recast(text, os.path.basename(program)))


if __name__ == "__main__":
    main()
