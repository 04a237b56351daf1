#!/usr/bin/env python3
"""Writes the seeds of fuzz_scroll_reply: two option bytes (orientation,
rowset and cursor state; offset), then a fetch reply as the simulated host
builds it for a three-column SELECT (INTEGER, VARCHAR(10), INTEGER)."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "hostsim"))
from hostsim import dbserver, formats, framing  # noqa: E402

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "scroll_reply")
COLS = [{"type": 496, "length": 4}, {"type": 448, "length": 12, "ccsid": 37}, {"type": 496, "length": 4}]


def reply(body, cls=0, rc=0):
    template = bytearray(20)
    struct.pack_into(">Hi", template, 14, cls, rc)
    return framing.build(dbserver.SERVER_ID, dbserver.REPLY_ID, bytes(template), body, correlation=b"\1\0\0\0")


def rows(n, first=1):
    out = []
    for i in range(first, first + n):
        name = ("N%d" % i).encode("cp037")
        out.append([struct.pack(">i", i), None if i % 3 == 0 else struct.pack(">H", len(name)) + name,
                    struct.pack(">i", -i)])
    return formats.result_data(COLS, out)


def options(orientation, rowset, position):
    return bytes([orientation | ((rowset - 1) << 3) | (position << 6)])


os.makedirs(here, exist_ok=True)
seeds = {
    "next_block": options(0, 4, 1) + b"\x00" + reply(rows(4)),
    "absolute_last_block": options(4, 3, 0) + b"\x05" + reply(rows(2, 5), 2, 701),
    "prior_short": options(3, 5, 2) + b"\x00" + reply(rows(2)),
    "relative_back": options(5, 2, 1) + b"\xfd" + reply(rows(2, 3)),
    "last": options(2, 8, 1) + b"\x00" + reply(rows(8, 3)),
    "end_of_data": options(4, 1, 1) + b"\x09" + reply(b"", 1, 100),
    "host_error": options(1, 2, 1) + b"\x00" + reply(b"", 2, -904),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
