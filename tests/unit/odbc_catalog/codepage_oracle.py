#!/usr/bin/env python3
"""Byte forms of texts in a client code page, from Python's own codecs (an
oracle independent of the driver's converters): codepage_oracle.py CODEC
TEXT... prints the hexadecimal bytes of each text, one line each."""
import sys


def main(argv):
    codec = argv[1]
    for text in argv[2:]:
        print(text.encode(codec).hex())


if __name__ == "__main__":
    main(sys.argv)
