"""Checks of the SQL the simulated database server runs on SQLite: the shims
of the host's dialect, descriptions from declared types, and the SQLCODEs
and SQLSTATEs of SQLite's errors."""

import datetime
import struct
import unittest

from hostsim import sqlexec, sqlrequests

from .test_blocks import FakeConn


class ShimTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(20), C DECIMAL(9,2),"
                      " D TIMESTAMP, E CHAR(4))"])

    def test_timestamp_arithmetic_agrees_with_datetime(self):
        base = datetime.datetime(2024, 1, 31, 10, 0, 0)
        host = base.strftime("%Y-%m-%d-%H.%M.%S.%f")
        cases = [("days", 30, base + datetime.timedelta(days=30)),
                 ("seconds", 90, base + datetime.timedelta(seconds=90)),
                 ("months", 1, datetime.datetime(2024, 2, 29, 10)),
                 ("years", 1, datetime.datetime(2025, 1, 31, 10))]
        for unit, n, want in cases:
            sql = "SELECT timestamp('%s') + (%d) %s FROM T" % (host, n, unit)
            self.e.setup(["DELETE FROM T", "INSERT INTO T (A) VALUES (1)"])
            _, row = self.e.run(sql)
            self.assertEqual(row[0], want.strftime("%Y-%m-%d-%H.%M.%S.%f"), unit)
        later = base + datetime.timedelta(days=10, hours=5)
        sql = "SELECT timestampdiff(16, char(timestamp('%s') - timestamp('%s'))) FROM T" % (
            later.strftime("%Y-%m-%d-%H.%M.%S.%f"), host)
        self.assertEqual(self.e.run(sql)[1][0], (later - base).days)

    def test_library_names_and_strip(self):
        self.assertEqual(sqlexec.translate("SELECT length(strip(B, t)) FROM MYLIB/T"),
                         "SELECT length(rtrim(B)) FROM T")
        self.assertEqual(sqlexec.translate("INSERT INTO LIB.T VALUES (a/b)"), "INSERT INTO T VALUES (a/b)")

    def test_descriptions_come_from_declared_types(self):
        cols = self.e.describe("SELECT A, B, C, E FROM T WHERE A = ?")
        self.assertEqual([(c["name"], c["type"], c["length"]) for c in cols],
                         [("A", 496, 4), ("B", 448, 22), ("C", 484, 5), ("E", 452, 4)])
        marks = self.e.markers("INSERT INTO T (A, B) VALUES (?, ?)")
        self.assertEqual([m["type"] for m in marks], [496, 448])
        marks = self.e.markers("SELECT A FROM T WHERE C > ? AND ? = 1")
        self.assertEqual([(m["type"], m["length"]) for m in marks], [(484, 5), (448, 256)])

    def test_errors_get_their_sqlcode_and_sqlstate(self):
        cases = [("SELECT * FROM NOSUCH", -204, "42704"), ("SELECT NOPE FROM T", -206, "42703"),
                 ("SELEC 1", -104, "42601"), ("CREATE TABLE T (X INT)", -601, "42710")]
        self.e.setup(["INSERT INTO T (A) VALUES (1)", "CREATE TABLE U (X INTEGER NOT NULL)"])
        cases += [("INSERT INTO T (A) VALUES (1)", -803, "23505"), ("INSERT INTO U (X) VALUES (NULL)", -407, "23502")]
        for sql, code, state in cases:
            with self.assertRaises(Exception) as ctx:
                self.e.run(sql)
            got = sqlexec.error_of(ctx.exception)
            self.assertEqual((got[0], got[1], got[3]), (code, state, "SQL%04d" % -code), sql)

    def test_sqlca_layout(self):
        p = sqlexec.sqlca(-204, "42704", "NOSUCH", rows=3)
        self.assertEqual(len(p), 142)
        self.assertEqual(struct.unpack_from(">IH", p), (142, 0x3807))
        self.assertEqual(struct.unpack_from(">i", p, 18)[0], -204)
        self.assertEqual(struct.unpack_from(">i", p, 110)[0], 3)
        self.assertEqual(p[137:142].decode("cp037"), "42704")
        self.assertEqual(p[24:30].decode("cp037"), "NOSUCH")


