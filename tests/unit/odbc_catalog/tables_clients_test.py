#!/usr/bin/env python3
"""SQLTables through pyodbc's cursor.tables() and the privilege functions
through unixODBC's C interface (ctypes), against the simulated host whose
libraries are SQLite files: sqlite_schema on the same files is the ground
truth, on the host catalog request road (CATALOGOPTIONS 3) and on the SQL
road (CATALOGOPTIONS 7). The host logs every SQL text and catalog request,
so the tests check that no caller's name ever reached a text."""
import json
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test as base  # noqa: E402  (the host and the ini files of the client tests)

PYODBC = r"""
import json, sys, pyodbc
cs, calls = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(cs, autocommit=True)
cur = c.cursor()
out = []
for name, kwargs in calls:
    try:
        rows = [list(row) for row in getattr(cur, name)(**kwargs).fetchall()]
        out.append({"rows": rows, "names": [d[0] for d in cur.description]})
    except pyodbc.Error as e:
        out.append({"error": e.args[0]})
print(json.dumps(out))
"""

# The privilege functions, which pyodbc does not offer, through the driver
# manager's C interface: each call's rows as text (None for NULL).
CTYPES = r"""
import ctypes, json, sys
odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
def check(rc, what):
    if rc not in (0, 1, 100):
        raise SystemExit("%s failed: %d" % (what, rc))
env, dbc = H(), H()
check(odbc.SQLAllocHandle(1, None, ctypes.byref(env)), "env")
check(odbc.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0), "version")
check(odbc.SQLAllocHandle(2, env, ctypes.byref(dbc)), "dbc")
cs = sys.argv[1].encode()
check(odbc.SQLDriverConnect(dbc, None, cs, len(cs), None, 0, None, 0), "connect")
out = []
for name, args in json.loads(sys.argv[2]):
    stmt = H()
    check(odbc.SQLAllocHandle(3, dbc, ctypes.byref(stmt)), "stmt")
    texts = []
    for a in args:
        texts += [None, 0] if a is None else [a.encode(), -3]
    rc = getattr(odbc, name)(stmt, None, 0, *texts)
    count = ctypes.c_short()
    odbc.SQLNumResultCols(stmt, ctypes.byref(count))
    rows = []
    while rc in (0, 1) and odbc.SQLFetch(stmt) in (0, 1):
        row = []
        for c in range(1, count.value + 1):
            buf, ind = ctypes.create_string_buffer(512), ctypes.c_long()
            odbc.SQLGetData(stmt, c, 1, buf, 512, ctypes.byref(ind))
            row.append(None if ind.value == -1 else buf.value.decode())
        rows.append(row)
    out.append({"rc": rc, "columns": count.value, "rows": rows})
    odbc.SQLFreeHandle(3, stmt)
odbc.SQLDisconnect(dbc)
print(json.dumps(out))
"""

INJECTIONS = ["x' OR '1'='1", "%' --"]


