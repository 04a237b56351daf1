#!/usr/bin/env python3
"""Compares the dynamic symbol table of a built libtqzcore.so with its export
list (core/tqzcore_exports.txt) in both directions: every listed symbol is
exported, and nothing else is (a test hook, an internal function or a leaked
instantiation of the C++ standard library would show up here).

Usage: check_exports.py EXPORT_LIST SHARED_LIBRARY"""
import subprocess
import sys


def listed(path):
    with open(path, encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")}


def exported(path):
    """Demangled names of the symbols the library defines and exports."""
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", path],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] == "A":  # version nodes
            continue
        names.add(parts[2])
    return names


def main(list_path, library):
    want, have = listed(list_path), exported(library)
    extra, missing = sorted(have - want), sorted(want - have)
    for name in extra:
        print("exported but not listed:", name)
    for name in missing:
        print("listed but not exported:", name)
    if extra or missing:
        print(f"\n{list_path} is the one list of what {library} exports (one symbol a line, as "
              "`nm -DC` shows it). A new export is one added line there; a symbol that callers "
              "outside the library do not need stays hidden (no TQZ_EXPORT, or not listed). A "
              "listed symbol that is not exported is declared without TQZ_EXPORT, renamed or gone.")
    print(f"{len(have)} exports, {len(want)} listed: {len(extra)} not listed, {len(missing)} missing")
    return 1 if extra or missing or not want else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
