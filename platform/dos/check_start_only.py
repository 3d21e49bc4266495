#!/usr/bin/env python3
"""Fails when resident code could reach code that is dropped at installation.

  check_start_only.py ELF

Functions marked START_ONLY are linked above everything that stays resident
and are gone once ORVO is resident, so nothing resident may call them, jump
into them or keep their address (a table of handlers, a pointer). Checked on
the linked program: direct calls and jumps from outside the start-only
section into it, and code addresses in the resident data (32-bit pointers,
and the 16-bit ones of constant tables) equal to the address of a
start-only function.
"""

import re
import subprocess
import sys


def sections(elf):
    out = subprocess.run(["objdump", "-h", elf], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 7 and f[0].isdigit():
            found[f[1]] = (int(f[3], 16), int(f[2], 16), int(f[5], 16))  # address, size, file offset
    return found


def near_code_refs(elf, secs):
    """(section, address, word) for each 16-bit code address of a constant
    table, found where .near_code_refs (left out of the image) says."""
    if ".near_code_refs" not in secs:
        return
    image = open(elf, "rb").read()
    _, length, offset = secs[".near_code_refs"]
    for i in range(0, length - 3, 4):
        at = int.from_bytes(image[offset + i:offset + i + 4], "little")
        for name in (".rodata", ".data"):
            address, size, start = secs.get(name, (0, 0, 0))
            if address <= at < address + size - 1:
                yield name, at, int.from_bytes(image[start + at - address:start + at - address + 2], "little")


def code_pointers_in_data(elf, secs, targets):
    """(section, address, word) for each 32-bit word of .rodata and .data
    that equals one of the target addresses (code addresses are kept as
    32-bit pointers, aligned to 4 bytes), and for each 16-bit code address
    of a constant table that does."""
    image = open(elf, "rb").read()
    for name in (".rodata", ".data"):
        if name not in secs:
            continue
        address, length, offset = secs[name]
        data = image[offset:offset + length]
        for i in range((-address) % 4, len(data) - 3, 4):
            word = int.from_bytes(data[i:i + 4], "little")
            if word in targets:
                yield name, address + i, word
    for name, at, word in near_code_refs(elf, secs):
        if word in targets:
            yield name, at, word


def main():
    elf = sys.argv[1]
    secs = sections(elf)
    if ".start_only" not in secs:
        return 0
    begin, size, _ = secs[".start_only"]
    end = begin + size
    inside = lambda a: begin <= a < end  # noqa: E731
    nm = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    symbols = {f[2]: int(f[0], 16) for f in (l.split() for l in nm.splitlines()) if len(f) == 3}
    # The entry the loader jumps to runs once, before anything is resident.
    startup = (symbols.get("_start", 0), symbols.get("__startup_end", 0))
    at_start = lambda a: startup[0] <= a < startup[1]  # noqa: E731
    problems = []

    dis = subprocess.run(["objdump", "-d", "-m", "i8086", elf], capture_output=True, text=True, check=True).stdout
    branch = re.compile(r"^\s*([0-9a-f]+):.*\t(call\w*|j\w+)\s+([0-9a-f]+) <([^>]+)>")
    for line in dis.splitlines():
        m = branch.match(line)
        if not m:
            continue
        source, target = int(m.group(1), 16), int(m.group(3), 16)
        if inside(target) and not inside(source) and not at_start(source):
            problems.append("resident code at %04x reaches start-only %s" % (source, m.group(4)))

    starts = {}
    for line in nm.splitlines():
        f = line.split()
        if len(f) == 3 and f[1] in "tT" and inside(int(f[0], 16)):
            starts[int(f[0], 16)] = f[2]
    for name, at, word in code_pointers_in_data(elf, secs, starts):
        problems.append("%s at %04x holds the address of start-only %s" % (name, at, starts[word]))

    for p in problems:
        print("check_start_only: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
