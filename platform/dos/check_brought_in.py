#!/usr/bin/env python3
"""Fails when resident code could run brought-in code without its group in.

  check_brought_in.py ELF

Functions marked BROUGHT_IN(group) are linked at one shared area that holds
one group at a time, so resident code may reach them only through a gate
(core/overlay_gates.cpp), which brings the group in first. Checked on the
linked program: direct calls and jumps from resident code into the area,
addresses of brought-in functions taken by resident code other than a gate,
and 32-bit words in the resident data that point into the area (a pointer
to brought-in code, or a switch's jump table), or 16-bit code addresses of
constant tables that do or that are not where a function starts. Calls from
one group into another are refused by the linker (NOCROSSREFS).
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

    def owner(address):
        for a, size, name in resident:
            if a <= address < a + size:
                return name
        return "?"

    problems = []
    # The loader's table of group sizes, which the linker script writes: one
    # for each group, in the order the groups are linked.
    secs = sections(elf)
    groups = sorted((v for k, v in secs.items() if k.startswith(".overlay_")), key=lambda v: v[2])
    table = nm.get("__group_sizes"), nm.get("__group_sizes_end")
    if None not in table:
        address, length, offset = secs[".rodata"]
        image = open(elf, "rb").read()
        start = offset + table[0] - address
        sizes = [int.from_bytes(image[i:i + 2], "little") for i in range(start, start + table[1] - table[0], 2)]
        if sizes != [size for _, size, _ in groups]:
            problems.append("the table of group sizes %s is not the groups' sizes %s" % (sizes, [g[1] for g in groups]))
    # The start-up code and the loader name the area's start: no function
    # may lie there (each group's texts come first).
    if area[0] in brought_in:
        problems.append("a brought-in function lies at the area's start, %04x" % area[0])
    brought_in.discard(area[0])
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
            if not gate(current):
                problems.append("resident %s at %04x takes a brought-in function's address" % (current, source))

    # Any address inside the area: a pointer to brought-in code, or a
    # switch's jump table, which the compiler puts with the resident
    # constants (write the tests out instead).
    for name, at, _ in code_pointers_in_data(elf, secs, set(range(area[0], area[1]))):
        problems.append("%s at %04x holds an address inside the brought-in code's area" % (name, at))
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
