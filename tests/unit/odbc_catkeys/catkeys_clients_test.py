#!/usr/bin/env python3
"""Keys and procedures as pyodbc calls them through unixODBC's driver
manager: primaryKeys() and foreignKeys() against SQLite's own pragmas on the
library files the simulated host attached, and procedures() and
procedureColumns() over the host's procedure catalog on each road (server
level x CATALOGOPTIONS), with names that try to change the catalog SQL."""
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
        rows = [[plain(v) for v in row] for row in getattr(cur, name)(**kwargs).fetchall()]
        out.append({"rows": rows, "names": [d[0].upper() for d in cur.description]})
    except pyodbc.Error as e:
        out.append({"error": e.args[0], "text": str(e)})
print(json.dumps(out))
"""

# The ODBC rule values of SQLite's action names (the ODBC header's own numbers).
RULES = {"CASCADE": 0, "RESTRICT": 1, "SET NULL": 2, "NO ACTION": 3, "SET DEFAULT": 4}
HOSTILE = ["x' OR '1'='1", "%' --"]

PROCEDURES = [
    {"schema": "LIB1", "name": "P1", "remarks": "A procedure whose remarks run past thirty characters",
     "result_sets": 1, "params": [
         {"name": "A", "mode": "IN", "type": "INTEGER", "precision": 10, "scale": 0, "radix": 10,
          "nullable": "YES"},
         {"name": "B", "mode": "INOUT", "type": "DECIMAL", "precision": 10, "scale": 2, "radix": 10,
          "nullable": "YES"},
         {"name": "C", "mode": "OUT", "type": "CHARACTER", "ccsid": 65535, "length": 8, "octets": 8,
          "nullable": "NO"},
         {"name": "D", "mode": "IN", "type": "DATE", "nullable": "YES"},
         {"name": "E", "mode": "IN", "type": "CHARACTER VARYING", "ccsid": 37, "length": 20, "octets": 20,
          "nullable": "YES"}]},
    {"schema": "LIB1", "name": "a'b", "remarks": "quoted", "params": [
        {"name": "Q", "mode": "IN", "type": "SMALLINT", "precision": 5, "scale": 0, "radix": 10}]},
    {"schema": "LIB2", "name": "Q1", "remarks": None, "params": []},
]


class CatKeysClients(base.ClientsFixture):
    def attach(self):
        self.lib1 = os.path.join(self.dir, "lib1.db")
        self.host.command(cmd="database", sql=[
            "ATTACH DATABASE '%s' AS LIB1" % self.lib1,
            "CREATE TABLE LIB1.PARENT (ID INTEGER PRIMARY KEY, CODE VARCHAR(10))",
            # The key's order is not the columns' order.
            "CREATE TABLE LIB1.P2 (A INTEGER, B INTEGER, C INTEGER, PRIMARY KEY (B, A))",
            "CREATE TABLE LIB1.CHILD (ID INTEGER PRIMARY KEY, PID INTEGER REFERENCES PARENT (ID) ON DELETE CASCADE, "
            "X INTEGER, Y INTEGER, FOREIGN KEY (X, Y) REFERENCES P2 (B, A) ON UPDATE SET NULL)",
            "CREATE TABLE LIB1.\"a'b\" (K INTEGER PRIMARY KEY)",
            "CREATE TABLE LIB1.\"MyTab\" (\"low\" INTEGER PRIMARY KEY)"])

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CLIENT, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def truth(self, pragma, table):
        return sqlite3.connect(self.lib1).execute('PRAGMA %s("%s")' % (pragma, table)).fetchall()

    def key_requests(self, name):
        return [r for r in self.host.events("catalog_request") if r.get("name") == name]

    # ---- keys

    def test_primary_keys_equal_table_info_in_key_order(self):
        self.attach()
        results = self.pyodbc([["primaryKeys", {"table": t, "schema": "LIB1"}] for t in ("P2", "PARENT", "a'b")])
        for table, result in zip(("P2", "PARENT", "a'b"), results):
            self.assertEqual(result["names"], ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ",
                                               "PK_NAME"])
            info = sorted((r for r in self.truth("table_info", table) if r[5]), key=lambda r: r[5])
            self.assertEqual([r[:5] for r in result["rows"]],
                             [["HOSTDB", "LIB1", table, r[1], r[5]] for r in info], table)
            # The host sends no key name: blanks, trimmed.
            self.assertEqual({r[5] for r in result["rows"]}, {""})
        requests = self.key_requests("primary_keys")
        self.assertEqual([r["layout_ok"] for r in requests], [True] * 3, requests)
        self.assertEqual(requests[0]["codepoints"], "380E 3810 3827 382A")
        self.assertEqual(requests[0]["bitmap"], "BC000000")

    def test_foreign_keys_equal_foreign_key_list(self):
        self.attach()
        by_fk, by_pk, none = self.pyodbc([["foreignKeys", {"foreignTable": "CHILD", "foreignSchema": "LIB1"}],
                                          ["foreignKeys", {"table": "P2", "schema": "LIB1"}],
                                          ["foreignKeys", {"table": "PARENT", "schema": "LIB1",
                                                           "foreignTable": "P2", "foreignSchema": "LIB1"}]])
        self.assertEqual(by_fk["names"], [
            "PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT", "FKTABLE_SCHEM",
            "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE", "FK_NAME", "PK_NAME",
            "DEFERRABILITY"])
        truth = self.truth("foreign_key_list", "CHILD")
        expected = sorted(([("LIB1", parent, to, "LIB1", "CHILD", frm, seq + 1, RULES[upd], RULES[dele])
                            for _id, seq, parent, frm, to, upd, dele, _m in truth]),
                          key=lambda r: (r[1], r[6]))
        got = [tuple(r[1:4] + r[5:11]) for r in by_fk["rows"]]
        self.assertEqual(sorted(got, key=lambda r: (r[1], r[6])), expected)
        for row in by_fk["rows"] + by_pk["rows"]:
            self.assertEqual(row[13], 7)             # SQL_NOT_DEFERRABLE
            self.assertEqual(row[4], row[0])         # FKTABLE_CAT = PKTABLE_CAT
            self.assertEqual(row[0], "HOSTDB")
            self.assertEqual(row[12], "")            # no key name sent: blanks
        self.assertEqual([tuple(r[2:4] + r[6:9]) for r in by_pk["rows"]],
                         [("P2", "B", "CHILD", "X", 1), ("P2", "A", "CHILD", "Y", 2)])
        self.assertEqual(none["rows"], [])
        requests = self.key_requests("foreign_keys")
        self.assertEqual([r["codepoints"] for r in requests],
                         ["3811 3813 3826 382A", "380E 3810 3826 382A", "380E 3810 3811 3813 3826 382A"])
        self.assertTrue(all(r["layout_ok"] for r in requests), requests)

    def test_delimited_names_follow_delimitnames(self):
        self.attach()
        [plain] = self.pyodbc([["primaryKeys", {"table": "MyTab", "schema": "LIB1"}]])
        [quoted] = self.pyodbc([["primaryKeys", {"table": "MyTab", "schema": "LIB1"}]], DELIMITNAMES="1")
        self.assertEqual(plain["rows"][0][1:4], ["LIB1", "MyTab", "low"])
        self.assertEqual(quoted["rows"][0][1:4], ["LIB1", '"MyTab"', '"low"'])

    # ---- procedures

    def procedure_catalog(self):
        self.host.command(cmd="proccatalog", procedures=PROCEDURES)

    def sql_texts(self):
        return [r["sql"] for r in self.host.events("sql_request") if r.get("sql")]

    def test_procedures_list_the_library_list_or_a_pattern_with_remarks_cut(self):
        self.procedure_catalog()
        self.host.command(cmd="catviews", usrlibl=["LIB1"])
        tables, listed, pattern, one = self.pyodbc(
            [["tables", {}], ["procedures", {}], ["procedures", {"schema": "LIB%"}],
             ["procedures", {"schema": "LIB1", "procedure": "P1"}]], DBQ="LIB2", CATALOGOPTIONS="7")
        self.assertEqual(listed["names"], ["PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "NUM_INPUT_PARAMS",
                                           "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS", "REMARKS", "PROCEDURE_TYPE"])
        # The user's library list as the host reads it, once a connection
        # for SQLTables and SQLProcedures alike (not DBQ's first library).
        self.assertNotIn("error", tables)
        self.assertEqual([r[1:3] for r in listed["rows"]], [["LIB1", "P1"], ["LIB1", "a'b"]])
        self.assertEqual(len([e for e in self.host.events("catalog_request") if e.get("name") == "libraries"]), 1)
        self.assertEqual([r[1:3] for r in pattern["rows"]], [["LIB1", "P1"], ["LIB1", "a'b"], ["LIB2", "Q1"]])
        self.assertEqual(one["rows"], [["HOSTDB", "LIB1", "P1", 4, 2, 1, PROCEDURES[0]["remarks"][:30], 1]])
        procs = [t for t in self.sql_texts() if "SYSPROCS" in t]
        self.assertEqual(len(procs), 3)
        self.assertIn("SPECIFIC_SCHEMA = 'LIB1'", procs[0])  # the host's list, a literal
        for text in procs[1:]:
            self.assertNotIn("LIB", text)   # the caller's names are markers
            self.assertNotIn("P1", text)

    def test_procedures_without_a_library_list_are_none(self):
        self.procedure_catalog()
        self.host.command(cmd="catviews", usrlibl=[])
        [listed] = self.pyodbc([["procedures", {}]], DBQ="LIB1")
        self.assertEqual(listed["rows"], [])
        self.assertFalse([t for t in self.sql_texts() if "SYSPROCS" in t])

    def test_a_default_library_with_an_apostrophe_stays_a_literal(self):
        # LIBVIEW 2 takes DBQ's default library as the list: its apostrophe
        # is doubled, so the text still means what it says.
        self.procedure_catalog()
        [listed] = self.pyodbc([["procedures", {}]], DBQ="A'B,LIB1", LIBVIEW="2")
        self.assertNotIn("error", listed)
        self.assertEqual(listed["rows"], [])
        [text] = [t for t in self.sql_texts() if "SYSPROCS" in t]
        self.assertIn("SPECIFIC_SCHEMA = 'A''B'", text)

    def test_names_that_try_to_change_the_sql_match_only_themselves(self):
        self.procedure_catalog()
        self.host.command(cmd="database", level_text="V7R1M00015")
        for ccsid in ({}, {"CCSID": "932"}):
            for keys in ({"CATALOGOPTIONS": "7"}, {"CATALOGOPTIONS": "3"}, {"CATALOGOPTIONS": "19"}):
                calls = [["procedures", {"schema": "LIB1", "procedure": "a'b"}]]
                calls += [["procedures", {"schema": "LIB1", "procedure": h}] for h in HOSTILE]
                calls += [["procedureColumns", {"schema": "LIB1", "procedure": "a'b"}]]
                calls += [["procedureColumns", {"schema": "LIB1", "procedure": h}] for h in HOSTILE]
                results = self.pyodbc(calls, **dict(keys, **ccsid))
                where = (ccsid, keys)
                self.assertEqual([r.get("error") for r in results], [None] * len(results), (where, results))
                self.assertEqual([r[2] for r in results[0]["rows"]], ["a'b"], where)
                self.assertEqual([r["rows"] for r in results[1:3]], [[], []], where)
                self.assertEqual([r[3] for r in results[3]["rows"]], ["Q"], where)
                self.assertEqual([r["rows"] for r in results[4:]], [[]] * 2, where)
        for text in self.sql_texts():
            for name in ["a'b"] + HOSTILE:
                self.assertNotIn(name, text)

    def test_procedure_columns_on_each_road(self):
        self.procedure_catalog()
        # Server level x CATALOGOPTIONS bits 0x04 and 0x10.
        roads = [("V7R1M00015", "3", "proc"), ("V7R1M00014", "7", "sql"), ("V7R1M00015", "23", "sql"),
                 ("V7R1M00014", "3", "raw"), ("V7R1M00015", "19", "raw")]
        for level, options, road in roads:
            self.host.command(cmd="database", level_text=level)
            before = len(self.host.events("proccols_call"))
            [result] = self.pyodbc([["procedureColumns", {"schema": "LIB1", "procedure": "P1"}]],
                                   CATALOGOPTIONS=options)
            where = (level, options)
            self.assertNotIn("error", result, (where, result))
            self.assertEqual(len(self.host.events("proccols_call")) - before, 1 if road == "proc" else 0, where)
            self.assertEqual(len(result["names"]), 19, where)
            rows = {r[3]: r for r in result["rows"]}
            self.assertEqual([r[3] for r in result["rows"]], ["A", "B", "C", "D", "E"], where)
            self.assertEqual({k: rows[k][4] for k in rows}, {"A": 1, "B": 2, "C": 4, "D": 1, "E": 1}, where)
            self.assertEqual(rows["C"][5:7], [-2, "CHAR() FOR BIT DATA"], where)
            self.assertEqual(rows["D"][5], 91, where)
            self.assertEqual(rows["B"][5], 3, where)
            self.assertEqual([rows[k][17] for k in "ABCDE"], [1, 2, 3, 4, 5], where)
        calls = self.host.events("proccols_call")
        self.assertEqual(calls[0]["column"], "%")
        self.assertIsNone(calls[0]["options"])

    def test_computed_and_raw_roads_follow_translate(self):
        self.procedure_catalog()
        self.host.command(cmd="database", level_text="V7R1M00014")
        for options in ("7", "3"):
            [translated] = self.pyodbc([["procedureColumns", {"schema": "LIB1", "procedure": "P1"}]],
                                       CATALOGOPTIONS=options, TRANSLATE="1")
            self.assertEqual({r[3]: r[5:7] for r in translated["rows"]}["C"], [1, "CHAR"], options)


if __name__ == "__main__":
    unittest.main()
