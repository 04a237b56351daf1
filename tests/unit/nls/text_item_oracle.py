#!/usr/bin/env python3
"""LL/CP text items and host message texts from Python's codecs.

usage:
  text_item_oracle.py item CODEC CCSID CODEPOINT TEXTHEX
        the item of the UTF-8 text TEXTHEX in CODEC: LL (u32), CP (u16),
        00 00 and the CCSID (u16), the encoded text; printed as hex
  text_item_oracle.py encode CODEC TEXTHEX
        the UTF-8 text TEXTHEX encoded in CODEC, as hex
"""
import struct
import sys


def main(argv):
    if argv[0] == "item":
        codec, ccsid, cp, text = argv[1], int(argv[2]), int(argv[3], 0), bytes.fromhex(argv[4]).decode("utf-8")
        body = text.encode(codec)
        print((struct.pack(">IHHH", 10 + len(body), cp, 0, ccsid) + body).hex())
        return 0
    if argv[0] == "encode":
        print(bytes.fromhex(argv[2]).decode("utf-8").encode(argv[1]).hex())
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
