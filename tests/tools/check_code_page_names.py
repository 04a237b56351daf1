#!/usr/bin/env python3
"""Code pages are named by their CCSID and by neutral aliases ("CP939",
"cp424"), never by an alias that carries a company's name. This check fails on
any such alias in the tree.

The forbidden alias forms are not written here; they are read at run time
from the converters' own lists:
  glibc  `iconv -l` lists most EBCDIC pages twice beside "CPnnn": under a
         letters-and-number alias whose letters are a company's (and under a
         "cs" form of it). A letter prefix that shares at least MIN_SHARED
         numbers with "CP" is such a prefix.
  ICU    `uconv -l` lists each converter's canonical name first; the
         registered tables are named <prefix>-<CCSID>_<variant>-<year>. A
         prefix that names at least MIN_SHARED such converters is a company's.
An alias is such a prefix followed by a code page number, with or without a
"-" or "_" between, in any case.

Usage: check_code_page_names.py TOP   (TOP: the source tree; its git files are
read, or every file below it but build folders when it is no git checkout)
Prints each offending line and exits 1 when there is one."""
import os
import re
import subprocess
import sys

MIN_SHARED = 20


def listed_names(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    return out


def iconv_prefixes():
    numbers = {}
    for name in re.split(r"[\s,]+", listed_names(["iconv", "-l"])):
        m = re.fullmatch(r"([A-Z]+)(\d+)(//)?", name)
        if m:
            numbers.setdefault(m.group(1), set()).add(m.group(2))
    cp = numbers.get("CP", set())
    return {p.lower() for p, n in numbers.items() if p != "CP" and len(n & cp) >= MIN_SHARED}


def icu_prefixes():
    counts = {}
    for line in listed_names(["uconv", "-l"]).splitlines():
        names = line.split()
        m = re.fullmatch(r"([a-z]+)-\d+_[A-Z]\d+-\d{4}", names[0]) if names else None
        if m:
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    return {p for p, n in counts.items() if n >= MIN_SHARED}


def alias_pattern(prefixes):
    alternatives = "|".join(sorted((re.escape(p) for p in prefixes), key=len, reverse=True))
    return re.compile(rb"(?<![A-Za-z0-9])(?:" + alternatives.encode() + rb")[-_]?\d{2,5}(?![0-9])", re.IGNORECASE)


def tree_files(top):
    try:
        out = subprocess.run(["git", "-C", top, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, check=True).stdout
        return [os.path.join(top, f) for f in out.decode().split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(top):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
            files.extend(os.path.join(folder, n) for n in names)
        return files


def main(top):
    prefixes = iconv_prefixes() | icu_prefixes()
    if not prefixes:
        print("neither iconv -l nor uconv -l named a company prefix; the lists could not be read")
        return 1
    pattern = alias_pattern(prefixes)
    # The check must see what it is for: an alias built from each prefix.
    for p in prefixes:
        for sample in (p.upper() + "939", p + "-424_P100-1995", "x-" + p.upper() + "933"):
            if not pattern.search(sample.encode()):
                print("the alias check misses a sample alias of prefix number", sorted(prefixes).index(p))
                return 1
    offences = 0
    for path in tree_files(top):
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        for number, line in enumerate(data.split(b"\n"), start=1):
            if pattern.search(line):
                offences += 1
                print("%s:%d: a company-named code page alias; use CPnnn/cpnnn or the CCSID: %s"
                      % (os.path.relpath(path, top), number, line.decode("utf-8", "replace").strip()[:160]))
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")))
