#!/usr/bin/env python3
"""The ZIP a DOS user unpacks into C:\\ORVO: ORVO.COM, ORVO.HLP, each shipped
definition with its configuration, and README.TXT in DOS text (CR LF, at
most 80 columns), and nothing else of the build.

  make_dist.py DOSDIR SOURCE_DIR OUT.ZIP

DOSDIR is the DOS build's output (make dos: ORVO.COM, ORVO.HLP, NAME.DEF and
NAME.CFG); SOURCE_DIR the source tree, whose synths/ says which definitions
ship and whose dist/README.TXT is the text (its @VERSION@ from VERSION).
"""

import os
import sys
import time
import zipfile

WIDTH = 80


class DistError(Exception):
    pass


def readme_text(source):
    version = open(os.path.join(source, "VERSION")).read().strip()
    text = open(os.path.join(source, "dist", "README.TXT"), encoding="ascii").read()
    text = text.replace("@VERSION@", version)
    lines = text.rstrip("\n").split("\n")
    for number, line in enumerate(lines, 1):
        if len(line) > WIDTH:
            raise DistError("dist/README.TXT:%d is %d columns wide, more than %d" % (number, len(line), WIDTH))
        if "\t" in line or "\r" in line:
            raise DistError("dist/README.TXT:%d holds a tab or a CR" % number)
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def members(dosdir, source):
    """(name in the archive, path) for every file shipped, in DOS order."""
    names = sorted(n[:-4] for n in os.listdir(os.path.join(source, "synths")) if n.upper().endswith(".DEF"))
    files = ["ORVO.COM", "ORVO.HLP"] + ["%s.DEF" % n for n in names] + ["%s.CFG" % n for n in names]
    out = []
    for f in files:
        path = os.path.join(dosdir, f)
        if not os.path.isfile(path):
            raise DistError("%s is missing (make dos builds it)" % path)
        out.append((f.upper(), path))
    return out


def entry(name, stamp):
    info = zipfile.ZipInfo(name, date_time=stamp)
    info.create_system = 0  # MS-DOS: no Unix modes for DOS unzippers to trip on
    info.external_attr = 0x20  # the archive attribute
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def make(dosdir, source, out):
    # SOURCE_DATE_EPOCH makes the archive the same from run to run.
    seconds = int(os.environ.get("SOURCE_DATE_EPOCH") or time.time())
    stamp = time.gmtime(max(seconds, 315532800))[:6]  # ZIP dates start in 1980
    files = members(dosdir, source)
    readme = readme_text(source)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, path in files:
            with open(path, "rb") as f:
                z.writestr(entry(name, stamp), f.read())
        z.writestr(entry("README.TXT", stamp), readme)
    os.replace(tmp, out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    try:
        make(*sys.argv[1:4])
    except (DistError, OSError, UnicodeError) as e:
        sys.exit("make_dist: %s" % e)
    print("%s: %d bytes" % (sys.argv[3], os.path.getsize(sys.argv[3])))


if __name__ == "__main__":
    main()
