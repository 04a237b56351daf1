#!/usr/bin/env python3
"""The catalog functions as pyodbc calls them through unixODBC's driver
manager: cursor.columns(), statistics(), rowIdColumns() and
rowVerColumns() against the simulated host, whose libraries are SQLite
files; SQLite's own pragmas on the same files are the ground truth."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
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
        rows = [[plain(v) for v in row] for row in getattr(cur, name)(**kwargs).fetchall()]
        out.append({"rows": rows, "names": [d[0] for d in cur.description]})
    except pyodbc.Error as e:
        out.append({"error": e.args[0]})
print(json.dumps(out))
"""


class CatalogClients(base.ClientsFixture):
    def attach(self):
        self.lib1 = os.path.join(self.dir, "lib1.db")
        self.host.command(cmd="database", sql=[
            "ATTACH DATABASE '%s' AS LIB1" % self.lib1,
            "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30) DEFAULT 'none', "
            "PRICE DECIMAL(10,2), QTY SMALLINT NOT NULL DEFAULT 0)",
            "CREATE UNIQUE INDEX LIB1.T1_NAME ON T1 (NAME, QTY)",
            "CREATE TABLE LIB1.\"a'b\" (X INTEGER)"])

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CLIENT, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def catalog_requests(self):
        return self.host.events("catalog_request")

    def test_columns_equal_sqlites_table_info(self):
        self.attach()
        [result] = self.pyodbc([["columns", {"table": "T1", "schema": "LIB1"}]])
        self.assertEqual([n.upper() for n in result["names"]], [
            "TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "COLUMN_SIZE",
            "BUFFER_LENGTH", "DECIMAL_DIGITS", "NUM_PREC_RADIX", "NULLABLE", "REMARKS", "COLUMN_DEF",
            "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE"])
        truth = sqlite3.connect(self.lib1).execute("PRAGMA table_info(T1)").fetchall()
        self.assertEqual(len(result["rows"]), len(truth))
        for row, (cid, name, _type, notnull, default, _pk) in zip(result["rows"], truth):
            self.assertEqual(row[1:4], ["LIB1", "T1", name])
            self.assertEqual(row[16], cid + 1)
            self.assertEqual(row[10], 0 if notnull else 1)
            self.assertEqual(row[17], "NO" if notnull else "YES")
            self.assertEqual(row[12], default)
        by_name = {r[3]: r for r in result["rows"]}
        self.assertEqual(by_name["PRICE"][4:10], [3, "DECIMAL", 10, 12, 2, 10])
        self.assertEqual(by_name["ID"][4:6], [4, "INTEGER"])

    def test_statistics_both_roads_and_special_columns(self):
        self.attach()
        results = self.pyodbc([["statistics", {"table": "T1"}]])
        # The default road calls the host's procedure with *USRLIBL for no schema.
        values = self.host.events("param_values")
        self.assertTrue(values and values[-1]["first"][0][0].startswith("*USRLIBL"), values)
        self.assertEqual(values[-1]["first"][0][1].rstrip(), "T1")
        self.assertEqual(self.catalog_requests(), [])
        results = self.pyodbc([["statistics", {"table": "T1", "schema": "LIB1"}],
                               ["rowIdColumns", {"table": "T1", "schema": "LIB1"}],
                               ["rowVerColumns", {"table": "T1", "schema": "LIB1"}],
                               ["columns", {"table": "a'b", "schema": "LIB1"}],
                               ["columns", {"table": "x' OR '1'='1", "schema": "LIB1"}],
                               ["columns", {"table": "%' --", "schema": "LIB1"}]],
                              CATALOGOPTIONS="11")
        stats, rowid, rowver, quoted, injected, comment = results
        truth = sqlite3.connect(self.lib1).execute("PRAGMA index_list(T1)").fetchall()
        unique = {name: u for _seq, name, u, _o, _p in truth}
        indexed = sum(len(sqlite3.connect(self.lib1).execute('PRAGMA index_info("%s")' % n).fetchall())
                      for n in unique)
        self.assertEqual(len(stats["rows"]), indexed)  # no TYPE 0 row
        for row in stats["rows"]:
            self.assertEqual(row[6], 3)
            self.assertEqual(row[3], 0 if unique[row[5]] else 1)
            self.assertEqual(row[10:13], [None, None, None])
        self.assertEqual([r[1] for r in rowid["rows"]], ["ID"])
        self.assertEqual(rowver["rows"], [])
        requests = self.catalog_requests()
        self.assertEqual([r["bitmap"] for r in requests if r["name"] == "special_columns"], ["1F000000", "1F800000"])
        self.assertEqual(len(quoted["rows"]), 1)
        self.assertEqual(injected["rows"], [])
        self.assertEqual(comment["rows"], [])

    def test_columns_of_a_thousand_column_table(self):
        """Recorded, not asserted: the time of columns() over 1,000 columns."""
        lib = os.path.join(self.dir, "wide.db")
        columns = ", ".join("C%04d INTEGER" % i for i in range(1000))
        self.host.command(cmd="database", sql=["ATTACH DATABASE '%s' AS WIDE" % lib,
                                               "CREATE TABLE WIDE.T (%s)" % columns])
        started = time.monotonic()
        [result] = self.pyodbc([["columns", {"table": "T", "schema": "WIDE"}]])
        elapsed = time.monotonic() - started
        self.assertEqual(len(result["rows"]), 1000)
        print("columns() of 1,000 columns end to end: %.3f s (process start and connect included)" % elapsed,
              file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
