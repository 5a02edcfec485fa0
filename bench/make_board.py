#!/usr/bin/env python3
"""Builds a large board for timing tolv: a TOLV.CFG and many file areas.

Every area is a folder of sparse files (sizes 0 to 50 MB, last-write times from 1985
to 2026, 8.3 names in mixed case such as Game0123.zip or UTIL0042.ARC) with a
FILES.BBS written with CR LF: headings (lines that begin with a blank), entries in
upper case with descriptions, some of them carried on over "|" continuation lines,
entries whose file does not exist, and no entry for some of the files.

Per area of N files: 95% of the files have an entry, 5% have none (for "/U" to add),
and N/10 further entries name files that do not exist (for "/M"). The entries are
shuffled, so "/S" has real sorting to do. Half the areas (the odd ones) have the
options /U/S/M/W; of the others, every second one has /M and the rest none.

The same seed gives the same board, byte for byte and time for time. Next to the
board, a folder "pristine" keeps a copy of every FILES.BBS so that a timed run can
start from the same tree again (restore.sh does that).

Usage: make_board.py OUTPUT_DIR [--areas 500] [--files 1000] [--seed 1] [--jobs N]
"""

import argparse
import calendar
import os
import random
import shutil
import sys
from multiprocessing import Pool

PREFIXES = ["Game", "UTIL", "arc", "Demo", "TXT", "pic", "Snd", "DOC"]
EXTENSIONS = ["zip", "ARC", "lzh", "ZOO", "exe", "TXT", "gif", "Doc", "arj", "com"]
WORDS = ("the a best new old fast small utility game demo archive text picture sound "
         "editor viewer player compiler library source docs shareware freeware "
         "version update fix patch tool disk copy backup menu door board").split()
LOW_TIME = calendar.timegm((1985, 1, 1, 0, 0, 0))
HIGH_TIME = calendar.timegm((2026, 12, 1, 0, 0, 0))
MAX_SIZE = 50 * 1024 * 1024
MISSING_SHARE = 10   # per cent of N: entries naming no file
UNLISTED_SHARE = 5   # per cent of N: files without an entry


def area_name(number):
    return "AREA%04d" % number


def area_options(number):
    if number % 2 == 1:
        return "/U/S/M/W"
    return "/M" if number % 4 == 0 else ""


def file_name(index, rng):
    """The index-th name of an area: unique in its first eight characters."""
    prefix = PREFIXES[index % len(PREFIXES)]
    digits = "%0*d" % (8 - len(prefix), index // len(PREFIXES))
    extension = rng.choice(EXTENSIONS)
    style = rng.randrange(3)
    if style == 0:
        return prefix + digits + "." + extension
    if style == 1:
        return (prefix + digits + "." + extension).upper()
    return (prefix + digits).lower() + "." + extension.capitalize()


def file_size(rng):
    if rng.random() < 0.03:
        return 0
    # Spread over the orders of magnitude: most files are small, a few large.
    return min(MAX_SIZE, int(10 ** rng.uniform(1.0, 7.72)))


def description(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 9))).capitalize()


