#!/usr/bin/env python3
"""Builds conversion-table items as the host's central server sends them
(big-endian size word, code point 0x0004, table), from Python's codecs.

usage:
  table_oracle.py sbcs OUT CODEC          one UTF-16BE unit per byte 00-FF
  table_oracle.py dbcs OUT CODEC LEADS TRAILS
        one UTF-16BE unit per double-byte code, codes enumerated lead range by
        lead range, trail range by trail range (ranges like 81-9F,E0-FC)
  table_oracle.py fromucs OUT CODEC LEADS TRAILS SUB
        one entry per UTF-16 unit (high byte from LEADS, low from TRAILS): the
        code page's bytes, a single byte b as b 00, two bytes as they are, SUB
        (hex) when the unit has no mapping
  table_oracle.py text CODEC HEXUNITS     prints the UTF-16BE text (hex
        units) encoded by CODEC, as hex
Substitution into UTF-16 is U+FFFD."""
import struct
import sys


def ranges(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out.extend(range(int(lo, 16), int(hi or lo, 16) + 1))
    return out


def unit_of(data, codec):
    try:
        s = data.decode(codec)
    except UnicodeDecodeError:
        return 0xFFFD
    if len(s) != 1 or ord(s) > 0xFFFF:
        return 0xFFFD
    return ord(s)


def item(body):
    return struct.pack(">IH", 6 + len(body), 4) + body


def main():
    kind = sys.argv[1]
    if kind == "text":
        codec, units = sys.argv[2], bytes.fromhex(sys.argv[3])
        print(units.decode("utf-16-be").encode(codec).hex().upper())
        return
    out, codec = sys.argv[2], sys.argv[3]
    body = bytearray()
    if kind == "sbcs":
        for b in range(256):
            body += struct.pack(">H", unit_of(bytes([b]), codec))
    elif kind == "dbcs":
        for lead in ranges(sys.argv[4]):
            for trail in ranges(sys.argv[5]):
                body += struct.pack(">H", unit_of(bytes([lead, trail]), codec))
    elif kind == "fromucs":
        sub = bytes.fromhex(sys.argv[6])
        for hi in ranges(sys.argv[4]):
            for lo in ranges(sys.argv[5]):
                u = hi << 8 | lo
                try:
                    enc = chr(u).encode(codec) if not 0xD800 <= u <= 0xDFFF else None
                except UnicodeEncodeError:
                    enc = None
                if enc is None or len(enc) > 2:
                    body += sub
                elif len(enc) == 1:
                    body += enc + b"\x00"
                else:
                    body += enc
    with open(out, "wb") as f:
        f.write(item(bytes(body)))


if __name__ == "__main__":
    main()
