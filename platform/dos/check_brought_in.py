#!/usr/bin/env python3
"""Fails when resident code could run brought-in code without its group in.

  check_brought_in.py ELF

Functions marked BROUGHT_IN(group) are linked at one shared area that holds
one group at a time, so resident code may reach them only through a gate
(core/overlay_gates.cpp), which brings the group in first. Checked on the
linked program: direct calls and jumps from resident code into the area,
addresses of brought-in functions taken by resident code other than a gate,
and pointers to them in the resident data (32-bit, or the 16-bit code
addresses of constant tables, which must each be where a function starts).
Calls from one group into another are refused by the linker (NOCROSSREFS).
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_start_only import code_pointers_in_data, near_code_refs, sections  # noqa: E402


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, check=True).stdout


def symbol_table(elf):
    """(address, size, section, name) of every function."""
    found = []
    for line in run("objdump", "-t", "-C", elf).splitlines():
        m = re.match(r"^([0-9a-f]+) (.{7}) (\S+)\s+([0-9a-f]+) (.*)$", line)
        if m and "F" in m.group(2):
            found.append((int(m.group(1), 16), int(m.group(4), 16), m.group(3), m.group(5)))
    return found


def main():
    elf = sys.argv[1]
    nm = {f[2]: int(f[0], 16) for f in (l.split() for l in run("nm", elf).splitlines()) if len(f) == 3}
    if "__overlay_area" not in nm:
        return 0
    area = (nm["__overlay_area"], nm["__overlay_area_end"])
    in_area = lambda a: area[0] <= a < area[1]  # noqa: E731
    functions = symbol_table(elf)
    brought_in = {a for a, _, s, _ in functions if s.startswith(".overlay_")}
    resident = [(a, size, name) for a, size, s, name in functions if not s.startswith(".overlay_")]
    gate = lambda name: "_gate(" in name or "run_brought_in(" in name  # noqa: E731
    # The loader (platform/dos/overlays.cpp) writes the area from its start.
    loader_names = {"read_from_program_file", "area_far", "area_sum", "bring_in_overlay", "prepare_overlays"}
    loader = lambda name: name.replace("(anonymous namespace)::", "").split("(")[0] in loader_names  # noqa: E731

    def owner(address):
        for a, size, name in resident:
            if a <= address < a + size:
                return name
        return "?"

    problems = []
    current = None
    dis = run("objdump", "-d", "-m", "i8086", "-j", ".text", elf)
    branch = re.compile(r"^\s*([0-9a-f]+):.*\t(call\w*|j\w+)\s+([0-9a-f]+) <([^>]+)>")
    immediate = re.compile(r"^\s*([0-9a-f]+):.*\$0x([0-9a-f]+)")
    for line in dis.splitlines():
        m = branch.match(line)
        if m and in_area(int(m.group(3), 16)):
            source = int(m.group(1), 16)
            current = owner(source)
            if not gate(current):
                problems.append("resident %s at %04x calls brought-in code directly" % (current, source))
            continue
        m = immediate.match(line)
        if m and int(m.group(2), 16) in brought_in:
            source = int(m.group(1), 16)
            current = owner(source)
            if not gate(current) and not (loader(current) and int(m.group(2), 16) == area[0]):
                problems.append("resident %s at %04x takes a brought-in function's address" % (current, source))

    secs = sections(elf)
    for name, at, _ in code_pointers_in_data(elf, secs, brought_in):
        problems.append("%s at %04x holds the address of brought-in code" % (name, at))
    # A 16-bit code address of a table is where a function starts (or 0, an
    # end row's): anything else is a row laid out wrong.
    starts = {a for a, _, _, _ in functions}
    for name, at, word in near_code_refs(elf, secs):
        if word != 0 and word not in starts:
            problems.append("%s at %04x holds %04x, where no function starts" % (name, at, word))

    for p in problems:
        print("check_brought_in: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
