#!/usr/bin/env python3
"""Japanese names under client code page 932 on the SQL roads of the
catalog functions, through pyodbc and unixODBC's driver manager: tables
(CATALOGOPTIONS 7, QSYS2.SYSTABLES), the SQLProcedures SELECT over
QSYS2.SYSPROCS, the computed SELECT of procedure columns over QSYS2.SYSPARMS
and the host's procedure-columns CALL. The host job speaks UTF-8, so the simulated host describes
the markers of those texts as VARGRAPHIC of CCSID 1200 (hostsim/catnames.py)
and the driver's client text must reach them whole: a name whose Shift-JIS
form carries a 0x5C trail byte, a name mixing ASCII and DBCS characters, a
pattern with a wildcard or an escape next to a DBCS character; the privilege
functions through the wide entry points too. SQLite's own
schema and the procedure fixture are the truth; names that try to change
the SQL match nothing, and no name ever reaches a text."""
import json
import os
import re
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
for name, kwargs in calls:
    try:
        rows = [[v if v is None or isinstance(v, (int, str)) else str(v) for v in row]
                for row in getattr(cur, name)(**kwargs).fetchall()]
        out.append({"rows": rows})
    except pyodbc.Error as e:
        out.append({"error": e.args[0], "text": str(e)})
print(json.dumps(out))
"""

# The privilege functions, which pyodbc does not offer, through the driver
# manager's wide entry points (UTF-16 both ways): each call's rows as text.
CTYPES_WIDE = r"""
import ctypes, json, sys
odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
def check(rc, what):
    if rc not in (0, 1, 100):
        raise SystemExit("%s failed: %d" % (what, rc))
def wide(text):
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")
env, dbc = H(), H()
check(odbc.SQLAllocHandle(1, None, ctypes.byref(env)), "env")
check(odbc.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0), "version")
check(odbc.SQLAllocHandle(2, env, ctypes.byref(dbc)), "dbc")
cs = wide(sys.argv[1])
check(odbc.SQLDriverConnectW(dbc, None, cs, -3, None, 0, None, 0), "connect")
out = []
for name, args in json.loads(sys.argv[2]):
    stmt = H()
    check(odbc.SQLAllocHandle(3, dbc, ctypes.byref(stmt)), "stmt")
    texts = []
    for a in args:
        texts += [None, 0] if a is None else [wide(a), -3]
    rc = getattr(odbc, name + "W")(stmt, None, 0, *texts)
    state = ctypes.create_string_buffer(12)
    if rc not in (0, 1):
        odbc.SQLGetDiagRecW(3, stmt, 1, state, None, None, 0, None)
    count = ctypes.c_short()
    odbc.SQLNumResultCols(stmt, ctypes.byref(count))
    rows = []
    while rc in (0, 1) and odbc.SQLFetch(stmt) in (0, 1):
        row = []
        for c in range(1, count.value + 1):
            buf, ind = ctypes.create_string_buffer(1024), ctypes.c_long()
            odbc.SQLGetData(stmt, c, -8, buf, 1024, ctypes.byref(ind))
            row.append(None if ind.value == -1 else buf.raw[:ind.value].decode("utf-16-le"))
        rows.append(row)
    out.append({"rc": rc, "state": state.raw[:10].decode("utf-16-le").rstrip("\0"), "rows": rows})
    odbc.SQLFreeHandle(3, stmt)
