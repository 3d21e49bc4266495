#!/usr/bin/env python3
"""Puts standard input between the markers <!-- NAME: begin --> and
<!-- NAME: end --> of a file (the README's measured figures), and echoes it.

  COMMAND | readme_block.py NAME FILE
"""

import sys


def main():
    name, path = sys.argv[1:3]
    text = sys.stdin.read()
    sys.stdout.write(text)
    begin, end = "<!-- %s: begin -->" % name, "<!-- %s: end -->" % name
    s = open(path).read()
    if begin not in s or end not in s:
        sys.exit("readme_block: %s has no %s markers" % (path, name))
    head, rest = s.split(begin, 1)
    _, tail = rest.split(end, 1)
    open(path, "w").write(head + begin + "\n" + text.rstrip("\n") + "\n" + end + tail)


if __name__ == "__main__":
    main()
