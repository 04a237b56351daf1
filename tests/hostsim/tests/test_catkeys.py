"""Checks of the simulated host's key requests (0x180A, 0x1809) and its
procedure catalog: requests read by their layout, rows from SQLite's own
pragmas, and the procedure-columns CALL's matching."""

import os
import sqlite3
import struct
import tempfile
import unittest

from hostsim import catalog, catkeys, catprocs, dbserver, framing, procs, sqlexec

from .test_blocks import FakeConn


class FakeLog:
    def __init__(self):
        self.events = []

    def write(self, event, **members):
        self.events.append((event, members))


class KeysTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.host = type("H", (), {})()
        self.host.database = type("D", (), {})()
        self.host.database.engine = sqlexec.SqlEngine(os.path.join(self.dir.name, "h.db"))
        self.host.database.ccsid = 37
        self.host.database.rdb = "HOSTDB"
        self.host.catalog = catalog.Catalog(self.host)
        self.host.log = FakeLog()
        lib = os.path.join(self.dir.name, "lib1.db")
        self.host.database.engine.setup([
            "ATTACH DATABASE '%s' AS LIB1" % lib,
            "CREATE TABLE LIB1.P (A INTEGER, B INTEGER, PRIMARY KEY (B, A))",
            "CREATE TABLE LIB1.C (ID INTEGER PRIMARY KEY, X INTEGER, Y INTEGER, "
            "FOREIGN KEY (X, Y) REFERENCES P ON DELETE SET NULL)",
            'CREATE TABLE LIB1."par" ("k" INTEGER PRIMARY KEY)'])
        self.keys = catkeys.Keys(self.host)

    def primary_keys_reply(self, table):
        def text(cp, value):
            raw = value.encode("cp037")
            return struct.pack(">IHHH", 10 + len(raw), cp, 37, len(raw)) + raw
        params = (text(0x380E, "LIB1") + text(0x3810, table) + struct.pack(">IHI", 10, 0x3827, 0xBC000000) +
                  struct.pack(">IH", 7, 0x382A) + b"\xF0")
        template = bytearray(20)
        template[0] = 0x8C
        struct.pack_into(">HHH", template, 8, 1, 1, 0)
        struct.pack_into(">H", template, 18, 4)
        stream = framing.parse(framing.build(catalog.SERVER_ID, catkeys.PRIMARY, bytes(template), params))
        conn = type("C", (), {"log": lambda self, event, **members: None})()
        return self.keys.handle(conn, stream)

    def test_primary_rows_follow_the_key_order(self):
        rows = self.keys.primary_rows(("LIB1", False), ("P", False))
        self.assertEqual([(r[3], r[4]) for r in rows], [("B", 1), ("A", 2)])

    def test_foreign_rows_resolve_the_parents_key(self):
        rows = self.keys.foreign_rows(None, (("LIB1", False), ("C", False)))
        self.assertEqual([(r[2], r[3], r[7], r[8], r[10]) for r in rows],
                         [("P", "B", "X", 1, 2), ("P", "A", "Y", 2, 2)])
        self.assertEqual(self.keys.foreign_rows((("LIB1", False), ("C", False)), None), [])

    def test_names_made_with_quotes_go_delimited_with_their_quotes_doubled(self):
        for name, sent in (("PAR", "PAR"), ("P_1#", "P_1#"), ("par", '"par"'), ('a"b', '"a""b"'),
                           ("My Tab", '"My Tab"'), ("1AB", '"1AB"'), ("_AB", '"_AB"')):
            self.assertEqual(catalog.delimited(name), sent)
        self.assertIsNone(catalog.delimited(None))
        self.assertEqual(catalog.delimited(catkeys.NO_NAME), catkeys.NO_NAME)
        # On the wire: the VARCHAR field holds the quotes and counts them.
        reply = self.primary_keys_reply("par")
        for name in ('"par"', '"k"'):
            self.assertIn(struct.pack(">H", len(name)) + name.encode("cp037"), reply)
        plain = self.primary_keys_reply("P")
        self.assertIn(struct.pack(">H", 1) + "P".encode("cp037"), plain)
        self.assertNotIn('"'.encode("cp037"), plain)

    def test_canned_replies_hold_their_rows(self):
        body = catkeys.canned("primary", [["L", "T", "C", 1]], repeat=3)
        params = dbserver.items(body)
        self.assertEqual([cp for cp, _ in params], [0x380C, 0x380E])
        self.assertEqual(struct.unpack_from(">I", params[1][1], 4)[0], 3)


