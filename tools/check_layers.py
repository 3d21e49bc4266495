#!/usr/bin/env python3
"""The resident folders stack one way, lowest first:

    platform, speech, review, windows, files, core

A file may include headers of its own folder and of folders below it, never
of a folder above, and never of the host tools (platform/sim, tools/, voice/,
cfgtool/, tests/, ...), which sit above them all. Every upward include is
named with its file and line. Inside a folder the files stack one way too:
files (a .cpp with its .h) that reach each other through their includes are
named as a circle. The exit status is 1 if there is either.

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


def unit(rel):
    return os.path.splitext(rel)[0]


def circles(edges):
    """The sets of units (more than one) that reach each other."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = 0
    edges = {}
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
                if os.path.dirname(target) == os.path.dirname(rel) and unit(target) != unit(rel):
                    edges.setdefault(unit(rel), set()).add(unit(target))
                there = layer_of(target)
                if there is None:
                    print(f"{rel}:{number}: includes \"{m.group(1)}\": {target} is a host file;"
                          " the resident program never uses the host tools")
                    faults += 1
                elif there > here:
                    print(f"{rel}:{number}: includes \"{m.group(1)}\": {LAYERS[here]}/ is below"
                          f" {LAYERS[there]}/ (order: {', '.join(LAYERS)})")
                    faults += 1
    rings = circles(edges)
    for ring in rings:
        print(f"{os.path.dirname(ring[0])}/: {', '.join(ring)} include each other")
    if faults:
        print(f"{faults} include(s) against the folder order; move the piece to the lowest"
              " folder that uses it, or let the upper folder hand the lower one a hook")
    if rings:
        print(f"{len(rings)} circle(s) of files inside a folder; move the piece both need to a"
              " file of its own that both include, or pass it in")
    if faults or rings:
        return 1
    print("folder order: every resident include goes down or sideways (" + ", ".join(LAYERS) + "),"
          " and no files of a folder include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
