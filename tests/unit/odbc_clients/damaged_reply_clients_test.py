#!/usr/bin/env python3
"""Replies whose structure a link changed in one place, through pyodbc (on
unixODBC's driver manager) as an application meets them: the simulated
host damages one reply (damage.py) and the statement that met it ends in an
error, never in a success over wrong data; the connection is given up, so
the next statement on it is 08S01. Runs with the helpers of clients_test.py."""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the host, the ini files and the client runner)

PYTHON = clients_test.PYTHON

# Runs the statements of its JSON argument in one connection and prints one
# JSON line per step: "ok" with the row count and the rows read, or the
# SQLSTATE of the error.
PYODBC_STEPS = r'''
import json, pyodbc, sys
conn_string, steps = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(conn_string, autocommit=True)
cur = c.cursor()
for step in steps:
    try:
        if step.get("many"):
            cur.fast_executemany = True
            cur.executemany(step["sql"], step["many"])
        else:
            cur.execute(step["sql"], *step.get("params", []))
        out = {"ok": True, "rows": cur.rowcount}
        if step.get("fetch"):
            out["read"] = [list(row) for row in cur.fetchall()]
        print(json.dumps(out))
    except pyodbc.Error as e:
        print(json.dumps({"ok": False, "state": e.args[0]}))
'''


class DamagedReplyClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=[
            "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20))",
            "INSERT INTO T VALUES (1, 'one')", "INSERT INTO T VALUES (2, 'two')"])

    def steps(self, steps):
        start = time.monotonic()
        out = self.run_client([PYTHON, "-c", PYODBC_STEPS, self.conn_string(), json.dumps(steps)])
        self.elapsed = time.monotonic() - start
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return [json.loads(line) for line in out.stdout.splitlines()]

    def refused_then_gone(self, results):
        self.assertEqual(len(self.host.events("damaged")), 1)
        self.assertEqual(results[0], {"ok": False, "state": "08S01"}, results)
        self.assertEqual(results[1], {"ok": False, "state": "08S01"}, results)

    def test_an_insert_whose_reply_lost_its_sqlca_is_an_error_not_a_row_count_of_minus_one(self):
        # Bytes 44-45 of the execute's reply: 0x3807 becomes 0x3F07.
        self.host.command(cmd="database", damage={"request_id": 0x1805, "cp": 0x3807, "offset": 4, "bytes": "3F"})
        self.refused_then_gone(self.steps([{"sql": "INSERT INTO T (ID, NAME) VALUES (?, ?)", "params": [3, "x"]},
                                           {"sql": "SELECT ID FROM T"}]))

    def test_a_run_of_undefined_null_indicators_is_an_error_not_rows_of_nulls(self):
        self.host.command(cmd="database", damage={"cp": 0x380E, "offset": 26, "bytes": "CF00", "repeat": 3})
        self.refused_then_gone(self.steps([{"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True},
                                           {"sql": "SELECT ID FROM T"}]))

    def test_an_integer_of_scale_233_is_an_error_not_zeros(self):
        self.host.command(cmd="database", damage={"request_id": 0x1803, "cp": 0x380C, "offset": 30, "bytes": "00E9"})
        self.refused_then_gone(self.steps([{"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True},
                                           {"sql": "SELECT ID FROM T"}]))

    def test_a_marker_of_83886084_bytes_is_refused_before_any_row_is_built(self):
        self.host.command(cmd="database", damage={"request_id": 0x1803, "cp": 0x3813, "offset": 26, "bytes": "05"})
        rows = [[10 + i, "r%d" % i] for i in range(225)]
        results = self.steps([{"sql": "INSERT INTO T (ID, NAME) VALUES (?, ?)", "many": rows},
                              {"sql": "SELECT ID FROM T"}])
        self.refused_then_gone(results)
        self.assertEqual([e for e in self.host.events("db_request") if e["request_id"] == 0x1805], [])
        self.assertLess(self.elapsed, 30)

    def test_undamaged_the_same_steps_succeed(self):
        results = self.steps([{"sql": "INSERT INTO T (ID, NAME) VALUES (?, ?)", "params": [3, "x"]},
                              {"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True}])
        self.assertEqual(results[0], {"ok": True, "rows": 1})
        self.assertEqual(results[1]["read"], [[1, "one"], [2, "two"], [3, "x"]])


if __name__ == "__main__":
    unittest.main(verbosity=2)
