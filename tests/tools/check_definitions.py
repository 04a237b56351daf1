#!/usr/bin/env python3
"""Holds member functions to their class's area: every out-of-class
definition `X::f(...) {` of a library lives in the area of the header that
declares class X, so a reader who trusts the folders finds a class whole in
one place, and a lower area never runs a member written above it. An
exception stands in source/definitions-exceptions.txt as one line
`file  Class  reason`; an exception that no longer applies is an offence, so
the list cannot go stale.

Usage: check_definitions.py DIR   (DIR holds source/areas.txt)
Prints every misplaced definition and exits 1 when there is one."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from check_includes import read_areas, area_of  # noqa: E402

CLASS = re.compile(r'\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_][A-Z0-9_]*\s+)?(\w+)\s*(?:final\s*)?(?::(?!:)[^;{()]*)?\{')
DEFN = re.compile(r'\b(\w+)::(~?\w+|operator\s*(?:\(\)|[^\s(]+))\s*\(')
NAMESPACE = re.compile(r'\b(?:namespace(?:\s+[\w:]+)?|extern\s+"C(?:\+\+)?")\s*$')


def strip(text):
    """Comments, string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i)); i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j])); i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else "")); i = j + 1
        else:
            out.append(c); i += 1
    return "".join(out)


def preprocess_lines(text):
    """Preprocessor lines (and their continuations) blanked."""
    lines = text.split("\n")
    cont = False
    for k, l in enumerate(lines):
        if cont or l.lstrip().startswith("#"):
            cont = l.rstrip().endswith("\\")
            lines[k] = ""
    return "\n".join(lines)


def sources(source):
    for dirpath, _, files in os.walk(source):
        for name in sorted(files):
            if name.endswith((".c", ".cpp", ".h", ".hpp", ".inc")):
                yield os.path.join(dirpath, name)


def definitions(text):
    """(line, class, member) of each definition at namespace scope."""
    stack, found, i = [], [], 0
    stmt_start = 0
    for m in re.finditer(r'[{};]', text):
        ch = m.group()
        if all(s == "ns" for s in stack):
            stmt = text[stmt_start:m.start()]
            if ch == "{":
                d = None
                for dm in DEFN.finditer(stmt):
                    d = dm
                    break
                if d and "=" not in stmt[:d.start()]:
                    line = text.count("\n", 0, stmt_start + d.start()) + 1
                    found.append((line, d.group(1), d.group(2)))
        if ch == "{":
            before = text[stmt_start:m.start()].rstrip()
            stack.append("ns" if all(s == "ns" for s in stack) and NAMESPACE.search(before) else "blk")
        elif ch == "}":
            if stack:
                stack.pop()
        stmt_start = m.end()
    return found


def main():
    top = os.path.abspath(sys.argv[1])
    source = os.path.join(top, "source")
    areas = read_areas(os.path.join(source, "areas.txt"))
    exceptions = {}
    exc_path = os.path.join(source, "definitions-exceptions.txt")
    if os.path.exists(exc_path):
        with open(exc_path, encoding="utf-8") as f:
            for l in f:
                l = l.strip()
                if l and not l.startswith("#"):
                    parts = l.split(None, 2)
                    if len(parts) < 3:
                        print(f"definitions-exceptions.txt: '{l}' lacks a reason")
                        return 1
                    exceptions[(parts[0], parts[1])] = parts[2]
    texts = {}
    homes = {}
    for path in sources(source):
        rel = os.path.relpath(path, source)
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[rel] = preprocess_lines(strip(f.read()))
        if rel.endswith((".h", ".hpp")):
            for m in CLASS.finditer(texts[rel]):
                homes.setdefault(m.group(1), set()).add(area_of(rel, areas))
    problems, count, used = [], 0, set()
    for rel, text in texts.items():
        own = area_of(rel, areas)
        for line, cls, member in definitions(text):
            if cls not in homes:
                continue
            count += 1
            if own in homes[cls]:
                continue
            if (rel, cls) in exceptions:
                used.add((rel, cls))
                continue
            problems.append(f"{rel}:{line}: {cls}::{member} written in {own}, "
                            f"its class is declared in {' or '.join(sorted(homes[cls]))}")
    for key in sorted(set(exceptions) - used):
        problems.append(f"definitions-exceptions.txt: {key[0]} {key[1]} is no longer an exception")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} definition(s) outside their class's area", file=sys.stderr)
        return 1
    print(f"{count} member definitions, each in its class's area")
    return 0


if __name__ == "__main__":
    sys.exit(main())