class TablesClients(base.ClientsFixture):
    def attach(self, *extra):
        self.files = {name: os.path.join(self.dir, "%s.db" % name.replace("'", "_")) for name in ("LIB1", "LIB2")}
        sql = ["ATTACH DATABASE '%s' AS LIB1" % self.files["LIB1"],
               "ATTACH DATABASE '%s' AS LIB2" % self.files["LIB2"],
               "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
               "CREATE TABLE LIB1.\"a'b\" (X INTEGER)",
               "CREATE VIEW LIB1.V1 AS SELECT ID FROM T1",
               "CREATE TABLE LIB2.T2 (Y INTEGER)",
               "CREATE TABLE LIB2.\"Lower\" (Z INTEGER)"]
        self.host.command(cmd="database", sql=sql + list(extra))

    def truth(self, library):
        """(schema, table, type) of every table and view of the library's file."""
        db = sqlite3.connect(self.files[library])
        rows = db.execute("SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view')").fetchall()
        return sorted([library, name, kind.upper()] for name, kind in rows)

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", PYODBC, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def direct(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CTYPES, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def sql_texts(self):
        """The SQL texts prepared, blanks runs made one as the driver sends them."""
        return [" ".join(e["sql"].split()) for e in self.host.events("sql_request")
                if e.get("name") == "prepare_describe"]

    def catalog_requests(self, name):
        return [e for e in self.host.events("catalog_request") if e.get("name") == name]

    def assert_no_name_in_sql(self, names):
        for text in self.sql_texts():
            for name in names:
                self.assertNotIn(name, text)

    def test_tables_equal_sqlite_schema_per_library_on_both_roads(self):
        self.attach()
        for options in ("3", "7"):
            with self.subTest(CATALOGOPTIONS=options):
                results = self.pyodbc([["tables", {"schema": "LIB1"}], ["tables", {"schema": "LIB2"}],
                                       ["tables", {"schema": "LIB_"}]], CATALOGOPTIONS=options)
                for library, result in zip(("LIB1", "LIB2"), results):
                    self.assertEqual([n.upper() for n in result["names"]],
                                     ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"])
                    self.assertEqual(sorted(r[1:4] for r in result["rows"]), self.truth(library))
                    self.assertEqual({r[0] for r in result["rows"]}, {"HOSTDB"})
                    self.assertEqual({r[4] for r in result["rows"]}, {None})
                self.assertEqual(sorted(r[1:4] for r in results[2]["rows"]), self.truth("LIB1") + self.truth("LIB2"))
        self.assertEqual(len(self.catalog_requests("tables")), 3)  # the request road ran once per call

    def test_type_lists_select_on_both_roads(self):
        self.attach()
        cases = [("TABLE,VIEW", 7, {"TABLE", "VIEW"}), ("'TABLE','VIEW'", 7, {"TABLE", "VIEW"}),
                 ("VIEW", 5, {"VIEW"}), ("TABLE,ALIAS", 4, {"TABLE"}),
                 ("SYSTEM TABLE,VIEW,TABLE", 1, {"TABLE", "VIEW"}), ("VIEW TABLE", 1, {"TABLE", "VIEW"})]
        calls = [["tables", {"schema": "LIB1", "tableType": t}] for t, _, _ in cases]
        road_request = self.pyodbc(calls)
        self.assertEqual([r["selection"] for r in self.catalog_requests("tables")], [s for _, s, _ in cases])
        road_sql = self.pyodbc(calls, CATALOGOPTIONS="7")
        for (types, _, kinds), a, b in zip(cases, road_request, road_sql):
            with self.subTest(types=types):
                self.assertEqual({r[3] for r in a["rows"]}, kinds)
                self.assertEqual(sorted(a["rows"]), sorted(b["rows"]))
        self.assertTrue(any("WHERE TYPE IN ('P', 'T', 'L', 'V')" in t for t in self.sql_texts()))

    def test_catalogs_types_and_libraries(self):
        self.attach()
        self.host.command(cmd="catviews", usrlibl=["LIB2"])
        calls = [["tables", {"catalog": "%", "schema": "", "table": ""}],
                 ["tables", {"catalog": "", "schema": "", "table": "", "tableType": "%"}],
                 ["tables", {"catalog": "", "schema": "%", "table": ""}]]
        request = self.pyodbc(calls)
        self.assertEqual([r[0] for r in request[0]["rows"]], ["HOSTDB"])
        self.assertEqual([r[3] for r in request[1]["rows"]],
                         ["TABLE", "VIEW", "SYNONYM", "SYSTEM TABLE", "ALIAS", "MATERIALIZED QUERY TABLE"])
        self.assertEqual({tuple(r[:3]) for r in request[1]["rows"]}, {(None, None, None)})
        self.assertEqual([r for r in request[0]["rows"]], [["HOSTDB", None, None, None, None]])
        self.assertEqual([r for r in request[2]["rows"]], [[None, "LIB2", None, None, None]])
        self.assertEqual(self.catalog_requests("libraries")[-1]["library"], "*USRLIBL")
        every = self.pyodbc(calls[2:], LIBVIEW="1")
        self.assertEqual([r[1] for r in every[0]["rows"]], ["LIB1", "LIB2"])
        self.assertEqual(self.catalog_requests("libraries")[-1]["library_flag"], "F1")

        sql = self.pyodbc(calls, CATALOGOPTIONS="7")
        self.assertEqual([r[0] for r in sql[0]["rows"]], ["HOSTDB"])
        self.assertEqual([r[3] for r in sql[1]["rows"]], ["TABLE", "VIEW"])  # the types found, by name
        self.assertEqual([r for r in sql[0]["rows"]], [["HOSTDB", None, None, None, None]])
        self.assertEqual([r for r in sql[2]["rows"]], [[None, "LIB2", None, None, None]])

    def test_argument_errors_send_nothing(self):
        self.attach()
        results = self.pyodbc([["tables", {"schema": ""}],
                               ["tables", {"schema": "S" * 131}],
                               ["tables", {"schema": "S" * 130, "table": "T" * 128}],
                               ["tables", {"table": "T" * 129}],
                               ["tables", {"tableType": "TABLE," * 22}]])
        # A zero-length schema matches no library: no rows, nothing asked.
        self.assertEqual([r.get("error", "ok") for r in results], ["ok", "HY090", "ok", "HY090", "HY090"])
        self.assertEqual(results[0]["rows"], [])
        self.assertEqual(len(self.catalog_requests("tables")), 1)

    def test_names_are_never_sql_on_any_road_or_client_code_page(self):
        self.attach()
        calls = [["tables", {"schema": "LIB1", "table": "a'b"}]]
        calls += [["tables", {"schema": "LIB1", "table": name}] for name in INJECTIONS]
        calls += [["tables", {"schema": name, "table": "%"}] for name in INJECTIONS]
        calls += [["tables", {"table": name}] for name in INJECTIONS]
        for keys in ({}, {"CATALOGOPTIONS": "7"}, {"CATALOGOPTIONS": "7", "CCSID": "37"},
                     {"CATALOGOPTIONS": "7", "CCSID": "932"}, {"CCSID": "932"}):
            with self.subTest(**keys):
                found, *nothing = self.pyodbc(calls, **keys)
                self.assertEqual([r[1:4] for r in found["rows"]], [["LIB1", "a'b", "TABLE"]])
                for result in nothing:
                    self.assertEqual(result.get("rows"), [], result)
        self.assert_no_name_in_sql(["a'b"] + INJECTIONS)

    def test_a_japanese_name_matches_under_client_code_page_932(self):
        # The host job speaks UTF-8 here, so the name survives the host side
        # (the simulated host's SQL engine describes its text as CCSID 37, so
        # only the catalog request road can carry such a name).
        self.host.command(cmd="database", ccsid=1208)
        name = "\u65e5\u672c"
        self.attach("CREATE TABLE LIB1.\"%s\" (X INTEGER)" % name)
        found, other = self.pyodbc([["tables", {"schema": "LIB1", "table": name}],
                                    ["tables", {"schema": "LIB1", "table": name[1] + name[0]}]], CCSID="932")
        self.assertEqual([r[1:4] for r in found["rows"]], [["LIB1", name, "TABLE"]])
        self.assertEqual(other["rows"], [])
        self.assertEqual([r["table"] for r in self.catalog_requests("tables")], [name, name[1] + name[0]])

    @staticmethod
    def delimited(name):
        """The name as the driver shows it under DELIMITNAMES 1: in double
        quotes when its host form (CCSID 37) holds any byte but an upper-case
        letter, a digit, $, _, # or @."""
        ordinary = set(range(0xC1, 0xCA)) | set(range(0xD1, 0xDA)) | set(range(0xE2, 0xEA)) | \
            set(range(0xF0, 0xFA)) | {0x5B, 0x6D, 0x7B, 0x7C}
        return name if all(b in ordinary for b in name.encode("cp037")) else '"%s"' % name

    def test_a_quoted_default_library_shows_delimited_names_block_by_block(self):
        # A library only its delimited name reaches, in the default list:
        # SQLTables without a schema runs the SELECT on either road, and
        # under DELIMITNAMES 1 every block's names come back delimited.
        many = ["CREATE TABLE \"MyLib\".\"Tab%02d\" (X INTEGER)" % i for i in range(40)]
        self.attach("ATTACH DATABASE '%s' AS \"MyLib\"" % os.path.join(self.dir, "mylib.db"),
                    "CREATE TABLE \"MyLib\".PLAIN (X INTEGER)", *many)
        self.files["MyLib"] = os.path.join(self.dir, "mylib.db")
        self.host.command(cmd="catviews", usrlibl=["MyLib", "LIB1"])
        truth = sorted(self.truth("MyLib") + self.truth("LIB1"))
        dbq = '{"MyLib",LIB1}'  # braced: the connection string keeps the quotes
        for delimit in ("0", "1"):
            for options in ("3", "7"):
                with self.subTest(DELIMITNAMES=delimit, CATALOGOPTIONS=options):
                    before = len(self.host.events("sql_request"))
                    [found] = self.pyodbc([["tables", {}]], DBQ=dbq, DELIMITNAMES=delimit,
                                          CATALOGOPTIONS=options, BLOCKSIZE="8")
                    want = truth if delimit == "0" else \
                        sorted([self.delimited(a), self.delimited(b), c] for a, b, c in truth)
                    self.assertEqual(sorted(r[1:4] for r in found["rows"]), want)
                    fetches = [e for e in self.host.events("sql_request")[before:] if e.get("name") == "fetch"]
                    self.assertGreater(len(fetches), 1)  # the rows came in more than one block
        self.assertEqual(self.catalog_requests("tables"), [])  # always the SELECT
        # A block whose names claim more than their field is refused, not copied.
        self.host.command(cmd="database", blocks={"corrupt": "varchar_length"})
        [broken] = self.pyodbc([["tables", {}]], DBQ=dbq, DELIMITNAMES="1")
        self.assertEqual(broken.get("error"), "HY000", broken)

    def test_an_empty_user_library_list_gives_no_rows(self):
        self.attach()
        self.host.command(cmd="catviews", usrlibl=[])
        [tables] = self.pyodbc([["tables", {}]], CATALOGOPTIONS="7")
        self.assertEqual(tables["rows"], [])
        [text] = [t for t in self.sql_texts() if "SYSTABLES" in t]
        self.assertIn("WHERE 1 = 0", text)
        rows = self.direct([["SQLTablePrivileges", [None, "T1"]]])
        self.assertEqual(rows[0]["rows"], [])

    def test_a_hundred_libraries_reach_the_text_whole(self):
        self.attach()
        libraries = ["L%03d" % i for i in range(99)] + ["LIB2"]
        self.host.command(cmd="catviews", usrlibl=libraries)
        [tables] = self.pyodbc([["tables", {}]], CATALOGOPTIONS="7")
        self.assertEqual(sorted(r[1:4] for r in tables["rows"]), self.truth("LIB2"))
        [text] = [t for t in self.sql_texts() if "SYSTABLES" in t]
        self.assertIn("DBNAME IN (%s)" % ",".join("'%s'" % n for n in libraries), text)
        self.assertEqual(len(self.catalog_requests("libraries")), 1)

    def test_a_default_library_with_an_apostrophe_under_libview_2(self):
        path = os.path.join(self.dir, "ab.db")
        self.attach("ATTACH DATABASE '%s' AS \"A'B\"" % path, "CREATE TABLE \"A'B\".INSIDE (Q INTEGER)")
        [tables] = self.pyodbc([["tables", {}]], CATALOGOPTIONS="7", LIBVIEW="2", DBQ="A'B")
        self.assertEqual([r[1:4] for r in tables["rows"]], [["A'B", "INSIDE", "TABLE"]])
        [text] = [t for t in self.sql_texts() if "SYSTABLES" in t]
        self.assertIn("DBNAME = 'A''B'", text)
        self.assertEqual(self.catalog_requests("libraries"), [])  # the list came from DBQ

    def test_privileges_text_markers_and_rows(self):
        self.attach()
        self.host.command(cmd="catviews", usrlibl=["LIB1", "LIB2"])
        table, column, nothing = self.direct([["SQLTablePrivileges", [None, "T1"]],
                                              ["SQLColumnPrivileges", ["LIB1", "T1", "ID"]],
                                              ["SQLTablePrivileges", ["LIB1", INJECTIONS[0]]]])
        texts = [t for t in self.sql_texts() if "SYSQEV" in t]
        self.assertEqual(texts[0],
                         "SELECT DISTINCT TABLE_CAT, TABLE_SCHEM, TABLE_NAME, GRANTOR, GRANTEE, PRIVILEGE, "
                         "IS_GRANTABLE FROM SYSQEV.SQLTBLPRIV WHERE TABLE_SCHEM IN ('LIB1','LIB2') AND "
                         "TABLE_NAME = ? ORDER BY 1, 2, 3, 6, 5 FOR FETCH ONLY WITH NC")
        self.assertIn("WHERE TABLE_SCHEM = ? AND TABLE_NAME = ? AND COLUMN_NAME = ? ", texts[1])
        values = [e["values"] for e in self.host.events("open_values")]
        self.assertEqual([v.rstrip() if isinstance(v, str) else v for v in values[0]], ["T1"])
        self.assertEqual([v.rstrip() for v in values[1]], ["LIB1", "T1", "ID"])
        self.assertEqual(table["columns"], 7)
        self.assertEqual(sorted(r[5] for r in table["rows"]), ["DELETE", "INSERT", "SELECT", "UPDATE"])
        self.assertEqual({tuple(r[1:3]) for r in table["rows"]}, {("LIB1", "T1")})
        self.assertEqual(column["columns"], 8)
        self.assertEqual(sorted(r[6] for r in column["rows"]), ["INSERT", "REFERENCES", "SELECT", "UPDATE"])
        self.assertEqual({r[3] for r in column["rows"]}, {"ID"})
        self.assertEqual(nothing["rows"], [])
        self.assert_no_name_in_sql(INJECTIONS)

    def test_privileges_are_empty_while_catalogoptions_bit_2_is_clear(self):
        self.attach()
        table, column = self.direct([["SQLTablePrivileges", [None, "T1"]],
                                     ["SQLColumnPrivileges", ["LIB1", "T1", None]]], CATALOGOPTIONS="1")
        self.assertEqual((table["rc"], table["columns"], table["rows"]), (0, 7, []))
        self.assertEqual((column["rc"], column["columns"], column["rows"]), (0, 8, []))
        self.assertEqual([t for t in self.sql_texts() if "SYSQEV" in t], [])


if __name__ == "__main__":
    unittest.main()