def make_area(job):
    """Creates one area folder with its files and FILES.BBS; returns the counts."""
    board, pristine, seed, number, files = job
    rng = random.Random(seed * 1000003 + number)
    folder = os.path.join(board, area_name(number))
    os.makedirs(folder, exist_ok=True)

    missing = files * MISSING_SHARE // 100
    unlisted = files * UNLISTED_SHARE // 100
    names = [file_name(index, rng) for index in range(files + missing)]
    real = names[:files]
    ghosts = names[files:]
    flags = os.O_CREAT | os.O_WRONLY | os.O_TRUNC
    for name in real:
        fd = os.open(os.path.join(folder, name), flags, 0o644)
        os.ftruncate(fd, file_size(rng))
        stamp = rng.randrange(LOW_TIME, HIGH_TIME)
        os.utime(fd, (stamp, stamp))
        os.close(fd)

    listed = real[:]
    rng.shuffle(listed)
    listed = listed[unlisted:]
    entries = [name.upper() for name in listed + ghosts]
    rng.shuffle(entries)

    lines = [
        " " + "=" * 60,
        "  Area %d: %s" % (number, area_name(number)),
        " " + "=" * 60,
        "",
    ]
    for position, entry in enumerate(entries):
        if position % 100 == 0:
            lines.append("")
            lines.append(" --- Section %d ---" % (position // 100 + 1))
        lines.append("%-12s  %s" % (entry, description(rng)))
        if rng.random() < 0.2:
            for _ in range(rng.randint(1, 2)):
                lines.append("| " + description(rng))
    lines.append("")
    lines.append(" End of area %d" % number)
    text = ("\r\n".join(lines) + "\r\n").encode("ascii")
    with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
        out.write(text)
    os.makedirs(os.path.join(pristine, area_name(number)), exist_ok=True)
    with open(os.path.join(pristine, area_name(number), "FILES.BBS"), "wb") as out:
        out.write(text)
    return len(real), len(listed), len(ghosts)


def configuration(areas):
    lines = [
        "REM,Benchmark board",
        "AVAIL,ALLFILES.TXT",
        "AVAILANSI,ALLFILES.ANS",
        "COLOR,1;33,0;36,0;32,0;37,1;31,0;37",
        "EXTDESC,|",
        'MISSING,"** not on disk ** "',
        "UPDATE,New upload - no description yet",
        "NOFILE,FILES.BBS",
        "LISTAREAS",
        "HEADER,1;37,Files of the benchmark board as of !A !B",
        "HEADER,0;37,!C file areas",
        "FOOTER,1;37,!J files with !K bytes in !C areas",
        "FOOTER,0;37,Made !A at !B",
        "DIRHEADER,1;36,Area !D of !C: !E in !F",
        "DIRFOOTER,0;37,!H files with !I bytes here; !J files before this area",
    ]
    for number in range(1, areas + 1):
        lines.append("AREA,Files of %s,%s\\,%s" % (area_name(number), area_name(number),
                                                    area_options(number)))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


RESTORE = """#!/bin/sh
# Puts back every FILES.BBS as the generator wrote it and drops the listings, so the
# next run of tolv does the same work as the first one.
here=$(dirname "$0")
cp -r "$here/pristine/." "$here/board/" && rm -f "$here/board/ALLFILES.TXT" "$here/board/ALLFILES.ANS" && sync
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--areas", type=int, default=500)
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    args = parser.parse_args()

    board = os.path.join(args.output, "board")
    pristine = os.path.join(args.output, "pristine")
    for folder in (board, pristine):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
    with open(os.path.join(board, "TOLV.CFG"), "wb") as out:
        out.write(configuration(args.areas))
    restore = os.path.join(args.output, "restore.sh")
    with open(restore, "w") as out:
        out.write(RESTORE)
    os.chmod(restore, 0o755)

    jobs = [(board, pristine, args.seed, number, args.files)
            for number in range(1, args.areas + 1)]
    with Pool(args.jobs) as pool:
        counts = pool.map(make_area, jobs, chunksize=max(1, len(jobs) // (args.jobs * 8)))
    files = sum(c[0] for c in counts)
    listed = sum(c[1] for c in counts)
    ghosts = sum(c[2] for c in counts)
    # "/U" areas (the odd ones) list their unlisted files too after the update pass.
    shown = listed + sum(c[0] - c[1] for number, c in enumerate(counts, 1) if number % 2 == 1)
    with open(os.path.join(args.output, "counts"), "w") as out:
        out.write("areas %d\nfiles %d\nlisted %d\nmissing %d\nshown %d\n"
                  % (args.areas, files, listed, ghosts, shown))
    os.sync()
    print("board %s: %d areas, %d files, %d entries with a file, %d missing entries, "
          "%d files shown by tolv" % (board, args.areas, files, listed, ghosts, shown))


if __name__ == "__main__":
    sys.exit(main())
