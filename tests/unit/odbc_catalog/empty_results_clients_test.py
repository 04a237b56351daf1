#!/usr/bin/env python3
"""A catalog result without rows describes its columns as the same
function's result with rows does: SQLDescribeCol and every SQLColAttribute
field an application reads to lay out a result (names, types, sizes, octet
lengths, nullability, type names, literals, searchability) through
unixODBC's driver manager (ctypes), and pyodbc's cursor.description, on
every road a catalog function can answer empty by: no matching name, a
table without keys, an empty library list, privileges while CATALOGOPTIONS
bit 0x02 is clear, and a type SQLGetTypeInfo has no row for."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test as base  # noqa: E402  (the host and the ini files of the client tests)

# Each call: [function, arguments]; an argument is a text, None (a null
# pointer), or {"int": n} for the functions' numeric arguments. For each
# result: the return code, the rows fetched and, per column, SQLDescribeCol
# and the SQLColAttribute fields below (numbers, then texts).
CTYPES = r"""
import ctypes, json, sys
odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
NUMBERS = {"SQL_DESC_CONCISE_TYPE": 2, "SQL_DESC_TYPE": 1002, "SQL_DESC_LENGTH": 1003,
           "SQL_DESC_OCTET_LENGTH": 1013, "SQL_DESC_PRECISION": 1005, "SQL_DESC_SCALE": 1006,
           "SQL_DESC_DISPLAY_SIZE": 6, "SQL_DESC_NULLABLE": 1008, "SQL_DESC_UNSIGNED": 8,
           "SQL_DESC_SEARCHABLE": 13, "SQL_DESC_CASE_SENSITIVE": 12, "SQL_DESC_FIXED_PREC_SCALE": 9,
           "SQL_DESC_NUM_PREC_RADIX": 32, "SQL_DESC_AUTO_UNIQUE_VALUE": 11}
TEXTS = {"SQL_DESC_TYPE_NAME": 14, "SQL_DESC_LOCAL_TYPE_NAME": 29, "SQL_DESC_LITERAL_PREFIX": 27,
         "SQL_DESC_LITERAL_SUFFIX": 28, "SQL_DESC_NAME": 1011, "SQL_DESC_LABEL": 18}
def check(rc, what):
    if rc not in (0, 1, 100):
        raise SystemExit("%s failed: %d" % (what, rc))
def state(kind, handle):
    st, native, text, n = ctypes.create_string_buffer(6), ctypes.c_int(), ctypes.create_string_buffer(512), \
        ctypes.c_short()
    if odbc.SQLGetDiagRec(kind, handle, 1, st, ctypes.byref(native), text, 512, ctypes.byref(n)) != 0:
        return None
    return st.value.decode()
env, dbc = H(), H()
check(odbc.SQLAllocHandle(1, None, ctypes.byref(env)), "env")
check(odbc.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0), "version")
check(odbc.SQLAllocHandle(2, env, ctypes.byref(dbc)), "dbc")
cs = sys.argv[1].encode()
check(odbc.SQLDriverConnect(dbc, None, cs, len(cs), None, 0, None, 0), "connect")
odbc.SQLColAttribute.argtypes = [H, ctypes.c_ushort, ctypes.c_ushort, ctypes.c_void_p, ctypes.c_short,
                                 ctypes.POINTER(ctypes.c_short), ctypes.POINTER(ctypes.c_long)]
odbc.SQLDescribeCol.argtypes = [H, ctypes.c_ushort, ctypes.c_char_p, ctypes.c_short,
                                ctypes.POINTER(ctypes.c_short), ctypes.POINTER(ctypes.c_short),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_short),
                                ctypes.POINTER(ctypes.c_short)]
out = []
for name, args in json.loads(sys.argv[2]):
    stmt = H()
    check(odbc.SQLAllocHandle(3, dbc, ctypes.byref(stmt)), "stmt")
    values = []
    for a in args:
        if isinstance(a, dict):
            values.append(ctypes.c_ushort(a["int"]) if name != "SQLGetTypeInfo" else ctypes.c_short(a["int"]))
        elif a is None:
            values += [None, ctypes.c_short(0)]
        else:
            values += [ctypes.c_char_p(a.encode()), ctypes.c_short(-3)]
    rc = getattr(odbc, name)(stmt, *values)
    result = {"rc": rc, "state": state(3, stmt) if rc not in (0, 100) else None, "columns": []}
    count = ctypes.c_short()
    odbc.SQLNumResultCols(stmt, ctypes.byref(count))
    for c in range(1, count.value + 1):
        col = {}
        buf, n, t, size, digits, nullable = ctypes.create_string_buffer(256), ctypes.c_short(), \
            ctypes.c_short(), ctypes.c_ulong(), ctypes.c_short(), ctypes.c_short()
        r = odbc.SQLDescribeCol(stmt, c, buf, 256, ctypes.byref(n), ctypes.byref(t), ctypes.byref(size),
                                ctypes.byref(digits), ctypes.byref(nullable))
        col["describe"] = [r, buf.value.decode(), t.value, size.value, digits.value, nullable.value]
        for field, number in NUMBERS.items():
            v = ctypes.c_long(-999)
            r = odbc.SQLColAttribute(stmt, c, number, None, 0, None, ctypes.byref(v))
            col[field] = [r, v.value] if r in (0, 1) else [r, state(3, stmt)]
        for field, number in TEXTS.items():
            text, n = ctypes.create_string_buffer(256), ctypes.c_short()
            r = odbc.SQLColAttribute(stmt, c, number, text, 256, ctypes.byref(n), None)
            col[field] = [r, text.value.decode(), n.value] if r in (0, 1) else [r, state(3, stmt)]
        result["columns"].append(col)
    rows = 0
    while rc in (0, 1) and odbc.SQLFetch(stmt) in (0, 1):
        rows += 1
    result["rows"] = rows
    out.append(result)
    odbc.SQLFreeHandle(3, stmt)
