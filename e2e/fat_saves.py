"""Disk-menu saves onto a FAT floppy image in DOSBox, where the simulated
PC's files (a host directory) cannot show what a FAT disk does: ORVO.CFG
marked read-only must be refused as a plain create is and keep its
attribute; on a full disk, where DOSBox reports every byte written and keeps
none, the old ORVO.CFG must stay whole.

    python3 e2e/fat_saves.py DOSDIR [read_only|full ...]

The image is made and read with mtools (installed when missing)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

OLD = b"the configuration saved before, which must come through whole\r\n" * 18


def ensure_mtools():
    if shutil.which("mcopy"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "mtools"], env=env, check=False,
                   stdout=subprocess.DEVNULL)
    if not shutil.which("mcopy"):
        subprocess.run(sudo + ["apt-get", "update", "-qq"], env=env, check=False)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "mtools"], env=env, check=True,
                       stdout=subprocess.DEVNULL)


def mtools(*args, data=None):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    r = subprocess.run(list(args), input=data, capture_output=True, env=env)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
    return r.stdout


def free_bytes(image):
    # mdir's last line: "     N bytes free"
    out = mtools("mdir", "-i", image, "::").decode(errors="replace")
    for line in reversed(out.splitlines()):
        if "bytes free" in line:
            return int(line.split("bytes free")[0].replace(" ", "").replace(",", "") or 0)
    raise RuntimeError("mdir gives no free space:\n" + out)


def make_image(directory, case):
    image = os.path.join(directory, "FLOPPY.IMG")
    mtools("mformat", "-C", "-f", "1440", "-i", image, "::")
    old = os.path.join(directory, "old.cfg")
    with open(old, "wb") as f:
        f.write(OLD)
    mtools("mcopy", "-i", image, old, "::ORVO.CFG")
    if case == "read_only":
        mtools("mattrib", "-i", image, "+r", "::ORVO.CFG")
    else:
        # Every cluster taken; the root directory still has room for the
        # save's new name.
        filler = os.path.join(directory, "filler")
        with open(filler, "wb") as f:
            f.write(b"\0" * free_bytes(image))
        mtools("mcopy", "-i", image, filler, "::FILLER.BIN")
        if free_bytes(image) != 0:
            raise RuntimeError("the image is not full")
    return image


def save_from_menu(dosdir, directory, image):
    """ORVO started on drive A (the image), then review mode, D, S, Enter
    (the name orvo.cfg), C, Enter (the description). Returns what COM1
    received from the first key on."""
    shutil.copy(os.path.join(dosdir, "ORVO.COM"), os.path.join(directory, "ORVO.COM"))
    s = dosbox_run.Session(directory, ["imgmount a \"%s\" -t floppy" % image, "a:"], keys=True)
    try:
        time.sleep(2.0)
        s.type("C:\\ORVO other 1")
        s.keys(["Return"])
        s.listener.wait_quiet(quiet=1.5, limit=20, least=1)
        mark = len(s.listener.received())
        for key, pause in (("shift+Return", 1.0), ("d", 3.0), ("s", 3.0), ("Return", 3.0), ("c", 3.0), ("Return", 1.0)):
            s.keys([key])
            time.sleep(pause)
        s.listener.wait_quiet(quiet=2.0, limit=30)
        got = s.listener.received()[mark:]
        s.keys(["Escape"])
        time.sleep(1.0)
        return got
    finally:
        s.close()


def check(dosdir, case):
    directory = tempfile.mkdtemp(prefix="orvo-fat-")
    try:
        image = make_image(directory, case)
        got = save_from_menu(dosdir, directory, image)
        text = got.decode("latin-1")
        failed = []
        if "File saved" in text:
            failed.append("Orvo said the file was saved")
        want = " Unable to open file, orvo.cfg. " if case == "read_only" else " Error 1 in writing file, orvo.cfg. "
        if want not in text:
            failed.append("no %r" % want)
        kept = mtools("mtype", "-i", image, "::ORVO.CFG")
        if kept != OLD:
            failed.append("ORVO.CFG is now %d bytes, not the old %d" % (len(kept), len(OLD)))
        attributes = mtools("mattrib", "-i", image, "::ORVO.CFG").decode(errors="replace")
        if case == "read_only" and "R" not in attributes.split("A:")[0]:
            failed.append("the read-only attribute is gone (%s)" % attributes.strip())
        names = mtools("mdir", "-b", "-i", image, "::").decode(errors="replace").upper()
        if "ORVO$" in names:
            failed.append("the save left a file behind: %s" % names.strip())
        if failed:
            print("FAIL %s: %s\nCOM1: %s" % (case, "; ".join(failed), dosbox_run.escape_bytes(got)))
            return 1
        print("PASS %s: %s" % (case, want.strip()))
        return 0
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    ensure_mtools()
    cases = sys.argv[2:] or ["read_only", "full"]
    return max(check(sys.argv[1], c) for c in cases)


if __name__ == "__main__":
    sys.exit(main())
