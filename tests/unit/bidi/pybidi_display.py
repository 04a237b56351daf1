"""Visual order of lines of text by python-bidi, an implementation of the
Unicode bidirectional algorithm independent of ICU and of this engine.

Reads a file of lines "L|R <code point> <code point> ..." (hexadecimal) and
prints, for each, the code points of its display order, left to right."""
import sys

from bidi.algorithm import get_display


def main(path):
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            text = "".join(chr(int(p, 16)) for p in parts[1:])
            shown = get_display(text, base_dir=parts[0])
            print(" ".join("%04X" % ord(c) for c in shown))


if __name__ == "__main__":
    main(sys.argv[1])
