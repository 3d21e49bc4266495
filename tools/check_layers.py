#!/usr/bin/env python3
"""The resident folders stack one way, lowest first:

    platform, speech, review, windows, files, core

A file may include headers of its own folder and of folders below it, never
of a folder above, and never of the host tools (platform/sim, tools/, voice/,
cfgtool/, tests/, ...), which sit above them all. Every upward include is
named with its file and line; the exit status is 1 if there is one.

    check_layers.py [ROOT]      ROOT is the source tree (default: this one)
"""
import os
import re
import sys

LAYERS = ["platform", "speech", "review", "windows", "files", "core"]
# platform/sim is the simulated PC of the host build: a host tool.
HOST_ONLY = ["platform/sim"]
# Where the DOS build looks for a quoted include (-I. -Iplatform/dos), after
# the including file's own folder.
SEARCH = [".", "platform/dos"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = (".cpp", ".h", ".S")


def layer_of(rel):
    """Index of the resident layer a path belongs to, or None for a host file."""
    for host in HOST_ONLY:
        if rel == host or rel.startswith(host + "/"):
            return None
    top = rel.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS and "/" in rel else None


def resolve(root, including, name):
    for base in [os.path.dirname(including)] + SEARCH:
        rel = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, rel)):
            return rel.replace(os.sep, "/")
    return None


def resident_files(root):
    for layer in LAYERS:
        for folder, dirs, files in os.walk(os.path.join(root, layer)):
            dirs.sort()
            for name in sorted(files):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if name.endswith(SUFFIXES) and layer_of(rel) is not None:
                    yield rel


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = 0
    for rel in resident_files(root):
        here = layer_of(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(1))
                if target is None:
                    print(f"{rel}:{number}: includes \"{m.group(1)}\", which is no file of the tree")
                    faults += 1
                    continue
                there = layer_of(target)
                if there is None:
                    print(f"{rel}:{number}: includes \"{m.group(1)}\": {target} is a host file;"
                          " the resident program never uses the host tools")
                    faults += 1
                elif there > here:
                    print(f"{rel}:{number}: includes \"{m.group(1)}\": {LAYERS[here]}/ is below"
                          f" {LAYERS[there]}/ (order: {', '.join(LAYERS)})")
                    faults += 1
    if faults:
        print(f"{faults} include(s) against the folder order; move the piece to the lowest"
              " folder that uses it, or let the upper folder hand the lower one a hook")
        return 1
    print("folder order: every resident include goes down or sideways (" + ", ".join(LAYERS) + ")")
    return 0


if __name__ == "__main__":
    sys.exit(main())
