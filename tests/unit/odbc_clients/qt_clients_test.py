#!/usr/bin/env python3
"""The driver under a Qt 6 application (qt_client.cpp on Qt's QODBC plugin,
Debian's libqt6sql6-odbc, which loads unixODBC's libodbc and the driver
through the throwaway odbcinst.ini). Qt binds every QString as SQL_C_WCHAR
with a length that counts its terminating NUL. Text of every kind goes in
(Latin text in CCSID 37 columns, CJK in a CCSID 1200 VARGRAPHIC, a CLOB
longer than Qt's 254-character switch to SQL_WLONGVARCHAR, values exactly as
long as their column), by position and by name, with NULLs among them; it is
read back through Qt and compared with what the host's SQLite file holds,
which Python reads. A commit and a rollback are watched from a second
connection; DDL, tables(), record(), primaryIndex(), row counts and errors
round it off. Runs with the helpers of clients_test.py."""
import json
import os
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the host, the ini files and the client runner)

QT_CLIENT = os.environ["TQZ_QT_CLIENT"]

TABLE = "CREATE TABLE QT_TEXT (ID INTEGER PRIMARY KEY, V VARCHAR(12), G VARGRAPHIC(8), C CLOB(200000))"
# A CLOB value past 254 characters (Qt binds it as SQL_WLONGVARCHAR) in
# characters CCSID 37 holds.
LONG = "Gr\u00fc\u00dfe aus K\u00f6ln, caf\u00e9 \u00e0 la cr\u00e8me! " * 150
# Rows by position: (ID, V, G, C); V is VARCHAR(12) of CCSID 37, G a
# VARGRAPHIC(8) of CCSID 1200 (U+1F600 a surrogate pair in Qt's UTF-16). 12
# and 8 characters fill their columns.
ROWS = [
    (1, "plain", "ascii", "short clob"),
    (2, "Caf\u00e9", "\u4e2d\u6587\u5b57", LONG),
    (3, "Gr\u00fc\u00dfe", "Gr\u00fc\u00dfe\U0001F600", None),
    (4, "\u00dcn\u00efc\u00f6d\u00e9-12ab", "\u6f22\u5b57\u304b\u306a\u30ab\u30ca\ud55c\uae00", "\u00e9"),
    (5, None, "\u65e5\u672c\u8a9e", "x"),
    (6, "NULL G", None, None),
]
INSERT = "INSERT INTO QT_TEXT (ID, V, G, C) VALUES (?, ?, ?, ?)"
SELECT = "SELECT ID, V, G, C FROM QT_TEXT ORDER BY ID"


def bound(value):
    return {"null": "string"} if value is None else value


class QtClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.db_path = os.path.join(self.dir, "host.sqlite3")
        self.host.command(cmd="database", file=self.db_path)

    def qt(self, steps):
        """Runs the steps in one Qt process with connections "a" (by
        connection string) and "b" (by the data source of odbc.ini, user
        and password set apart, as Qt applications mostly do) open first;
        the answers of the steps given, one per step."""
        opens = [{"op": "open", "conn": "a", "connect": self.conn_string()},
                 {"op": "open", "conn": "b", "connect": "TQZDSN", "user": clients_test.USER,
                  "password": clients_test.PASSWORD}]
        out = subprocess.run([QT_CLIENT], input=json.dumps(opens + steps), capture_output=True, encoding="utf-8",
                             env=self.env(), timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        answers = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual(len(answers), len(opens) + len(steps), out.stdout + out.stderr)
        self.assertEqual(answers[:2], [{"ok": True}] * 2, out.stderr)
        self.stderr = out.stderr
        return answers[2:]

    def sqlite_rows(self, sql):
        db = sqlite3.connect(self.db_path)
        try:
            return db.execute(sql).fetchall()
        finally:
            db.close()

    def assert_ok(self, answers, names):
        """Each answer succeeded; names says which step each was."""
        for name, answer in zip(names, answers):
            self.assertTrue(answer["ok"], "%s: %r\n%s" % (name, answer, self.stderr))

    @staticmethod
    def values(answer):
        """The values of a SELECT's rows, without Qt's type names."""
        return [tuple(v for _, v in row) for row in answer["rows"]]

    def test_text_of_every_kind_by_position_is_stored_and_read_back_exactly(self):
        inserts = [{"op": "prepare", "conn": "a", "sql": INSERT, "bind": [i, bound(v), bound(g), bound(c)]}
                   for i, v, g, c in ROWS]
        # One character past the column: refused, nothing stored.
        over = [{"op": "prepare", "conn": "a", "sql": INSERT, "bind": [20, "\u00dcn\u00efc\u00f6d\u00e9-12abc",
                                                                    "g", "c"]},
                {"op": "prepare", "conn": "a", "sql": INSERT, "bind": [21, "v", "\u6f22\u5b57\u304b\u306a\u30ab"
                                                                    "\u30ca\ud55c\uae00!", "c"]}]
        answers = self.qt([{"op": "exec", "conn": "a", "sql": TABLE}] + inserts + over +
                          [{"op": "exec", "conn": "a", "sql": SELECT},
                           {"op": "exec", "conn": "b", "sql": SELECT}])
        self.assert_ok(answers[:1 + len(ROWS)], ["create"] + ["insert %d" % r[0] for r in ROWS])
        self.assertEqual([a["affected"] for a in answers[1:1 + len(ROWS)]], [1] * len(ROWS))
        for answer in answers[1 + len(ROWS):3 + len(ROWS)]:
            self.assertFalse(answer["ok"], answer)
        self.assertEqual(self.sqlite_rows(SELECT), ROWS)
        for answer in answers[-2:]:
            self.assert_ok([answer], ["select"])
            self.assertEqual(self.values(answer), ROWS)
            self.assertEqual([[t for t, v in row if v is not None] for row in answer["rows"][:2]],
                             [["int", "QString", "QString", "QString"]] * 2)

    def test_named_placeholders_insert_and_update_by_name(self):
        insert = "INSERT INTO QT_TEXT (ID, V, G, C) VALUES (:id, :v, :g, :c)"
        update = "UPDATE QT_TEXT SET V = :v, G = :g WHERE ID = :id"
        answers = self.qt([
            {"op": "exec", "conn": "a", "sql": TABLE},
            # Bound in another order than they stand in the statement.
            {"op": "prepare", "conn": "a", "sql": insert,
             "bind": {":c": "Cr\u00e8me br\u00fbl\u00e9e", ":g": "\u4e2d\u6587", ":v": "Caf\u00e9", ":id": 1}},
            {"op": "prepare", "conn": "a", "sql": insert,
             "bind": {":id": 2, ":v": {"null": "string"}, ":g": "\u00df", ":c": {"null": "string"}}},
            {"op": "prepare", "conn": "a", "sql": update,
             "bind": {":g": "\u65e5\u672c", ":id": 2, ":v": "Stra\u00dfe"}},
            {"op": "prepare", "conn": "a", "sql": update, "bind": {":id": 99, ":v": "none", ":g": "none"}},
            {"op": "exec", "conn": "b", "sql": SELECT}])
        self.assert_ok(answers, ["create", "insert 1", "insert 2", "update 2", "update 99", "select"])
        self.assertEqual([a["affected"] for a in answers[1:5]], [1, 1, 1, 0])
        want = [(1, "Caf\u00e9", "\u4e2d\u6587", "Cr\u00e8me br\u00fbl\u00e9e"),
                (2, "Stra\u00dfe", "\u65e5\u672c", None)]
        self.assertEqual(self.sqlite_rows(SELECT), want)
        self.assertEqual(self.values(answers[-1]), want)

    def test_a_rollback_and_a_commit_are_seen_from_a_second_connection(self):
        count = "SELECT ID, V, G FROM QT_TEXT ORDER BY ID"
        insert = "INSERT INTO QT_TEXT (ID, V, G) VALUES (?, ?, ?)"
        answers = self.qt([
            {"op": "exec", "conn": "a", "sql": TABLE},
            {"op": "transaction", "conn": "a"},
            {"op": "prepare", "conn": "a", "sql": insert, "bind": [1, "R\u00fcckg\u00e4ngig", "\u53d6\u6d88"]},
            {"op": "exec", "conn": "a", "sql": count},
            {"op": "exec", "conn": "b", "sql": count},
            {"op": "rollback", "conn": "a"},
            {"op": "exec", "conn": "a", "sql": count},
            {"op": "transaction", "conn": "a"},
            {"op": "prepare", "conn": "a", "sql": insert, "bind": [2, "\u00dcbernommen", "\u78ba\u5b9a"]},
            {"op": "exec", "conn": "b", "sql": count},
            {"op": "commit", "conn": "a"},
            {"op": "exec", "conn": "b", "sql": count}])
        self.assert_ok(answers, ["create", "transaction", "insert 1", "select a", "select b", "rollback",
                                 "select a", "transaction", "insert 2", "select b", "commit", "select b"])
        rows = [self.values(a) for a in answers if "rows" in a]
        self.assertEqual(rows, [
            [(1, "R\u00fcckg\u00e4ngig", "\u53d6\u6d88")],  # the writer reads its own row
            [],  # no other connection does
            [],  # rolled back
            [],  # not committed yet
            [(2, "\u00dcbernommen", "\u78ba\u5b9a")]])
        self.assertEqual(self.sqlite_rows(count), [(2, "\u00dcbernommen", "\u78ba\u5b9a")])
        # Each ended a transaction that held the row, on the writer's job.
        ends = self.host.events("transaction")
        self.assertEqual([(e["kind"], e["open"]) for e in ends], [("rollback", True), ("commit", True)], ends)
        self.assertEqual(len({e["conn"] for e in ends}), 1, ends)

    def test_ddl_catalog_nulls_row_counts_and_errors(self):
        insert = "INSERT INTO QT_TEXT (ID, V, G, C) VALUES (?, ?, ?, ?)"
        answers = self.qt([
            {"op": "exec", "conn": "a", "sql": TABLE},
            {"op": "exec", "conn": "a", "sql": "CREATE TABLE QT_GONE (K INTEGER)"},
            {"op": "tables", "conn": "b"},
            {"op": "record", "conn": "b", "table": "QT_TEXT"},
            {"op": "primaryIndex", "conn": "b", "table": "QT_TEXT"},
            {"op": "exec", "conn": "a", "sql": "DROP TABLE QT_GONE"},
            {"op": "tables", "conn": "b"},
        ] + [{"op": "prepare", "conn": "a", "sql": insert,
              "bind": [i, {"null": "string"}, {"null": "string"}, {"null": "string"}]} for i in range(1, 6)] + [
            {"op": "prepare", "conn": "a", "sql": "INSERT INTO QT_TEXT (ID) VALUES (?)", "bind": [3]},
            {"op": "exec", "conn": "a", "sql": "SELECT * FROM QT_NONE"},
            {"op": "prepare", "conn": "a", "sql": "DELETE FROM QT_TEXT WHERE ID >= ?", "bind": [3]},
            {"op": "exec", "conn": "a", "sql": "DELETE FROM QT_TEXT WHERE ID > 100"},
            {"op": "exec", "conn": "b", "sql": SELECT}])
        self.assert_ok(answers[:7], ["create", "create", "tables", "record", "primaryIndex", "drop", "tables"])
        self.assertEqual(sorted(answers[2]["tables"]), ["QT_GONE", "QT_TEXT"])
        self.assertEqual([(f["name"], f["type"], f["length"]) for f in answers[3]["fields"]],
                         [("ID", "int", 10), ("V", "QString", 12), ("G", "QString", 8), ("C", "QString", 200000)])
        self.assertEqual(answers[4]["fields"], ["ID"])
        self.assertEqual(answers[6]["tables"], ["QT_TEXT"])
        self.assert_ok(answers[7:12], ["insert %d" % i for i in range(1, 6)])
        duplicate, missing = answers[12], answers[13]
        self.assertFalse(duplicate["ok"], duplicate)
        self.assertEqual(duplicate["error"]["native"], "-803", duplicate)
        self.assertFalse(missing["ok"], missing)
        self.assertEqual(missing["error"]["native"], "-204", missing)
        self.assertIn("QT_NONE", missing["error"]["database"], missing)
        self.assert_ok(answers[14:], ["delete", "delete none", "select"])
        self.assertEqual(answers[14]["affected"], 3)
        self.assertEqual(answers[15]["affected"], 0)
        self.assertEqual(self.values(answers[16]), [(1, None, None, None), (2, None, None, None)])
        self.assertEqual(self.sqlite_rows(SELECT), [(1, None, None, None), (2, None, None, None)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
