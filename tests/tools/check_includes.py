#!/usr/bin/env python3
"""Holds a library's areas to their order: a file may include headers of its
own area and of lower areas only, so no two areas depend on each other. A
header of another area is named by its area; named bare it would hide from
this check, so that is an offence too.

The driver and the tools use the core only through the core headers listed in
core/source/driver-headers.txt: when DIR is the driver's, every include of a
core header from odbc/source, or from the tools/ beside it, must name a header
of that list.

Usage: check_includes.py DIR   (DIR holds source/areas.txt: the core, or the
driver's odbc/)
Prints every offending include line and exits 1 when there is one."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_areas(path):
    with open(path, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]


def area_of(rel, areas):
    """The longest area that is a folder prefix of rel, or None."""
    best = None
    for a in areas:
        if rel == a or rel.startswith(a + "/"):
            if best is None or len(a) > len(best):
                best = a
    return best


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return {l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")}


def core_headers_outside_set(top, own_dirs, core):
    """The includes of files under top that name a core header (of
    core/source or the public core/include) not in the stated set. A header
    found beside the including file or in one of own_dirs is the includer's
    own, as the compiler finds it first."""
    stated_path = os.path.join(core, "source", "driver-headers.txt")
    stated = read_list(stated_path)
    problems = []
    for target in sorted(stated):
        if not any(os.path.isfile(os.path.join(core, d, target)) for d in ("source", "include")):
            problems.append(f"{os.path.relpath(stated_path, os.path.dirname(core))}: {target} is no core header")
    for dirpath, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith((".c", ".cpp", ".h", ".hpp", ".inc")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if any(os.path.isfile(os.path.join(d, target)) for d in [dirpath] + own_dirs):
                        continue
                    if not any(os.path.isfile(os.path.join(core, d, target)) for d in ("source", "include", "")):
                        continue
                    if target not in stated:
                        rel = os.path.relpath(path, os.path.dirname(core))
                        problems.append(f"{rel}:{lineno}: includes the core header {target}, "
                                        f"which is not in core/source/driver-headers.txt")
    return problems


def main():
    core = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", "..", "core"))
    source = os.path.join(core, "source")
    areas = read_areas(os.path.join(source, "areas.txt"))
    rank = {a: i for i, a in enumerate(areas)}
    problems = []
    unplaced = []
    placed = {}
    for dirpath, _, files in os.walk(source):
        for name in files:
            placed.setdefault(name, os.path.relpath(dirpath, source))
    for dirpath, _, files in os.walk(source):
        for name in sorted(files):
            if not name.endswith((".c", ".cpp", ".h", ".hpp", ".inc")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, source)
            own = area_of(rel, areas)
            if own is None:
                unplaced.append(rel)
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        # A header beside the file, or a system one; a header
                        # of another area must be named by its area.
                        if not os.path.exists(os.path.join(dirpath, target)) and target in placed:
                            problems.append(f"{rel}:{lineno}: {target} named without its area {placed[target]}")
                        continue
                    if target.startswith("shared/"):
                        problems.append(f"{rel}:{lineno}: includes start-up code {target}")
                        continue
                    other = area_of(target, areas)
                    if other is None:
                        if os.path.exists(os.path.join(source, target)):
                            problems.append(f"{rel}:{lineno}: {target} lies in no area")
                        continue
                    if rank[other] > rank[own]:
                        problems.append(f"{rel}:{lineno}: {own} includes {target} of the higher area {other}")
    for rel in unplaced:
        problems.append(f"{rel}: lies in no area of areas.txt")
    # The driver, and the tools beside it, reach the core through its stated
    # headers only.
    parent = os.path.dirname(core)
    core_dir = os.path.join(parent, "core")
    stated = 0
    if os.path.realpath(core) != os.path.realpath(core_dir) and os.path.isfile(os.path.join(core_dir, "source", "driver-headers.txt")):
        problems += core_headers_outside_set(source, [source], core_dir)
        tools = os.path.join(parent, "tools")
        if os.path.isdir(tools):
            problems += core_headers_outside_set(tools, [os.path.join(tools, "common")], core_dir)
        stated = len(read_list(os.path.join(core_dir, "source", "driver-headers.txt")))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the order of areas", file=sys.stderr)
        return 1
    print(f"{len(areas)} areas, includes in order")
    if stated:
        print(f"core headers from the driver and the tools: only the {stated} stated ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
