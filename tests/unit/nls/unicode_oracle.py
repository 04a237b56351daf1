#!/usr/bin/env python3
"""Independent oracle for the Unicode-form conversions: writes one random,
well-formed text in every Unicode form, encoded by Python's own codecs.

usage: unicode_oracle.py OUTDIR SEED CHARS
Writes OUTDIR/utf-8, utf-16-be, utf-16-le, utf-32-be, utf-32-le."""
import os
import random
import sys


def random_text(rng, n):
    # Mostly ASCII with runs of 2-, 3- and 4-byte characters, so both the fast
    # path and the general path are exercised, and runs cross every boundary.
    ranges = [(0x20, 0x7E), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFD), (0x10000, 0x10FFFF)]
    out = []
    while len(out) < n:
        lo, hi = rng.choice(ranges[:1] * 3 + ranges)
        for _ in range(rng.randint(1, 20)):
            out.append(chr(rng.randint(lo, hi)))
    return "".join(out[:n])


def main():
    outdir, seed, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    text = random_text(random.Random(seed), n)
    for codec in ("utf-8", "utf-16-be", "utf-16-le", "utf-32-be", "utf-32-le"):
        with open(os.path.join(outdir, codec), "wb") as f:
            f.write(text.encode(codec))


if __name__ == "__main__":
    main()
