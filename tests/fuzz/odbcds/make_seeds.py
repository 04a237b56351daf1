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
# Class x 10000 + return code past a 32-bit native error.
write("server_attributes", "class_rc_past_int", reply(attributes, 8, 0x7FFFFFFF))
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

# Descriptions of a statement, from a column table.
from hostsim import formats  # noqa: E402

columns = [
    {"type": 448, "length": 12, "ccsid": 37, "name": "NAME", "nullable": True, "type_name": "UDT1"},
    {"type": 464, "length": 22, "ccsid": 13488, "name": "lower case"},
    {"type": 484, "length": 5, "scale": 2, "precision": 9},
    {"type": 968, "length": 4, "ccsid": 13488, "lob_max": 100, "name": "L", "direction": "B", "locator": 5},
    {"type": 988, "length": 0, "form": 8, "name": "X"},
    {"type": 2452, "lob_max": 10, "form": 8, "ccsid": 1200, "direction": "O"},
    {"type": 996, "length": 16, "name": "DF"},
]
write("desc_basic", "columns", formats.basic_format(columns))
write("desc_sx", "columns", formats.sx_format(columns, 0x3812))
write("desc_markers", "markers", formats.sx_format(columns, 0x3813))
write("desc_extended", "three", formats.ext_col_info([
    {"base_column": "ACOL", "base_table": "T1", "schema": "LIB", "table": "T1", "label": "Gr\u00fc\u00dfe",
     "label_ccsid": 273, "updatable": 241, "searchable": 243, "flags": 128},
    {},
    {"label": "Lbl", "searchable": 1}]))
for c in columns:
    c["sqlda_length"] = c.get("lob_max", c.get("length", 0))
write("desc_sqlda", "single", formats.sqlda(columns))
write("desc_sqlda", "twins", formats.sqlda(columns, twins=True))
rows_cols = [{"type": 496, "length": 4}, {"type": 448, "length": 12, "ccsid": 37}, {"type": 496, "length": 4}]
write("desc_rows", "variable", formats.result_data(
    rows_cols, [[b"\0\0\0\1", b"\0\2AB", b"\0\0\0\2"], [None, b"\0\0", b"\0\0\0\3"]], variable=True))

# The outputs of a CALL (fuzz_prm_output): 21 bytes choosing the statement
# (pick, then five bytes a marker: C type, SQL type and direction, room,
# host type and row offset, length), then the reply with its result data
# and SQLCA as the host's procedures build them.
from hostsim import procs, sqlexec  # noqa: E402

call_entries = [{"type": 496, "length": 4, "scale": 0, "precision": 0, "ccsid": 0, "direction": 0xF2, "offset": 0},
                {"type": 448, "length": 22, "scale": 0, "precision": 0, "ccsid": 37, "direction": 0xF1,
                 "offset": 4}]
call_row = procs.encode_value(call_entries[0], 41) + procs.encode_value(call_entries[1], "sum=1").ljust(22, b"\0")
call_result = formats.param(0x380E, struct.pack(">IIHH", 0, 1, 2, 2) + bytes(10) + struct.pack(">hh", 0, 0) + call_row)
call_sqlca = bytearray(sqlexec.sqlca())
struct.pack_into(">i", call_sqlca, 102, 7)
# pick 0x05: two markers and a return value; marker 2 INOUT INTEGER into
# SQL_C_SLONG, marker 3 OUT VARCHAR into 30 bytes of SQL_C_CHAR.
head = bytes([0x06]) + bytes([2, 0x10, 4, 0, 4]) + bytes([2, 0x10, 4, 0, 4]) + bytes([0, 0x11, 30, 7 << 2 | 1, 22]) + bytes(5)
write("prm_output", "call", head + reply(call_result + bytes(call_sqlca)))
write("prm_output", "nulls", head + reply(formats.param(0x380E, struct.pack(">IIHH", 0, 1, 2, 2) + bytes(10) +
                                                      struct.pack(">hh", -1, -1) + bytes(26)) + bytes(call_sqlca)))
write("prm_output", "no_result_data", head + reply(bytes(call_sqlca)))
# LOB reads (0x1816): the length asked (u32) in front of the reply.
for name, asked, length, data in (("piece", 5, 5, b"\xc1" * 5), ("short_last", 100, 3, b"abc"),
                                   ("length_only", 0, 123456, b""), ("too_long", 2, 3, b"xyz")):
    body = dbserver.item(0x380F, struct.pack(">HI", 37, length) + data)
    write("lob_reply", name, struct.pack(">I", asked) + reply(body))
