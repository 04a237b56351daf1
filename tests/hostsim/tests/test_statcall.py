"""The statistics procedure's rows, LOB result columns by locator and
output locators, in the host's own reading."""
import sqlite3
import struct
import unittest

from hostsim import lob, lobout, lobresults, statcall


class StatisticsRows(unittest.TestCase):
    def setUp(self):
        self.db = sqlite3.connect(":memory:")
        self.db.execute("ATTACH DATABASE ':memory:' AS LIB1")
        self.db.execute("ATTACH DATABASE ':memory:' AS LIB2")
        self.db.executescript(
            "CREATE TABLE LIB1.T (A INTEGER PRIMARY KEY, B TEXT UNIQUE, C TEXT);"
            "CREATE INDEX LIB1.T_CB ON T (C, B);"
            "CREATE TABLE LIB2.T (X INTEGER);"
            "CREATE INDEX LIB2.T_X ON T (X);"
            "CREATE TABLE LIB1.\"it's\" (Q INTEGER);"
            "CREATE UNIQUE INDEX LIB1.\"it's_q\" ON \"it's\" (Q);")

    def test_rows_follow_index_list_and_index_info(self):
        rows = statcall.rows_of(self.db, "RDB", "LIB1", "T", False)
        self.assertEqual([(r[3], r[5], r[7], r[8]) for r in rows],
                         [(0, "sqlite_autoindex_T_1", 1, "B"), (1, "T_CB", 1, "C"), (1, "T_CB", 2, "B")])
        for r in rows:
            self.assertEqual((r[0], r[1], r[2], r[4], r[6], r[9], r[10:]), ("RDB", "LIB1", "T", "LIB1", 3, "A",
                                                                             [None, None, None]))

    def test_unique_only_library_list_and_names_taken_as_they_stand(self):
        self.assertEqual([r[5] for r in statcall.rows_of(self.db, "RDB", "LIB1", "T", True)],
                         ["sqlite_autoindex_T_1"])
        self.assertEqual(sorted((r[1], r[5]) for r in statcall.rows_of(self.db, "RDB", "*USRLIBL", "T", False)),
                         [("LIB1", "T_CB"), ("LIB1", "T_CB"), ("LIB1", "sqlite_autoindex_T_1"), ("LIB2", "T_X")])
        self.assertEqual([r[5] for r in statcall.rows_of(self.db, "RDB", "LIB1", "it's", False)], ["it's_q"])
        for table in ("t", "T%", "x' OR '1'='1", "\" OR 1 --"):
            self.assertEqual(statcall.rows_of(self.db, "RDB", "LIB1", table, False), [], table)


class LobColumns(unittest.TestCase):
    def test_lobs_above_32k_are_described_as_locators(self):
        cases = [({"type": 408, "length": 1000004, "ccsid": 37}, 964, 1000000),
                 ({"type": 404, "length": 40004, "ccsid": 65535}, 960, 40000),
                 ({"type": 408, "length": 32768 + 4, "ccsid": 37}, 408, None),
                 ({"type": 448, "length": 40002, "ccsid": 37}, 448, None)]
        for col, kind, lob_max in cases:
            got = lobresults.result_column(dict(col))
            self.assertEqual(got["type"], kind, col)
            if lob_max is not None:
                self.assertEqual((got["length"], got["lob_max"]), (4, lob_max))

    def test_an_output_locator_names_the_value_kept(self):
        class Host:
            def register(self, *args, **kwargs):
                pass
        before = lob.CURRENT
        self.addCleanup(setattr, lob, "CURRENT", before)
        lobs = lob.register(Host())
        field = lobout.field({"type": 964, "ccsid": 37}, {"text": "ab\u00e9", "repeat": 2})
        self.assertEqual(len(field), 4)
        data, ccsid, double = lobs.values[struct.unpack(">I", field)[0]]
        self.assertEqual((data, ccsid, double), ("ab\u00e9ab\u00e9".encode("cp037"), 37, False))
        field = lobout.field({"type": 960, "ccsid": 65535}, {"hex": "00ff"})
        self.assertEqual(lobs.values[struct.unpack(">I", field)[0]][0], b"\x00\xff")


if __name__ == "__main__":
    unittest.main()
