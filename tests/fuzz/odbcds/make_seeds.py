#!/usr/bin/env python3
"""Writes the seed replies of the driver's fuzz targets as the simulated
host builds them: run from the repository's top folder."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "hostsim"))
from hostsim import dbserver, framing, rle  # noqa: E402

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


def reply(body, cls=0, rc=0, compressed=False):
    template = bytearray(20)
    struct.pack_into(">Hi", template, 14, cls, rc)
    if compressed:
        packed = rle.compress(body)
        body = dbserver.item(dbserver.CP_COMPRESSED, struct.pack(">I", len(body)) + packed)
        template[4] |= 0x80
    return framing.build(dbserver.SERVER_ID, dbserver.REPLY_ID, bytes(template), body, correlation=b"\1\0\0\0")


db = dbserver.Database()
db.job = ("JOBA", "USERB", "000123")
attributes = db.attributes_item()
write("server_attributes", "reply", reply(attributes))
write("server_attributes", "warning", reply(attributes, 1, 5))
write("server_attributes", "refused", reply(b"", 7, -704))
rows = b"".join(dbserver.item(0x380E, b"ROW %04d".ljust(40, b"\x40") % i) for i in range(60))
write("data_stream", "plain", reply(dbserver.item(0x3807, bytes(136)) + dbserver.item(0x380C, bytes(20)) + rows))
write("data_stream", "compressed", reply(rows + dbserver.item(0x380F, bytes(2000)), compressed=True))
write("data_stream", "cancelled", reply(b"", 1, -952))
ccsid = struct.pack(">H", 37)
first = "T1 in LIB1 not found.".encode("cp037")
second = ("Cause . . . : " + "x" * 300).encode("cp037")
message = (dbserver.item(0x3801, ccsid + "SQL0204".encode("cp037")) +
           dbserver.item(0x3802, ccsid + struct.pack(">H", len(first)) + first) +
           dbserver.item(0x3803, ccsid + struct.pack(">H", len(second)) + second))
write("host_message", "sql0204", reply(message))
