#!/usr/bin/env python3
"""Statements with parameters through real clients: pyodbc (through
unixODBC's driver manager) binds Python values in their natural C types,
executes them against the simulated host, and the rows the host stored are
read back with Python's sqlite3 straight from the host's database file;
Python computes what each value must be. Arrays go in one execute
(fast_executemany), a failing row fills the status the application sees.
Runs with the helpers of clients_test.py."""
import datetime
import decimal
import json
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the host, the ini files and the client runner)

PYTHON = clients_test.PYTHON

# Runs the statements of its JSON argument in one connection and prints one
# JSON line per step: "ok" with the row count, or the SQLSTATE of the error.
PYODBC_STEPS = r'''
import datetime, decimal, json, pyodbc, sys
conn_string, steps = sys.argv[1], json.loads(sys.argv[2])
def value(v):
    if isinstance(v, dict):
        k = v["k"]
        if k == "dec": return decimal.Decimal(v["v"])
        if k == "ts": return datetime.datetime.fromisoformat(v["v"])
        if k == "date": return datetime.date.fromisoformat(v["v"])
        if k == "time": return datetime.time.fromisoformat(v["v"])
        if k == "bytes": return bytes.fromhex(v["v"])
    return v
c = pyodbc.connect(conn_string, autocommit=steps[0].get("autocommit", True))
cur = c.cursor()
for step in steps:
    try:
        if step.get("many"):
            cur.fast_executemany = step.get("fast", True)
            cur.executemany(step["sql"], [[value(v) for v in row] for row in step["many"]])
        else:
            cur.execute(step["sql"], *[value(v) for v in step.get("params", [])])
        print(json.dumps({"ok": True, "rows": cur.rowcount}))
    except pyodbc.Error as e:
        print(json.dumps({"ok": False, "state": e.args[0], "text": e.args[1]}))
c.close()
'''


class ExecuteClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.db_path = os.path.join(self.dir, "host.sqlite3")
        self.host.command(cmd="database", file=self.db_path)

    def steps(self, steps):
        out = self.run_client([PYTHON, "-c", PYODBC_STEPS, self.conn_string(), json.dumps(steps)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return [json.loads(line) for line in out.stdout.splitlines()]

    def rows(self, sql):
        db = sqlite3.connect(self.db_path)
        try:
            return db.execute(sql).fetchall()
        finally:
            db.close()

    def requests(self, request_id):
        return [e for e in self.host.events("sql_request") if e["request_id"] == request_id]

    def test_every_common_type_from_its_natural_c_type_reaches_sqlite_as_python_expects(self):
        self.host.command(cmd="database", sql=[
            "CREATE TABLE TY (I INTEGER, S SMALLINT, G BIGINT, F DOUBLE, D DECIMALTEXT(31,5), C CHAR(6), "
            "V VARCHAR(40), U VARGRAPHIC(20), B VARBINARY(16), DT DATE, TM TIME, TS TIMESTAMP, TX TIMESTAMP)"])
        big = decimal.Decimal("12345678901234567890123456.12345")
        ts = datetime.datetime(2024, 2, 29, 23, 59, 58, 123456)
        values = [7, -3, 2 ** 40 + 1, 2.5, {"k": "dec", "v": str(big)}, "ab", "caf\u00e9", "\u4e2d\U0001F600",
                  {"k": "bytes", "v": "00ff10"}, {"k": "date", "v": "2024-02-29"}, {"k": "time", "v": "13:14:15"},
                  {"k": "ts", "v": ts.replace(microsecond=0).isoformat()}, "2024-02-29 23:59:58.123456"]
        sql = ("INSERT INTO TY (I, S, G, F, D, C, V, U, B, DT, TM, TS, TX) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        results = self.steps([{"sql": sql, "params": values}, {"sql": sql, "params": [None] * 13}])
        self.assertEqual(results, [{"ok": True, "rows": 1}] * 2, results)
        got = self.rows("SELECT I, S, G, F, D, C, V, U, B, DT, TM, TS, TX FROM TY")
        self.assertEqual(len(got), 2)
        row, nulls = got
        self.assertEqual(row[:4], (7, -3, 2 ** 40 + 1, 2.5))
        self.assertEqual(decimal.Decimal(row[4]), big)
        self.assertEqual(row[4], "12345678901234567890123456.12345")
        self.assertEqual(row[5].rstrip(), "ab")
        self.assertEqual(row[6], "caf\u00e9", "é in CCSID 37")
        self.assertEqual(row[7], "\u4e2d\U0001F600", "中 and U+1F600 in a CCSID 1200 column")
        self.assertEqual(row[8], bytes.fromhex("00ff10"))
        self.assertEqual(row[9], "2024-02-29")
        self.assertEqual(row[10].replace(".", ":"), "13:14:15")
        # pyodbc itself sends a datetime in whole seconds (the driver offers
        # no type information yet); microseconds go as text.
        self.assertEqual(row[11], ts.replace(microsecond=0).strftime("%Y-%m-%d-%H.%M.%S.%f"))
        self.assertEqual(row[12], ts.strftime("%Y-%m-%d-%H.%M.%S.%f"), "microseconds kept")
        self.assertEqual(nulls, (None,) * 13)
        self.assertEqual(self.host.events("param_error"), [])
        # Each execute sent its values in one 0x1805 after a marker format.
        self.assertEqual(len(self.requests(0x1805)), 2)

    def test_fast_executemany_of_a_thousand_rows_is_one_execute(self):
        self.host.command(cmd="database", sql=["CREATE TABLE M (A INTEGER, B VARCHAR(20), C DOUBLE)"])
        rows = [[i, "row %d" % i, i / 4] for i in range(1000)]
        results = self.steps([{"sql": "INSERT INTO M (A, B, C) VALUES (?, ?, ?)", "many": rows}])
        self.assertTrue(results[0]["ok"], results)
        self.assertEqual(len(self.requests(0x1805)), 1)
        self.assertEqual(self.rows("SELECT A, B, C FROM M ORDER BY A"), [tuple(r) for r in rows])

    def test_a_failing_row_in_an_array_stops_the_rows_after_it(self):
        for autocommit in (True, False):
            with self.subTest(autocommit=autocommit):
                self.host.command(cmd="database", sql=["DROP TABLE IF EXISTS K",
                                                       "CREATE TABLE K (A INTEGER PRIMARY KEY)",
                                                       "INSERT INTO K (A) VALUES (4)"])
                results = self.steps([{"sql": "INSERT INTO K (A) VALUES (?)", "many": [[1], [2], [3], [4], [5]],
                                       "autocommit": autocommit}])
                if autocommit:
                    # The rows before the failing one are done: a warning.
                    self.assertTrue(results[0]["ok"], results)
                    self.assertEqual(self.rows("SELECT A FROM K ORDER BY A"), [(1,), (2,), (3,), (4,)])
                else:
                    self.assertFalse(results[0]["ok"], results)
                    self.assertTrue(results[0]["state"].startswith("23"), results)
                    # Closed without a commit: the rows done before the
                    # failing one are rolled back with the transaction.
                    self.assertEqual(self.rows("SELECT A FROM K ORDER BY A"), [(4,)])

    def test_update_of_no_row_is_no_data_and_markers_without_values_are_07002(self):
        self.host.command(cmd="database", sql=["CREATE TABLE N (A INTEGER, B VARCHAR(10))",
                                               "INSERT INTO N (A, B) VALUES (1, 'one')"])
        results = self.steps([{"sql": "UPDATE N SET B = ? WHERE A = ?", "params": ["x", 99]},
                              {"sql": "UPDATE N SET B = ? WHERE A = ?", "params": ["uno", 1]},
                              {"sql": "DELETE FROM N WHERE A = ?"}])
        # pyodbc reports SQL_NO_DATA as a row count of 0 without an error.
        self.assertEqual(results[0], {"ok": True, "rows": 0})
        self.assertEqual(results[1], {"ok": True, "rows": 1})
        self.assertFalse(results[2]["ok"])
        self.assertEqual(results[2]["state"], "07002")
        self.assertEqual(self.rows("SELECT A, B FROM N"), [(1, "uno")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
