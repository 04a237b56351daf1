#!/usr/bin/env python3
"""pyodbc's fast_executemany: one array of rows bound row-wise, each value
followed by its length-or-indicator (an SQLLEN), so indicators and values sit
at whatever offsets the values before them leave, odd ones included (a
6-byte date, a 19-byte SQL_NUMERIC_STRUCT, a string of n+1 wide
characters). Hundreds of rows of every common type with NULLs among them go
in, and the rows the host stored are read back with Python's sqlite3 from
its database file, against what Python computes each value must be. Runs
with the helpers of clients_test.py."""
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
ROWS = 400

# Inserts the rows of its JSON argument in one executemany with
# fast_executemany on, and prints the outcome as one JSON line.
PYODBC_FAST = r'''
import datetime, decimal, json, pyodbc, sys
conn_string, sql, rows = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
def value(v):
    if isinstance(v, dict):
        k = v["k"]
        if k == "dec": return decimal.Decimal(v["v"])
        if k == "ts": return datetime.datetime.fromisoformat(v["v"])
        if k == "date": return datetime.date.fromisoformat(v["v"])
        if k == "time": return datetime.time.fromisoformat(v["v"])
        if k == "bytes": return bytes.fromhex(v["v"])
    return v
c = pyodbc.connect(conn_string, autocommit=False)
cur = c.cursor()
cur.fast_executemany = True
try:
    cur.executemany(sql, [[value(v) for v in row] for row in rows])
    c.commit()
    print(json.dumps({"ok": True}))
except pyodbc.Error as e:
    print(json.dumps({"ok": False, "state": e.args[0], "text": e.args[1]}))
c.close()
'''

# The table and, per column, how a row's value is made, sent and stored.
COLUMNS = "I INTEGER, S SMALLINT, G BIGINT, F DOUBLE, D DECIMALTEXT(15,2), C CHAR(7), V VARCHAR(33), " \
          "U VARGRAPHIC(9), B VARBINARY(13), DT DATE, TM TIME, TS TIMESTAMP"
NAMES = [c.split()[0] for c in COLUMNS.split(", ")]
BASE_DATE = datetime.date(2023, 12, 30)
BASE_TS = datetime.datetime(2024, 2, 28, 22, 59, 58)


def row_values(i):
    """Row i as Python sends it (JSON-encoded for the client) and as the
    host's SQLite must hold it. Lengths vary, so every string and binary
    value has its own length; one column in turn is NULL, and every
    thirteenth row is NULL throughout."""
    date = BASE_DATE + datetime.timedelta(days=i)
    time = datetime.time(i % 24, (i * 7) % 60, (i * 13) % 60)
    ts = BASE_TS + datetime.timedelta(seconds=i * 3607, microseconds=i * 1001)
    dec = decimal.Decimal(i * 1234567 - 250000000).scaleb(-2)
    text = "v%d-" % i + "x" * (i % 29)
    wide = ("\u00e9\u4e2d" * 5)[: i % 10]
    data = bytes((i + k) % 256 for k in range(i % 14))
    sent = [i - 200, (i * 37) % 65536 - 32768, i * (2 ** 40) - 2 ** 50, i / 8 - 17.25,
            {"k": "dec", "v": str(dec)}, "c%d" % (i % 1000), text, wide, {"k": "bytes", "v": data.hex()},
            {"k": "date", "v": date.isoformat()}, {"k": "time", "v": time.isoformat()},
            {"k": "ts", "v": ts.isoformat()}]
    stored = [i - 200, (i * 37) % 65536 - 32768, i * (2 ** 40) - 2 ** 50, i / 8 - 17.25, "%.2f" % dec,
              ("c%d" % (i % 1000)).ljust(7), text, wide, data, date.isoformat(), time.strftime("%H:%M:%S"),
              ts.strftime("%Y-%m-%d-%H.%M.%S.%f")]
    if i % 13 == 12:
        return [None] * len(sent), [None] * len(stored)
    if i % 3 == 2:
        # Not the first rows: the array's C types are taken from them.
        k = (i // 3) % len(sent)
        sent[k] = stored[k] = None
    return sent, stored


class FastExecuteMany(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.db_path = os.path.join(self.dir, "host.sqlite3")
        self.host.command(cmd="database", file=self.db_path)

    def rows(self, sql):
        db = sqlite3.connect(self.db_path)
        try:
            return db.execute(sql).fetchall()
        finally:
            db.close()

    def test_hundreds_of_rows_of_every_common_type_with_nulls_arrive_exactly(self):
        self.host.command(cmd="database", sql=["CREATE TABLE FM (N INTEGER, %s)" % COLUMNS])
        sent, stored = zip(*(row_values(i) for i in range(ROWS)))
        sql = "INSERT INTO FM (N, %s) VALUES (?%s)" % (", ".join(NAMES), ", ?" * len(NAMES))
        out = self.run_client([PYTHON, "-c", PYODBC_FAST, self.conn_string(), sql,
                               json.dumps([[i] + list(row) for i, row in enumerate(sent)])])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(out.stdout.splitlines(), ['{"ok": true}'], out.stdout + out.stderr)
        got = self.rows("SELECT N, %s FROM FM ORDER BY N" % ", ".join(NAMES))
        self.assertEqual([r[0] for r in got], list(range(ROWS)))
        for i, (row, want) in enumerate(zip(got, stored)):
            for name, value, expected in zip(NAMES, row[1:], want):
                self.assertEqual(value, expected, "row %d column %s" % (i, name))
        self.assertEqual(self.host.events("param_error"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
