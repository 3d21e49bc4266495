#!/usr/bin/env python3
"""Puts an MZ header in front of the flat image, so that ORVO.COM asks DOS
for only the memory it uses.

  exe_header.py ELF IMAGE OUT RESERVE STARTUP_STACK

A plain .COM gets the largest free block and DOSBox will not load one into a
block under 64 KB, so LH could never place ORVO in an upper memory block.
With the header DOS reads the size it needs instead; the name may stay
ORVO.COM, since DOS goes by the signature. The image is linked at offset 100h
of the PSP's segment: CS and SS start 10h paragraphs below the load segment,
which is the PSP, so every offset stays as in the .COM. The groups of
review-mode code follow the loaded part in the file, where DOS does not load
them: the header's size ends with the start's code.
"""

import struct
import subprocess
import sys


def symbol(elf, name):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        f = line.split()
        if len(f) == 3 and f[2] == name:
            return int(f[0], 16)
    raise SystemExit("exe_header: no symbol %s in %s" % (name, elf))


def main():
    elf, image_path, out_path, reserve, startup_stack = sys.argv[1:6]
    whole = open(image_path, "rb").read()
    # What DOS loads ends with the start's code; the groups of review-mode
    # code stored past it are read by the program itself when needed.
    loaded = symbol(elf, "__start_only_end") - 0x100
    if loaded > len(whole):
        raise SystemExit("exe_header: the image is shorter than the start's code")
    image = whole[:loaded]
    end = symbol(elf, "_end")
    # Paragraphs from the PSP: what stays resident (data, zero-filled data,
    # the review-mode reserve) and what the start's stack needs.
    resident = (end + int(reserve) + 8) // 16 + 1
    start = (end + int(startup_stack) + 15) // 16 + 1
    total = max(resident, start)
    if total > 0x1000:
        raise SystemExit("exe_header: %d paragraphs do not fit in one segment" % total)
    header_paragraphs = 2
    module_paragraphs = 0x10 + (len(image) + 15) // 16  # PSP and image
    # Never 0: an MZ header asking for no memory beyond its image makes DOS
    # load the program at the top of the block.
    extra = max(1, total - module_paragraphs)
    size = header_paragraphs * 16 + len(image)
    header = struct.pack(
        "<2s13H",
        b"MZ",
        size % 512,
        (size + 511) // 512,
        0,                       # relocations
        header_paragraphs,
        extra,                   # least memory beyond the image
        extra,                   # and no more
        0xFFF0,                  # SS: the PSP
        min(total * 16, 0x10000) - 4,  # SP at the top of the block
        0,                       # checksum
        0x0100,                  # IP
        0xFFF0,                  # CS: the PSP
        0x1C,                    # relocation table (empty)
        0,                       # overlay
    )
    header += b"\0" * (header_paragraphs * 16 - len(header))
    with open(out_path, "wb") as f:
        f.write(header + whole)


if __name__ == "__main__":
    main()
