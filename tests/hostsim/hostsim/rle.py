"""The run-length form the database server speaks, in the host's own reading.

Records, with ESC the escape byte (0x1B on the database server):
  B                    one literal byte B (B is not ESC)
  ESC ESC              one byte equal to ESC
  ESC P1 P2 N(u16 BE)  the two-byte unit P1 P2 repeated N times

The compressor looks for runs of two-byte units at its current position
only and writes a run record for five or more repetitions.
"""

import struct

ESCAPE = 0x1B
_MAX_UNITS = 0xFFFF


class RLEError(Exception):
    """Compressed bytes that end inside a record."""


def expand(data, escape=ESCAPE):
    out = bytearray()
    at = 0
    n = len(data)
    while at < n:
        b = data[at]
        if b != escape:
            nxt = data.find(bytes([escape]), at)
            end = n if nxt < 0 else nxt
            out += data[at:end]
            at = end
            continue
        if at + 1 >= n:
            raise RLEError("escape byte at the end")
        if data[at + 1] == escape:
            out.append(escape)
            at += 2
            continue
        if at + 5 > n:
            raise RLEError("run record cut short")
        count = struct.unpack_from(">H", data, at + 3)[0]
        out += bytes(data[at + 1:at + 3]) * count
        at += 5
    return bytes(out)


def compress(data, escape=ESCAPE):
    out = bytearray()
    at = 0
    n = len(data)
    while at < n:
        b = data[at]
        if b == escape:
            out += bytes([escape, escape])
            at += 1
            continue
        if at + 1 >= n:
            out.append(b)
            at += 1
            continue
        if data[at + 1] == escape:
            out += bytes([b, escape, escape])
            at += 2
            continue
        units = 1
        if n - at >= 4:
            unit = data[at:at + 2]
            while units < _MAX_UNITS and at + 2 * units + 2 <= n and data[at + 2 * units:at + 2 * units + 2] == unit:
                units += 1
        if units >= 5:
            out += bytes([escape]) + bytes(data[at:at + 2]) + struct.pack(">H", units)
        else:
            out += data[at:at + 2 * units]
        at += 2 * units
    return bytes(out)
