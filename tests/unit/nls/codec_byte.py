#!/usr/bin/env python3
"""Decodes single bytes with Python's codecs: pairs of CODEC HEXBYTE in, the
UTF-16 units (hex) out on one line."""
import sys

args = sys.argv[1:]
units = []
for codec, byte in zip(args[0::2], args[1::2]):
    units.append("%04X" % ord(bytes([int(byte, 16)]).decode(codec)))
print(" ".join(units))
