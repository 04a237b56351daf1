#!/usr/bin/env python3
"""Expected body of each line of a communication dump, written from the record
layout: "[%5u] ", 32 hex digits (blanks for missing bytes), two blanks, the
bytes as text between < >, two blanks, the bytes read as EBCDIC code page 37
between < >; a character below 32 shows as ".", missing bytes as blanks.
Input: the dumped bytes in hex (argv[1]) and the line numbers to show
(argv[2], comma separated, or "all"). Output: one line per dump line, the
body's Latin-1 bytes in hex."""
import sys

data = bytes.fromhex(sys.argv[1])
lines = [data[i:i + 16] for i in range(0, len(data), 16)]
wanted = range(1, len(lines) + 1) if sys.argv[2] == "all" else [int(n) for n in sys.argv[2].split(",")]


def column(chunk, decode):
    out = ""
    for b in chunk:
        c = decode(b)
        out += "." if ord(c) < 32 else c
    return out.ljust(16)


for n in wanted:
    chunk = lines[n - 1]
    body = "[%5u] " % n + chunk.hex().ljust(32) + "  <" + column(chunk, lambda b: chr(b)) + ">  <" \
        + column(chunk, lambda b: bytes([b]).decode("cp037")) + ">"
    print(body.encode("latin-1").hex())
