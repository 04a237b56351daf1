#!/usr/bin/env python3
"""Replies whose structure a link changed in one place, through pyodbc (on
unixODBC's driver manager) and through the driver manager called with
ctypes, as an application meets them: the simulated host damages one reply
(damage.py). A description a known type cannot have ends the statement in
an error, never in a success over wrong data, and the connection is given
up, so the next statement on it is 08S01. The shapes a host may send as
normal replies are read as such and the connection goes on: a reply without
its SQLCA (row count -1), any negative null indicator (NULL, also in a
column described NOT NULL), a column of a type the driver does not know
(SQL_CHAR, its values refused with 07006). Runs with the helpers of
clients_test.py."""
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
# SQLSTATE of the error; "describe" adds the Python type of each column.
PYODBC_STEPS = r'''
import json, pyodbc, sys
conn_string, steps = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(conn_string, autocommit=True)
cur = c.cursor()
for step in steps:
    out = {}
    try:
        if step.get("many"):
            cur.fast_executemany = True
            cur.executemany(step["sql"], step["many"])
        else:
            cur.execute(step["sql"], *step.get("params", []))
        out = {"ok": True, "rows": cur.rowcount}
        if step.get("describe"):
            out["types"] = [d[1].__name__ for d in cur.description]
        if step.get("fetch"):
            out["read"] = [list(row) for row in cur.fetchall()]
        print(json.dumps(out))
    except pyodbc.Error as e:
        out.update({"ok": False, "state": e.args[0]})
        print(json.dumps(out))
'''

# Through the driver manager with ctypes: describes column 1, fetches the
# first row without bound columns and reads each column with SQLGetData as
# SQL_C_CHAR, then runs a second statement on the same connection. Prints
# one JSON object.
CTYPES_UNKNOWN = clients_test.CTYPES_CONNECT + r'''
odbc.SQLGetData.argtypes = [H, ctypes.c_ushort, ctypes.c_short, ctypes.c_void_p, ctypes.c_long,
                            ctypes.POINTER(ctypes.c_long)]
def state(h):
    s = ctypes.create_string_buffer(6)
    native = ctypes.c_int(0)
    n = ctypes.c_short(0)
    if odbc.SQLGetDiagRec(3, h, 1, s, ctypes.byref(native), None, 0, ctypes.byref(n)) not in (0, 1):
        return ""
    return s.value.decode()
def run(h, sql):
    sql = sql.encode()
    return odbc.SQLExecDirect(h, sql, len(sql))
out = {"execute": run(stmt, "SELECT ID, NAME FROM T ORDER BY ID")}
kind, size, digits, nullable = ctypes.c_short(), ctypes.c_ulong(), ctypes.c_short(), ctypes.c_short()
name, length = ctypes.create_string_buffer(32), ctypes.c_short()
out["describe"] = odbc.SQLDescribeCol(stmt, 1, name, 32, ctypes.byref(length), ctypes.byref(kind),
                                      ctypes.byref(size), ctypes.byref(digits), ctypes.byref(nullable))
out["type"], out["size"] = kind.value, size.value
out["fetch"] = odbc.SQLFetch(stmt)
values = []
for column in (1, 2):
    buffer, ind = ctypes.create_string_buffer(32), ctypes.c_long(0)
    rc = odbc.SQLGetData(stmt, column, 1, buffer, 32, ctypes.byref(ind))
    values.append(buffer.value.decode() if rc == 0 else "error " + state(stmt))
out["values"] = values
other = H()
odbc.SQLAllocHandle(3, dbc, ctypes.byref(other))
out["next"] = run(other, "SELECT ID FROM T")
out["next_fetch"] = odbc.SQLFetch(other)
print(json.dumps(out))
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

    def test_an_insert_whose_reply_lost_its_sqlca_counts_minus_one_rows_and_the_connection_goes_on(self):
        # Bytes 44-45 of the execute's reply: 0x3807 becomes 0x3F07.
        self.host.command(cmd="database", damage={"request_id": 0x1805, "cp": 0x3807, "offset": 4, "bytes": "3F"})
        results = self.steps([{"sql": "INSERT INTO T (ID, NAME) VALUES (?, ?)", "params": [3, "x"]},
                              {"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True}])
        self.assertEqual(len(self.host.events("damaged")), 1)
        self.assertEqual(results[0], {"ok": True, "rows": -1}, results)
        self.assertEqual(results[1]["read"], [[1, "one"], [2, "two"], [3, "x"]])

    def test_any_negative_null_indicator_is_null_any_other_a_value(self):
        # Row 1's NAME and row 2's ID, indicators 28 and 30 of the result
        # data: one damaged block per SELECT, in order.
        table = [("FFFF", True), ("FFFE", True), ("FFFD", True), ("8000", True), ("CF00", True),
                 ("0000", False), ("0001", False), ("0005", False)]
        for hexa, _ in table:
            self.host.command(cmd="database", damage={"cp": 0x380E, "offset": 28, "bytes": hexa, "repeat": 2})
        results = self.steps([{"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True} for _ in table] +
                             [{"sql": "SELECT ID FROM T ORDER BY ID", "fetch": True}])
        self.assertEqual(len(self.host.events("damaged")), len(table))
        for (hexa, null), result in zip(table, results):
            expected = [[1, None], [None, "two"]] if null else [[1, "one"], [2, "two"]]
            self.assertEqual(result.get("read"), expected, (hexa, result))
        self.assertEqual(results[-1]["read"], [[1], [2]])

    def test_a_column_of_a_type_the_driver_does_not_know_is_character_data_its_values_refused(self):
        # ID's type word (offset 24 of the data format: entry 1 at 22, type
        # at 2) becomes 257: 256, nullable, a type no table of the driver has.
        damage = {"request_id": 0x1803, "cp": 0x380C, "offset": 24, "bytes": "0101"}
        self.host.command(cmd="database", damage=damage)
        results = self.steps([{"sql": "SELECT ID, NAME FROM T ORDER BY ID", "describe": True, "fetch": True},
                              {"sql": "SELECT ID, NAME FROM T ORDER BY ID", "fetch": True}])
        self.assertEqual((results[0]["ok"], results[0]["state"], results[0]["types"]), (False, "07006", ["str", "str"]),
                         results)
        self.assertEqual(results[1]["read"], [[1, "one"], [2, "two"]])
        # The same through the driver manager's own calls.
        self.host.command(cmd="database", damage=damage)
        out = self.run_client([PYTHON, "-c", CTYPES_UNKNOWN, self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        got = json.loads(out.stdout)
        self.assertEqual(len(self.host.events("damaged")), 2)
        self.assertEqual(got, {"execute": 0, "describe": 0, "type": 1, "size": 4, "fetch": 0,
                               "values": ["error 07006", "one"], "next": 0, "next_fetch": 0})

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
