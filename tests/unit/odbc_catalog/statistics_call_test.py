#!/usr/bin/env python3
"""SQLStatistics by the host's statistics procedure (the default road)
through pyodbc: the host builds the procedure's result set from SQLite's
PRAGMA index_list / index_info in its own reading, and the rows equal
those of the catalog-request road (CATALOGOPTIONS bit 0x08) and SQLite's
pragmas on the same file. Also a CALL whose procedure returns two result
sets, walked with nextset() (SQLMoreResults)."""
import json
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test as base  # noqa: E402  (the host and the ini files of the client tests)

CLIENT = r"""
import json, sys, pyodbc
cs, calls = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(cs, autocommit=True)
cur = c.cursor()
out = []
def plain(v):
    return v if v is None or isinstance(v, (int, str)) else str(v)
for name, kwargs in calls:
    try:
        if name == "sets":
            cur.execute(kwargs["sql"])
            sets = []
            while True:
                sets.append([[plain(v) for v in row] for row in cur.fetchall()])
                if not cur.nextset():
                    break
            out.append({"sets": sets})
            continue
        rows = [[plain(v) for v in row] for row in getattr(cur, name)(**kwargs).fetchall()]
        out.append({"rows": rows, "names": [d[0] for d in cur.description]})
    except pyodbc.Error as e:
        out.append({"error": e.args[0], "text": e.args[-1]})
print(json.dumps(out))
"""


class StatisticsCall(base.ClientsFixture):
    def attach(self):
        self.lib1 = os.path.join(self.dir, "lib1.db")
        self.lib2 = os.path.join(self.dir, "lib2.db")
        self.host.command(cmd="database", sql=[
            "ATTACH DATABASE '%s' AS LIB1" % self.lib1,
            "ATTACH DATABASE '%s' AS LIB2" % self.lib2,
            "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), QTY SMALLINT, "
            "CODE CHAR(4) NOT NULL UNIQUE)",
            "CREATE UNIQUE INDEX LIB1.T1_NAME ON T1 (NAME, QTY)",
            "CREATE INDEX LIB1.T1_QTY ON T1 (QTY)",
            "CREATE TABLE LIB1.\"a'b\" (X INTEGER)",
            "CREATE INDEX LIB1.\"a'b_X\" ON \"a'b\" (X)",
            "CREATE TABLE LIB2.T2 (K INTEGER, L INTEGER)",
            "CREATE INDEX LIB2.T2_KL ON T2 (L, K)"])

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CLIENT, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def truth(self, path, table, unique_only):
        """(NON_UNIQUE, INDEX_NAME, ORDINAL_POSITION, COLUMN_NAME) rows from SQLite itself."""
        db = sqlite3.connect(path)
        out = []
        for _seq, index, unique, _o, _p in db.execute('PRAGMA index_list("%s")' % table.replace('"', '""')):
            if unique_only and not unique:
                continue
            for seqno, _cid, column in db.execute('PRAGMA index_info("%s")' % index.replace('"', '""')):
                out.append([0 if unique else 1, index, seqno + 1, column])
        return sorted(out)

    def test_the_procedure_road_gives_the_rows_of_the_catalog_request_road(self):
        self.attach()
        cases = [  # (arguments, SQLite file, table, unique only)
            ({"table": "T1", "schema": "LIB1"}, "lib1", "T1", False),
            ({"table": "T1", "schema": "LIB1", "unique": True}, "lib1", "T1", True),
            ({"table": "T2", "schema": "LIB2"}, "lib2", "T2", False),
            ({"table": "a'b", "schema": "LIB1"}, "lib1", "a'b", False),
        ]
        calls = [["statistics", args] for args, _f, _t, _u in cases]
        by_call = self.pyodbc(calls)
        by_request = self.pyodbc(calls, CATALOGOPTIONS="11")
        for (args, lib, table, unique), called, requested in zip(cases, by_call, by_request):
            with self.subTest(args=args):
                self.assertNotIn("error", called, called)
                self.assertNotIn("error", requested, requested)
                self.assertEqual(len(called["names"]), 13)
                # The procedure orders its rows as ODBC does; the catalog
                # request's rows come in the host's order.
                self.assertEqual(called["rows"], sorted(called["rows"], key=lambda r: (r[3], r[5], r[7])))
                self.assertEqual(called["rows"], sorted(requested["rows"], key=lambda r: (r[3], r[5], r[7])))
                path = self.lib1 if lib == "lib1" else self.lib2
                got = sorted([r[3], r[5], r[7], r[8]] for r in called["rows"])
                self.assertEqual(got, self.truth(path, table, unique))
                for row in called["rows"]:
                    self.assertEqual(row[1:3], [lib.upper(), table])
                    self.assertEqual(row[6], 3)
                    self.assertEqual(row[10:13], [None, None, None])
        runs = self.host.events("statistics_call")
        self.assertEqual([(r["library"], r["table"], r["unique"]) for r in runs],
                         [("LIB1", "T1", 1), ("LIB1", "T1", 0), ("LIB2", "T2", 1), ("LIB1", "a'b", 1)])

    def test_an_empty_schema_searches_the_library_list(self):
        self.attach()
        [result] = self.pyodbc([["statistics", {"table": "T2"}]])
        self.assertNotIn("error", result, result)
        self.assertEqual(sorted([r[5], r[7], r[8]] for r in result["rows"]),
                         [[i, p, c] for _u, i, p, c in self.truth(self.lib2, "T2", False)])
        [run] = self.host.events("statistics_call")
        self.assertEqual(run["library"], "*USRLIBL")

    def test_names_that_look_like_sql_match_nothing(self):
        self.attach()
        for table in ("x' OR '1'='1", "%' --", "T%"):
            with self.subTest(table=table):
                [result] = self.pyodbc([["statistics", {"table": table, "schema": "LIB1"}]])
                self.assertEqual(result.get("rows"), [], result)

    def test_a_call_with_two_result_sets_is_walked_by_more_results(self):
        self.host.command(cmd="database", sql=[
            "CREATE TABLE T (A INTEGER, B VARCHAR(20))",
            "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, NULL)"])
        first, second = "SELECT A, B FROM T ORDER BY A", "SELECT B, A FROM T WHERE A >= 2 ORDER BY A DESC"
        self.host.command(cmd="procedure", name="TWO", params=[], body="results", sql=[first, second])
        self.host.command(cmd="procedure", name="NONE", params=[], body="results", sql=[])
        result, empty = self.pyodbc([["sets", {"sql": "CALL TWO()"}], ["sets", {"sql": "CALL NONE()"}]])
        self.assertNotIn("error", result, result)
        db = sqlite3.connect(":memory:")
        db.executescript("CREATE TABLE T (A INTEGER, B VARCHAR(20));"
                         "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, NULL);")
        self.assertEqual(result["sets"], [[list(r) for r in db.execute(first)],
                                          [list(r) for r in db.execute(second)]])
        opened = self.host.events("procedure_result_set")
        self.assertEqual([o["left"] for o in opened], [1, 0])
        # A CALL without result sets has nothing to fetch.
        self.assertIn("error", empty)


if __name__ == "__main__":
    unittest.main()