odbc.SQLDisconnect(dbc)
print(json.dumps(out))
"""

PURE = "\u65e5\u672c"              # 日本
TRAIL = "\u8868\u30bd"             # 表ソ: 95 5C 83 5C in Shift-JIS
MIXED = "A\u8868b"                 # A表b: ASCII and DBCS in one name
UNDERSCORE = "\u8868_1"            # 表_1
OTHER = "\u8868X1"                 # 表X1: what 表_1 matches as a pattern
NAMES = [PURE, TRAIL, MIXED, UNDERSCORE, OTHER]
INJECTIONS = ["x' OR '1'='1", "%' --"]


def twin(name):
    """The name with its characters in reverse order: another name."""
    return name[::-1]


PROCEDURES = [
    {"schema": "LIB1", "name": TRAIL, "remarks": "trail bytes", "params": [
        {"name": "\u5217", "mode": "IN", "type": "INTEGER", "precision": 10, "scale": 0, "radix": 10},
        {"name": "B", "mode": "OUT", "type": "CHARACTER VARYING", "ccsid": 37, "length": 20, "octets": 20}]},
    {"schema": "LIB1", "name": MIXED, "remarks": "mixed", "params": [
        {"name": "Q", "mode": "IN", "type": "SMALLINT", "precision": 5, "scale": 0, "radix": 10}]},
    {"schema": "LIB1", "name": "P1", "remarks": "plain", "params": []},
]


class CjkNamesClients(base.ClientsFixture):
    def setUp(self):
        super().setUp()
        # A job of CCSID 1208 can hold the names: the host describes the
        # catalog texts' name markers as VARGRAPHIC of CCSID 1200.
        self.host.command(cmd="database", ccsid=1208)

    def attach(self):
        self.lib1 = os.path.join(self.dir, "lib1.db")
        sql = ["ATTACH DATABASE '%s' AS LIB1" % self.lib1, "CREATE TABLE LIB1.T1 (X INTEGER)"]
        sql += ['CREATE TABLE LIB1."%s" (X INTEGER)' % n for n in NAMES]
        self.host.command(cmd="database", sql=sql)

    def truth(self, like=None, equal=None):
        """Tables of LIB1 by SQLite's own schema, matched by SQLite's LIKE
        (case sensitive, backslash escape) or by equality."""
        db = sqlite3.connect(self.lib1)
        db.execute("PRAGMA case_sensitive_like = ON")
        if like is not None:
            rows = db.execute("SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE ? ESCAPE '\\'",
                              (like,))
        else:
            rows = db.execute("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?", (equal,))
        return sorted(["LIB1", r[0], "TABLE"] for r in rows)

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CLIENT, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def sql_texts(self):
        return [e["sql"] for e in self.host.events("sql_request") if e.get("sql")]

    def assert_names_never_in_sql(self, names):
        texts = self.sql_texts()
        self.assertTrue(texts)
        for text in texts:
            for name in names:
                self.assertNotIn(name, text)

    def assert_catalog_markers_were_graphic(self, view):
        """The road was the SQL one and its markers were described in CCSID 1200."""
        if view:
            self.assertTrue([t for t in self.sql_texts() if re.search(r"QSYS2[./]%s" % view, t)], view)
        markers = self.host.events("catalog_markers")
        self.assertTrue(markers)
        self.assertEqual({m["ccsid"] for m in markers}, {1200})

    def test_the_fixture_names_carry_the_bytes_that_broke(self):
        self.assertEqual(TRAIL.encode("cp932"), b"\x95\x5c\x83\x5c")
        self.assertEqual(TRAIL.encode("shift_jis"), b"\x95\x5c\x83\x5c")
        self.assertEqual(MIXED.encode("cp932"), b"A\x95\x5cb")

    def test_tables_match_japanese_names_on_both_roads_and_under_utf8(self):
        self.attach()
        calls = [["tables", {"schema": "LIB1", "table": n}] for n in NAMES[:3]]
        calls += [["tables", {"schema": "LIB1", "table": twin(n)}] for n in NAMES[:3]]
        calls += [["tables", {"schema": "LIB1", "table": "\u8868%"}],        # a wildcard after 0x5C
                  ["tables", {"schema": "LIB1", "table": "\u8868\\_1"}],     # an escaped one after 0x5C
                  ["tables", {"schema": "LIB1", "table": UNDERSCORE}]]       # _ a wildcard: both match
        calls += [["tables", {"schema": "LIB1", "table": n}] for n in INJECTIONS]
        calls += [["tables", {"schema": n, "table": "%"}] for n in INJECTIONS]
        for ccsid, options in (("932", "7"), ("932", "3"), ("1208", "7")):
            with self.subTest(CCSID=ccsid, CATALOGOPTIONS=options):
                results = self.pyodbc(calls, CCSID=ccsid, CATALOGOPTIONS=options)
                self.assertEqual([r.get("error") for r in results], [None] * len(results), results)
                rows = [sorted(r[1:4] for r in result["rows"]) for result in results]
                for k, name in enumerate(NAMES[:3]):
                    self.assertEqual(rows[k], self.truth(equal=name), name)
                    self.assertEqual(rows[k], [["LIB1", name, "TABLE"]], name)
                    self.assertEqual(rows[3 + k], self.truth(equal=twin(name)), twin(name))
                    self.assertEqual(rows[3 + k], [], twin(name))
                self.assertEqual(rows[6], self.truth(like="\u8868%"))
                self.assertEqual(len(rows[6]), 3)
                self.assertEqual(rows[7], [["LIB1", UNDERSCORE, "TABLE"]])
                self.assertEqual(rows[8], self.truth(like=UNDERSCORE))
                self.assertEqual(len(rows[8]), 2)
                self.assertEqual(rows[9:], [[]] * 4)
        self.assert_catalog_markers_were_graphic("SYSTABLES")
        self.assert_names_never_in_sql(NAMES + INJECTIONS)

    def test_privileges_match_japanese_names_and_a_quote(self):
        self.attach()
        self.host.command(cmd="database", sql=['CREATE TABLE LIB1."a\'b" (X INTEGER)'])
        calls = [["SQLTablePrivileges", ["LIB1", n]] for n in (TRAIL, MIXED, twin(MIXED), "a'b")]
        calls += [["SQLTablePrivileges", ["LIB1", n]] for n in INJECTIONS]
        calls += [["SQLColumnPrivileges", ["LIB1", TRAIL, "X"]], ["SQLColumnPrivileges", ["LIB1", twin(TRAIL), "X"]]]
        out = self.run_client([base.PYTHON, "-c", CTYPES_WIDE, self.conn_string(CCSID="932"), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        results = json.loads(out.stdout.strip().splitlines()[-1])
        self.assertEqual([r["rc"] for r in results], [0] * len(results), results)
        tables = [{tuple(r[1:3]) for r in result["rows"]} for result in results]
        for k, name in enumerate((TRAIL, MIXED)):
            self.assertEqual(tables[k], {("LIB1", name)}, name)
            self.assertEqual(sorted(r[5] for r in results[k]["rows"]), ["DELETE", "INSERT", "SELECT", "UPDATE"])
        self.assertEqual(tables[2], set())
        self.assertEqual(tables[3], {("LIB1", "a'b")})
        self.assertEqual(tables[4:6], [set(), set()])
        self.assertEqual({tuple(r[1:4]) for r in results[6]["rows"]}, {("LIB1", TRAIL, "X")})
        self.assertEqual(results[7]["rows"], [])
        self.assert_catalog_markers_were_graphic("")
        self.assert_names_never_in_sql(NAMES + ["a'b"] + INJECTIONS)

    def procedure_catalog(self):
        self.host.command(cmd="proccatalog", procedures=PROCEDURES)

    def test_procedures_and_their_columns_match_japanese_names_on_the_sql_roads(self):
        self.procedure_catalog()
        # Level 14 with CATALOGOPTIONS 7: procedure columns by the computed SELECT.
        self.host.command(cmd="database", level_text="V7R1M00014")
        calls = [["procedures", {"schema": "LIB1", "procedure": n}] for n in (TRAIL, MIXED)]
        calls += [["procedures", {"schema": "LIB1", "procedure": twin(n)}] for n in (TRAIL, MIXED)]
        calls += [["procedures", {"schema": "LIB1", "procedure": n}] for n in INJECTIONS]
        calls += [["procedureColumns", {"schema": "LIB1", "procedure": n}] for n in (TRAIL, MIXED)]
        calls += [["procedureColumns", {"schema": "LIB1", "procedure": twin(TRAIL)}]]
        calls += [["procedureColumns", {"schema": "LIB1", "procedure": n}] for n in INJECTIONS]
        results = self.pyodbc(calls, CCSID="932", CATALOGOPTIONS="7")
        self.assertEqual([r.get("error") for r in results], [None] * len(results), results)
        procs, twins, hostile = results[0:2], results[2:4], results[4:6]
        columns, column_twin, column_hostile = results[6:8], results[8], results[9:]
        for fixture, result in zip(PROCEDURES, procs):
            self.assertEqual([r[1:3] for r in result["rows"]], [["LIB1", fixture["name"]]], fixture["name"])
            self.assertEqual(result["rows"][0][6], fixture["remarks"])
        for fixture, result in zip(PROCEDURES, columns):
            self.assertEqual([r[1:4] for r in result["rows"]],
                             [["LIB1", fixture["name"], p["name"]] for p in fixture["params"]], fixture["name"])
        self.assertEqual([r["rows"] for r in twins + hostile + column_hostile], [[]] * 6)
        self.assertEqual(column_twin["rows"], [])
        self.assertEqual(self.host.events("proccols_call"), [])  # never the host's CALL
        self.assert_catalog_markers_were_graphic("SYSPROCS")
        self.assert_catalog_markers_were_graphic("SYSPARMS")
        self.assert_names_never_in_sql([TRAIL, MIXED, "\u5217"] + INJECTIONS)

    def test_procedure_columns_match_japanese_names_on_the_host_call(self):
        self.procedure_catalog()
        # Level 15 with CATALOGOPTIONS 3: the host's procedure-columns CALL.
        self.host.command(cmd="database", level_text="V7R1M00015")
        calls = [["procedureColumns", {"schema": "LIB1", "procedure": n}] for n in (TRAIL, MIXED, twin(TRAIL))]
        calls += [["procedureColumns", {"schema": "LIB1", "procedure": "\u8868%"}]]
        calls += [["procedureColumns", {"schema": "LIB1", "procedure": n}] for n in INJECTIONS]
        results = self.pyodbc(calls, CCSID="932", CATALOGOPTIONS="3")
        self.assertEqual([r.get("error") for r in results], [None] * len(results), results)
        for fixture, result in zip(PROCEDURES, results[:2]):
            self.assertEqual([r[1:4] for r in result["rows"]],
                             [["LIB1", fixture["name"], p["name"]] for p in fixture["params"]], fixture["name"])
        self.assertEqual([r[2] for r in results[3]["rows"]], [TRAIL, TRAIL])  # 表% : the pattern after 0x5C
        self.assertEqual([r["rows"] for r in (results[2], results[4], results[5])], [[], [], []])
        called = self.host.events("proccols_call")
        self.assertEqual([c["procedure"] for c in called], [TRAIL, MIXED, twin(TRAIL), "\u8868%"] + INJECTIONS)
        self.assertEqual({m["ccsid"] for m in self.host.events("catalog_markers")}, {1208})
        self.assert_names_never_in_sql([TRAIL, MIXED] + INJECTIONS)


if __name__ == "__main__":
    unittest.main()