def columns_request():
    """A columns request of every library and table, asking for the names."""
    template = bytearray(20)
    template[0] = 0x8C
    struct.pack_into(">HH", template, 8, 1, 1)
    struct.pack_into(">H", template, 18, 1)
    data = dbserver.item(0x3824, struct.pack(">I", 0x20000000))
    return framing.parse(framing.build(0xE006, catalog.COLUMNS, bytes(template), data))


class CancelledCatalogTest(unittest.TestCase):
    """A columns request whose SQLite reads a cancel interrupts ends as the
    host's error instead of ending the connection."""

    setUp = KeysTest.setUp

    def test_an_interrupted_columns_request_is_a_952(self):
        stream = columns_request()

        def interrupted(*_):
            raise sqlite3.OperationalError("interrupted")

        self.host.catalog._columns = interrupted
        conn = FakeConn()
        reply = framing.parse(self.host.catalog.handle(conn, stream))
        self.assertEqual(struct.unpack_from(">Hi", bytes(reply.template), 14), (1, -952))
        self.assertEqual(conn.logged[-1][1]["ended"], -952)


class ProcCatalogTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.host = type("H", (), {})()
        self.host.database = type("D", (), {})()
        self.host.database.engine = sqlexec.SqlEngine(os.path.join(self.dir.name, "h.db"))
        self.host.database.rdb = "HOSTDB"
        self.host.log = FakeLog()
        self.host.database.engine.call_procedures = procs.Procedures()
        self.cat = catprocs.register(self.host)
        self.cat.configure({"procedures": [
            {"schema": "LIB1", "name": "P1", "params": [{"name": "A", "mode": "IN", "type": "INTEGER"},
                                                        {"name": "B", "mode": "OUT", "type": "CHARACTER",
                                                         "ccsid": 65535, "length": 4}]},
            {"schema": "LIB1", "name": "a'b", "params": [{"name": "Q", "mode": "INOUT", "type": "SMALLINT"}]}]})

    def rows(self, schema, procedure, column):
        result = self.cat.body(None, [None, schema, procedure, column, None], {})
        with self.host.database.engine.lock:
            return self.host.database.engine.db.execute(result["result_sets"][0]).fetchall()

    def test_the_call_matches_by_like_and_computes_the_odbc_columns(self):
        rows = self.rows("LIB1" + " " * 126, "%", "%")
        self.assertEqual([(r[2], r[3], r[4], r[5], r[6]) for r in rows],
                         [("P1", "A", 1, 4, "INTEGER"), ("P1", "B", 4, -2, "CHAR() FOR BIT DATA"),
                          ("a'b", "Q", 2, 5, "SMALLINT")])
        self.assertEqual(self.rows("LIB1", "x' OR '1'='1", "%"), [])
        self.assertEqual([r[3] for r in self.rows("LIB1", "a'b", "%")], ["Q"])

    def test_the_views_hold_the_fixture(self):
        with self.host.database.engine.lock:
            db = self.host.database.engine.db
            self.assertEqual(db.execute("SELECT SPECIFIC_NAME, IN_PARMS, OUT_PARMS FROM SYSPROCS ORDER BY 1")
                             .fetchall(), [("P1", 1, 1), ("a'b", 1, 1)])
            self.assertEqual(db.execute("SELECT varchar(SPECIFIC_NAME, 1) FROM SYSPROCS ORDER BY 1").fetchall(),
                             [("P",), ("a",)])


if __name__ == "__main__":
    unittest.main()