odbc.SQLDisconnect(dbc)
print(json.dumps(out))
"""

PYODBC = r"""
import json, sys, pyodbc
cs, calls = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(cs, autocommit=True)
cur = c.cursor()
out = []
for name, args, kwargs in calls:
    rows = getattr(cur, name)(*args, **kwargs).fetchall()
    out.append({"rows": len(rows), "description": [[d[0], d[1].__name__] + list(d[2:]) for d in cur.description]})
print(json.dumps(out))
"""

PROCEDURES = [
    {"schema": "LIB1", "name": "P1", "remarks": "one", "result_sets": 1, "params": [
        {"name": "A", "mode": "IN", "type": "INTEGER", "precision": 10, "scale": 0, "radix": 10, "nullable": "YES"},
        {"name": "E", "mode": "OUT", "type": "CHARACTER VARYING", "ccsid": 37, "length": 20, "octets": 20,
         "nullable": "YES"}]},
]


def number(n):
    return {"int": n}


class EmptyResults(base.ClientsFixture):
    def attach(self):
        lib1 = os.path.join(self.dir, "lib1.db")
        self.host.command(cmd="database", sql=[
            "ATTACH DATABASE '%s' AS LIB1" % lib1,
            "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
            "CREATE UNIQUE INDEX LIB1.T1NAME ON T1 (NAME)",
            "CREATE TABLE LIB1.CHILD (ID INTEGER PRIMARY KEY, PID INTEGER REFERENCES T1 (ID))",
            "CREATE TABLE LIB1.NOKEY (Z INTEGER)"])
        self.host.command(cmd="catviews", usrlibl=["LIB1"])
        self.host.command(cmd="proccatalog", procedures=PROCEDURES)

    def direct(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", CTYPES, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def pyodbc(self, calls, **keys):
        out = self.run_client([base.PYTHON, "-c", PYODBC, self.conn_string(**keys), json.dumps(calls)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def differences(self, full, empty, fields=None):
        """What the empty result describes otherwise than the full one, and
        every attribute the empty result fails to answer."""
        self.assertIn(full["rc"], (0, 1), full)
        self.assertIn(empty["rc"], (0, 1), empty)
        self.assertGreater(full["rows"], 0)
        self.assertEqual(empty["rows"], 0)
        self.assertEqual(len(empty["columns"]), len(full["columns"]))
        out = []
        for number_, (a, b) in enumerate(zip(full["columns"], empty["columns"]), 1):
            out += ["column %d %s: %s without rows, %s with" % (number_, field, b[field], a[field])
                    for field in (fields or a) if b[field] != a[field]]
            # No HY004 or other failure for a column without rows.
            out += ["column %d %s fails: %s" % (number_, field, v) for field, v in b.items() if v[0] not in (0, 1)]
        return out

    # Calls the host answers, with rows and without: (function, arguments
    # with rows, the same call without rows, connection keys).
    CASES = [
        ("SQLTables", [None, "LIB1", "T1", None], [None, "LIB1", "NOSUCH", None], {"CATALOGOPTIONS": "3"}),
        ("SQLTables", [None, "LIB1", "T1", None], [None, "LIB1", "NOSUCH", None], {"CATALOGOPTIONS": "7"}),
        ("SQLTables", [None, "LIB1", "T1", None], [None, "LIB1", "NOSUCH", None],
         {"CATALOGOPTIONS": "3", "DELIMITNAMES": "1"}),
        ("SQLColumns", [None, "LIB1", "T1", None], [None, "LIB1", "NOSUCH", None], {}),
        ("SQLStatistics", [None, "LIB1", "T1", number(0), number(0)],
         [None, "LIB1", "NOSUCH", number(0), number(0)], {"CATALOGOPTIONS": "11"}),
        ("SQLSpecialColumns", [number(1), None, "LIB1", "T1", number(0), number(1)],
         [number(1), None, "LIB1", "NOSUCH", number(0), number(1)], {}),
        ("SQLPrimaryKeys", [None, "LIB1", "T1"], [None, "LIB1", "NOKEY"], {}),
        ("SQLPrimaryKeys", [None, "LIB1", "T1"], [None, "LIB1", "NOKEY"], {"DELIMITNAMES": "1"}),
        ("SQLForeignKeys", [None, None, None, None, "LIB1", "CHILD"], [None, None, None, None, "LIB1", "NOKEY"], {}),
        ("SQLProcedures", [None, "LIB1", "P1"], [None, "LIB1", "NOSUCH"], {}),
        ("SQLProcedureColumns", [None, "LIB1", "P1", None], [None, "LIB1", "NOSUCH", None],
         {"CATALOGOPTIONS": "7"}),
        # Bit 0x10 with 0x04 clear: the raw SELECT whose rows the driver rewrites.
        ("SQLProcedureColumns", [None, "LIB1", "P1", None], [None, "LIB1", "NOSUCH", None],
         {"CATALOGOPTIONS": "19"}),
        ("SQLTablePrivileges", [None, "LIB1", "T1"], [None, "LIB1", "NOSUCH"], {}),
        ("SQLColumnPrivileges", [None, "LIB1", "T1", None], [None, "LIB1", "NOSUCH", None], {}),
        ("SQLGetTypeInfo", [number(12)], [number(-6)], {}),
    ]

    def test_an_empty_result_is_described_as_one_with_rows(self):
        self.attach()
        for name, full, empty, keys in self.CASES:
            with self.subTest(function=name, empty=empty, keys=keys):
                a, b = self.direct([[name, full], [name, empty]], **keys)
                self.assertEqual(self.differences(a, b), [])

    def test_a_table_name_of_nothing_describes_the_columns_without_asking(self):
        """An empty table name is answered without a request: the columns
        keep their ODBC description and every type attribute answers."""
        self.attach()
        cases = [("SQLColumns", [None, "LIB1", "T1", None], [None, "LIB1", "", None], {}),
                 ("SQLStatistics", [None, "LIB1", "T1", number(0), number(0)],
                  [None, "LIB1", "", number(0), number(0)], {"CATALOGOPTIONS": "11"})]
        for name, full, empty, keys in cases:
            with self.subTest(function=name):
                before = len(self.host.events("catalog_request"))
                a, b = self.direct([[name, full], [name, empty]], **keys)
                self.assertEqual(len(self.host.events("catalog_request")) - before, 1)
                self.assertEqual(self.differences(a, b, ["describe", "SQL_DESC_CONCISE_TYPE", "SQL_DESC_NULLABLE"]),
                                 [])

    def test_answers_without_the_host_describe_every_column(self):
        """The privilege functions while CATALOGOPTIONS bit 0x02 is clear and
        procedures over an empty library list answer without the host: each
        column has the name of the host's answer and answers every type
        attribute."""
        self.attach()
        cases = [("SQLTablePrivileges", [None, "LIB1", "T1"], {"CATALOGOPTIONS": "3"}, {"CATALOGOPTIONS": "1"}),
                 ("SQLColumnPrivileges", [None, "LIB1", "T1", None], {"CATALOGOPTIONS": "3"},
                  {"CATALOGOPTIONS": "1"}),
                 ("SQLProcedures", [None, None, None], {}, {})]
        for name, args, full_keys, empty_keys in cases:
            with self.subTest(function=name):
                [full] = self.direct([[name, args]], **full_keys)
                if name == "SQLProcedures":
                    self.host.command(cmd="catviews", usrlibl=[])  # the host's list is empty
                [empty] = self.direct([[name, args]], **empty_keys)
                self.assertEqual(self.differences(full, empty, ["SQL_DESC_NAME"]), [])

    def test_pyodbc_describes_empty_and_full_results_alike(self):
        self.attach()
        pairs = [("tables", {"schema": "LIB1", "table": "T1"}, {"schema": "LIB1", "table": "NOSUCH"}),
                 ("columns", {"schema": "LIB1", "table": "T1"}, {"schema": "LIB1", "table": "NOSUCH"}),
                 ("primaryKeys", {"schema": "LIB1", "table": "T1"}, {"schema": "LIB1", "table": "NOKEY"}),
                 ("foreignKeys", {"foreignSchema": "LIB1", "foreignTable": "CHILD"},
                  {"foreignSchema": "LIB1", "foreignTable": "NOKEY"}),
                 ("statistics", {"schema": "LIB1", "table": "T1"}, {"schema": "LIB1", "table": "NOSUCH"}),
                 ("procedures", {"schema": "LIB1", "procedure": "P1"}, {"schema": "LIB1", "procedure": "NOSUCH"}),
                 ("procedureColumns", {"schema": "LIB1", "procedure": "P1"},
                  {"schema": "LIB1", "procedure": "NOSUCH"})]
        calls = [c for name, full, empty in pairs for c in ([name, [], full], [name, [], empty])]
        # pyodbc takes the type positionally only.
        calls += [["getTypeInfo", [12], {}], ["getTypeInfo", [-6], {}]]
        results = self.pyodbc(calls, CATALOGOPTIONS="11")
        for name, full, empty in zip([c[0] for c in calls[::2]], results[::2], results[1::2]):
            with self.subTest(function=name):
                self.assertGreater(full["rows"], 0)
                self.assertEqual(empty["rows"], 0)
                self.assertEqual(empty["description"], full["description"])


if __name__ == "__main__":
    unittest.main()
