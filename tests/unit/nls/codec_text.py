#!/usr/bin/env python3
"""Whole texts through Python's codecs: triples of WAY CODEC HEX in, one line
of hex out for each. WAY "encode" takes UTF-8 and gives the codec's bytes,
"decode" takes the codec's bytes and gives UTF-8; "-" when the codec refuses
the text."""
import sys

args = sys.argv[1:]
for way, codec, data in zip(args[0::3], args[1::3], args[2::3]):
    raw = bytes.fromhex(data)
    try:
        out = raw.decode("utf-8").encode(codec) if way == "encode" else raw.decode(codec).encode("utf-8")
        print(out.hex())
    except (UnicodeError, LookupError):
        print("-")
