#!/usr/bin/env python3
"""Writes the linker version script of a library of ours from its export
list (core/tqzcore_exports.txt for libtqzcore.so, core/forkguard/exports.txt
for libtqzforkguard.so): every listed symbol global, matched exactly, and
everything else local."""
import os
import sys


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]


def is_cxx(name):
    """A C++ symbol is matched by its demangled form; a C name (or a C++
    variable at global scope, which is not mangled) by the name itself."""
    return "(" in name or "::" in name or " " in name


def main(list_path, out_path):
    names = read_list(list_path)
    bad = [n for n in names if '"' in n]
    if bad:
        print(f"{list_path}: a symbol cannot hold a double quote: {bad[0]}", file=sys.stderr)
        return 1
    lines = ["/* Made from %s by make_version_script.py; edit the list, not this file. */" % os.path.basename(list_path),
             "{", "  global:"]
    lines += [f'    "{n}";' for n in names if not is_cxx(n)]
    cxx = [n for n in names if is_cxx(n)]
    if cxx:  # an empty block is not valid in a version script
        lines.append('    extern "C++" {')
        lines += [f'      "{n}";' for n in cxx]
        lines.append("    };")
    lines += ["  local:", "    *;", "};", ""]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