class PackageStatementTest(unittest.TestCase):
    """A statement prepared into a package on one connection runs on another
    that executes it by the name its block gives, without a prepare."""

    def test_an_execute_by_package_statement_name_runs_the_kept_text(self):
        e = sqlexec.SqlEngine()
        e.setup(["CREATE TABLE P (A INTEGER)", "INSERT INTO P VALUES (1)", "INSERT INTO P VALUES (2)"])
        block = {"package_use": 1, "package_library": "QGPL", "package_name": "PKGA", "statement_name": "STMT0002"}
        template = bytes([0x82, 0, 0, 0]) + bytes(16)
        first = FakeConn()
        first.state["rpb"] = {2: dict(block)}
        cls, rc, _ = sqlexec.handle(e, first, 0x1803, template,
                                    {"rpb_handle": 2, "sql": "DELETE FROM P WHERE A = 1",
                                     "data_format": False, "pm_format": False})
        self.assertEqual((cls, rc), (0, 0))
        second = FakeConn()
        second.state["rpb"] = {7: dict(block, statement_name="STMT0002          ")}
        cls, rc, body = sqlexec.handle(e, second, 0x1805, template, {"rpb_handle": 7})
        self.assertEqual((cls, rc), (0, 0))
        self.assertEqual(struct.unpack_from(">i", body, 110)[0], 1)  # SQLERRD(3), offset from the LL
        self.assertEqual(e.run("SELECT A FROM P")[1], (2,))
        # A block named anew forgets the text prepared on it before, so the
        # package's statement of that name runs, not the earlier text.
        second.state["prepared"] = {7: "DELETE FROM P"}
        name = "STMT0002".encode("cp037")
        change = bytearray(20)
        struct.pack_into(">H", change, 14, 7)
        sqlrequests.handle(second, 0x1D03, bytes(change), [(0x3806, struct.pack(">HH", 37, len(name)) + name)], 37)
        self.assertNotIn(7, second.state["prepared"])
        e.setup(["INSERT INTO P VALUES (1)"])
        self.assertEqual(sqlexec.handle(e, second, 0x1805, template, {"rpb_handle": 7})[:2], (0, 0))
        self.assertEqual(e.run("SELECT A FROM P")[1], (2,))
        # A name the package does not hold runs nothing.
        second.state["rpb"][8] = dict(block, statement_name="STMT0009")
        self.assertIsNone(sqlexec.handle(e, second, 0x1805, template, {"rpb_handle": 8}))


class UnexpectedPackageTest(unittest.TestCase):
    """The host tells a package name no test set, torn or cut short."""

    def test_only_names_that_were_set_pass(self):
        names = {"libraries": ["LIBA", "QBBBBBBBBB"], "names": ["AAAAAA", "ZXYZXY"]}
        cases = [({"package_library": "LIBA", "package_name": "AAAAAAQ9AA"}, True),
                 ({"package_library": "QBBBBBBBBB", "package_name": "ZXYZXYAAAA"}, True),
                 ({"package_library": "LIBA\x00BBBBB", "package_name": "AAAAAAQ9AA"}, False),
                 ({"package_library": "L", "package_name": "AAAAAAQ9AA"}, False),
                 ({"package_library": "LIBA", "package_name": "Q\x00ZXYZXYZX"}, False),
                 ({"package_library": "LIBA", "package_name": "ZXYZXY"}, False),
                 ({"package_library": "LIBA", "package_name": "AAAAAAq9AA"}, False),
                 ({"package_library": ""}, True)]
        for fields, passes in cases:
            self.assertEqual(sqlrequests.unexpected_package(fields, names) is None, passes, fields)
        self.assertIsNone(sqlrequests.unexpected_package({"package_library": "X", "package_name": "Y"}, None))


if __name__ == "__main__":
    unittest.main()
