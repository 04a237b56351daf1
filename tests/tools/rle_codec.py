#!/usr/bin/env python3
"""An independent model of the run-length form the database server speaks,
used by the unit tests as an oracle.

Records, with ESC the escape byte:
  B                     a literal byte (not ESC)
  ESC ESC               one ESC byte
  ESC P1 P2 N(u16 BE)   the unit P1 P2 repeated N times

The compressor looks for runs of two-byte units only at its current position
and writes a run record from 5 units on, at most 65535 units per record.

Usage:
  rle_codec.py compress ESC DIR     every DIR/*.bin   -> DIR/*.bin.py
  rle_codec.py decompress ESC DIR   every DIR/*.rle   -> DIR/*.rle.py
                                    (or DIR/*.rle.err holding the failure)
"""
import os
import sys

MAX_UNITS = 0xFFFF
MIN_RUN = 5


class EndOfData(Exception):
    pass


def compress(data, esc):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        if data[i] == esc:
            out += bytes([esc, esc])
            i += 1
            continue
        if i == n - 1:
            out.append(data[i])
            i += 1
            continue
        if data[i + 1] == esc:
            out += bytes([data[i], esc, esc])
            i += 2
            continue
        unit = data[i:i + 2]
        units = 1
        if n - i >= 4:
            while (units < MAX_UNITS and i + 2 * units + 2 <= n
                   and data[i + 2 * units:i + 2 * units + 2] == unit):
                units += 1
        if units >= MIN_RUN:
            out += bytes([esc]) + unit + units.to_bytes(2, "big")
        else:
            out += unit * units
        i += 2 * units
    return bytes(out)


def decompress(data, esc):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b != esc:
            out.append(b)
            i += 1
        elif i + 1 >= n:
            raise EndOfData("escape byte at the end")
        elif data[i + 1] == esc:
            out.append(esc)
            i += 2
        elif i + 5 > n:
            raise EndOfData("run record cut short")
        else:
            out += data[i + 1:i + 3] * int.from_bytes(data[i + 3:i + 5], "big")
            i += 5
    return bytes(out)


def main(argv):
    mode, esc, folder = argv[1], int(argv[2]), argv[3]
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if mode == "compress" and name.endswith(".bin"):
            with open(path, "rb") as f:
                result = compress(f.read(), esc)
            with open(path + ".py", "wb") as f:
                f.write(result)
        elif mode == "decompress" and name.endswith(".rle"):
            with open(path, "rb") as f:
                data = f.read()
            try:
                result = decompress(data, esc)
            except EndOfData as e:
                with open(path + ".err", "w") as f:
                    f.write(str(e))
                continue
            with open(path + ".py", "wb") as f:
                f.write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
