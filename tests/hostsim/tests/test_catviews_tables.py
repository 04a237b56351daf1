"""Checks of the library-list and tables catalog requests and of the
catalog views: rows from SQLite's own schema, the field bits and the
selections as the README writes them down, read back from the reply bytes."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import catviews_tables, dbserver, framing, launcher, services


def text(cp, value):
    raw = value.encode("cp037")
    return dbserver.item(cp, struct.pack(">HH", 37, len(raw)) + raw)


def request(request_id, items):
    template = bytearray(20)
    template[0] = 0x8C
    struct.pack_into(">HH", template, 8, 1, 1)
    struct.pack_into(">H", template, 18, len(items))
    return framing.build(0xE006, request_id, bytes(template), b"".join(items), correlation=b"\1\0\0\0")


def rows_of(reply):
    """The reply's rows as lists of field values (text decoded, None for NULL)."""
    found = dict(dbserver.items(reply.data))
    fmt, data = found[0x380C], found[0x380E]
    count = struct.unpack_from(">I", fmt, 4)[0]
    fields = [struct.unpack_from(">HI", fmt, 16 + 64 * i + 2) for i in range(count)]
    rows, columns = struct.unpack_from(">IHH", data, 4)[0], count
    at = 20 + rows * columns * 2
    out = []
    for r in range(rows):
        row = []
        for c, (kind, width) in enumerate(fields):
            indicator = struct.unpack_from(">h", data, 20 + 2 * (r * columns + c))[0]
            value = data[at:at + width]
            at += width
            if indicator < 0:
                row.append(None)
            elif kind & ~1 == 448:
                row.append(value[2:2 + struct.unpack_from(">H", value)[0]].decode("cp037"))
            else:
                row.append(value)
        out.append(row)
    return out


class CatViewsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])
        lib = os.path.join(self.dir.name, "lib1.db")
        self.host.database.engine.setup(["ATTACH DATABASE '%s' AS LIB1" % lib, "CREATE TABLE LIB1.T1 (A INT)",
                                         "CREATE VIEW LIB1.V1 AS SELECT A FROM T1", "CREATE TABLE LIB1.tx (B INT)"])

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def exchange(self, raw):
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            s.sendall(raw)
            return framing.read_stream(s)

    def log(self, event):
        for _ in range(200):
            with open(self.log_path, encoding="utf-8") as f:
                found = [e for e in map(json.loads, f) if e["event"] == event]
            if found:
                return found
            time.sleep(0.01)
        return []

    def test_tables_by_bitmap_and_selection(self):
        base = [dbserver.item(0x382A, b"\xf0"), dbserver.item(0x382D, b"\x00\x02")]
        cases = [  # selection, bitmap, pattern, rows
            (1, 0xB4000000, "T%", [["LIB1", "T1", b"\xe3", None]]),
            (5, 0xB4000000, "%", [["LIB1", "V1", b"\xe5", None]]),
            (7, 0xF0000000, "%", [["LIB1", None, "T1", b"\xe3"], ["LIB1", None, "V1", b"\xe5"],
                                  ["LIB1", None, "tx", b"\xe3"]]),
            (10, 0xB4000000, "%", []),
        ]
        for selection, bitmap, pattern, rows in cases:
            items = [text(0x3801, "LIB1"), dbserver.item(0x3816, b"\xf0"), text(0x3802, pattern),
                     dbserver.item(0x3817, b"\xf1")] + base[:1] + [
                dbserver.item(0x3809, struct.pack(">H", selection)), dbserver.item(0x3821, struct.pack(">I", bitmap))
            ] + base[1:]
            reply = self.exchange(request(catviews_tables.TABLES, items))
            self.assertEqual(struct.unpack_from(">Hi", reply.template, 14), (0, 0))
            self.assertEqual(rows_of(reply) if rows else [], rows, selection)
        logged = self.log("catalog_request")
        self.assertEqual([e["selection"] for e in logged], [1, 5, 7, 10])
        self.assertTrue(all(e["layout_ok"] for e in logged))

    def test_the_user_library_list_and_quoted_names(self):
        self.host.catviews.configure({"usrlibl": ["QGPL", "a'b"]})
        items = [text(0x3801, "*USRLIBL"), dbserver.item(0x3816, b"\xf0"),
                 dbserver.item(0x381D, struct.pack(">I", 0xC0000000))]
        rows = rows_of(self.exchange(request(catviews_tables.LIBRARIES, items)))
        self.assertEqual([r[0] for r in rows], ["QGPL".encode("cp037").ljust(10, b"\x40"),
                                                b"\x7f" + "a'b".encode("cp037") + b"\x7f" + b"\x40" * 5])
        broken = self.exchange(request(catviews_tables.LIBRARIES, items[:2]))
        self.assertEqual(struct.unpack_from(">Hi", broken.template, 14), (1, -104))

    def test_views_follow_the_attached_libraries(self):
        engine = self.host.database.engine
        sql = "SELECT DBNAME, NAME, \"TYPE\" FROM QSYS2/SYSTABLES WHERE NAME LIKE 't%'  FOR FETCH ONLY WITH NC "
        catviews_tables.ensure(engine, engine.db, sql)
        from hostsim import sqlexec
        self.assertEqual(engine.db.execute(sqlexec.translate(sql)).fetchall(), [("LIB1", "tx", "T")])


if __name__ == "__main__":
    unittest.main()
