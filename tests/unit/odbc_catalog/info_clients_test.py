#!/usr/bin/env python3
"""SQLGetInfo and SQLGetTypeInfo as real clients reach them through
unixODBC's driver manager: pyodbc's getinfo() and getTypeInfo(), and the
narrow and W forms of SQLGetInfo called with ctypes on libodbc, against the
simulated host, whose server level each test sets."""
import ctypes
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test as base  # noqa: E402  (the host and the ini files of the client tests)

GETINFO = r"""
import json, sys, pyodbc
cs, types = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(cs, autocommit=True)
out = {}
for t in types:
    try:
        out[str(t)] = c.getinfo(t)
    except pyodbc.Error as e:
        out[str(t)] = "error " + e.args[0]
print(json.dumps(out))
"""

TYPEINFO = r"""
import json, sys, pyodbc
cs, calls = sys.argv[1], json.loads(sys.argv[2])
c = pyodbc.connect(cs, autocommit=True)
cur = c.cursor()
out = []
for t in calls:
    try:
        rows = cur.getTypeInfo(t).fetchall()
        out.append({"rows": [list(r) for r in rows], "names": [d[0] for d in cur.description]})
    except pyodbc.Error as e:
        out.append({"error": e.args[0]})
print(json.dumps(out))
"""

# SQLGetInfo's narrow and W forms through the driver manager, buffer sizes
# given by the test; each answer as hex bytes with its length and SQLSTATE.
RAW = r"""
import ctypes, json, sys
cs, calls = sys.argv[1], json.loads(sys.argv[2])
odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
env, dbc = H(), H()
assert odbc.SQLAllocHandle(1, None, ctypes.byref(env)) == 0
odbc.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0)
assert odbc.SQLAllocHandle(2, env, ctypes.byref(dbc)) == 0
text = cs.encode()
rc = odbc.SQLDriverConnect(dbc, None, text, len(text), None, 0, None, 0)
assert rc in (0, 1), rc
out = []
for wide, info, size in calls:
    buf = ctypes.create_string_buffer(b"\x55" * 64, 64)
    length = ctypes.c_short(-7)
    fn = odbc.SQLGetInfoW if wide else odbc.SQLGetInfo
    fn.argtypes = [H, ctypes.c_ushort, ctypes.c_void_p, ctypes.c_short, ctypes.POINTER(ctypes.c_short)]
    rc = fn(dbc, info, buf, size, ctypes.byref(length))
    state = ctypes.create_string_buffer(6)
    native = ctypes.c_int()
    msg = ctypes.create_string_buffer(512)
    ml = ctypes.c_short()
    odbc.SQLGetDiagRec(2, dbc, 1, state, ctypes.byref(native), msg, 512, ctypes.byref(ml))
    out.append({"rc": rc, "length": length.value, "bytes": buf.raw.hex(), "state": state.value.decode()})
odbc.SQLDisconnect(dbc)
print(json.dumps(out))
"""

LEVEL71 = ["XML", "DBCLOB() CCSID 13488", "DBCLOB() CCSID 1200", "VARGRAPHIC() CCSID 13488",
           "VARGRAPHIC() CCSID 1200", "GRAPHIC() CCSID 13488", "GRAPHIC() CCSID 1200", "BIGINT", "BLOB",
           "VARCHAR() FOR BIT DATA", "CHAR() FOR BIT DATA", "CLOB", "CHAR", "NUMERIC", "DECIMAL", "INTEGER",
           "SMALLINT", "FLOAT", "REAL", "DOUBLE", "VARCHAR", "DATE", "TIME", "TIMESTAMP"]
# The ODBC codes of those types, from the standard's headers (not from the driver).
ODBC_TYPES = {"XML": -370, "BIGINT": -5, "BLOB": -4, "CLOB": -1, "CHAR": 1, "NUMERIC": 2, "DECIMAL": 3,
              "INTEGER": 4, "SMALLINT": 5, "FLOAT": 6, "REAL": 7, "DOUBLE": 8, "VARCHAR": 12, "DATE": 91,
              "TIME": 92, "TIMESTAMP": 93, "BOOLEAN": -7, "DATALINK": 12, "ROWID": -3}


class InfoClients(base.ClientsFixture):
    def level(self, text):
        self.host.command(cmd="database", level_text=text)

    def run_json(self, program, payload, **keys):
        out = self.run_client([base.PYTHON, "-c", program, self.conn_string(**keys), json.dumps(payload)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def test_getinfo_answers_follow_the_connection_keywords(self):
        plain = self.run_json(GETINFO, [17, 41, 29, 105, 167, 168, 10005, 89, 94, 14])
        self.assertEqual(plain["17"], "Strada/Velk SQL")
        self.assertEqual(plain["41"], ".")
        self.assertEqual(plain["29"], '"')
        self.assertEqual(plain["105"], 2097152)
        self.assertEqual(plain["167"], 583)
        self.assertEqual(plain["168"], 4225)
        self.assertEqual(plain["10005"], 18)
        self.assertEqual(plain["89"].split(",")[:3], ["CCSID", "COLLECTION", "COMMENT"])
        self.assertEqual(plain["94"], " \"%&'*+,|-./:;<=>?$@#")
        self.assertEqual(plain["14"], "\\")
        keyed = self.run_json(GETINFO, [41, 29, 105, 167, 168], NAM="1", DELIMITNAMES="1", UNICODESQL="1",
                              DEBUG="32")
        self.assertEqual(keyed["41"], "/")
        self.assertEqual(keyed["29"], " ")
        self.assertEqual(keyed["105"], 1048576)
        self.assertEqual(keyed["167"], 58311)
        self.assertEqual(keyed["168"], 18675)

    def test_narrow_and_wide_getinfo_through_the_driver_manager(self):
        calls = [[0, 173, 64], [1, 173, 64], [0, 1750, 64], [1, 10005, 64], [0, 17, 6], [1, 17, 12],
                 [0, 17, -1], [1, 17, -2], [0, 10004, 64]]
        out = self.run_json(RAW, calls)
        refused_narrow, refused_wide, cost, ident, cut_narrow, cut_wide, neg_narrow, neg_wide, empty = out
        for r in (refused_narrow, refused_wide):
            self.assertEqual((r["rc"], r["state"]), (-1, "HY096"), r)
        self.assertEqual(cost["rc"], 0)
        self.assertEqual((cost["length"], cost["bytes"][:8]), (4, "00000000"))
        self.assertEqual((ident["length"], ident["bytes"][:4]), (2, "1200"))
        # Cut: 01004, the whole length, the buffer's room filled and terminated, nothing after it.
        self.assertEqual((cut_narrow["rc"], cut_narrow["state"], cut_narrow["length"]), (1, "01004", 15))
        self.assertEqual(bytes.fromhex(cut_narrow["bytes"])[:7], b"Strad\x00\x55")
        self.assertEqual((cut_wide["rc"], cut_wide["state"], cut_wide["length"]), (1, "01004", 30))
        self.assertEqual(bytes.fromhex(cut_wide["bytes"])[:14], "Strad".encode("utf-16-le") + b"\x00\x00\x55\x55")
        for r in (neg_narrow, neg_wide):
            self.assertEqual((r["rc"], r["state"]), (-1, "HY090"), r)
            self.assertEqual(r["bytes"][:2], "55")
        self.assertEqual((empty["rc"], empty["length"], empty["bytes"][:4]), (0, 0, "0055"))

    def test_get_type_info_at_level_71_gives_the_24_rows_in_order(self):
        [result] = self.run_json(TYPEINFO, [0])
        self.assertEqual([n.upper() for n in result["names"]], [
            "TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS", "NULLABLE",
            "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE", "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE",
            "LOCAL_TYPE_NAME", "MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
            "NUM_PREC_RADIX", "INTERVAL_PRECISION"])
        rows = result["rows"]
        self.assertEqual([r[0] for r in rows], LEVEL71)
        self.assertEqual([r[12] for r in rows], LEVEL71)
        for r in rows:
            if r[0] in ODBC_TYPES:
                self.assertEqual(r[1], ODBC_TYPES[r[0]], r)
            self.assertIsNone(r[18], r)
        by_name = {r[0]: r for r in rows}
        self.assertEqual(by_name["NUMERIC"][5], "precision,scale")
        self.assertEqual(by_name["BLOB"][3:5], ["BLOB(X'", "')"])
        self.assertIsNone(by_name["TIMESTAMP"][5])
        self.assertEqual(by_name["TIMESTAMP"][13:17], [0, 12, 9, 3])
        self.assertIsNone(by_name["INTEGER"][3])
        self.assertEqual(by_name["INTEGER"][9], 0)
        self.assertIsNone(by_name["CHAR"][9])

    def test_host_levels_and_settings_choose_the_rows(self):
        self.level("V7R5M00010")
        [levelled] = self.run_json(TYPEINFO, [0])
        names = [r[0] for r in levelled["rows"]]
        self.assertEqual(names, LEVEL71[:7] + ["BOOLEAN"] + LEVEL71[7:])
        self.level("V9R9M00010")
        [top] = self.run_json(TYPEINFO, [0])
        names = [r[0] for r in top["rows"]]
        self.assertEqual(names.index("ROWID"), names.index("VARCHAR() FOR BIT DATA") + 1)
        self.assertEqual(names.index("DATALINK"), names.index("VARCHAR") + 1)
        self.level("V7R1M00010")
        binary = self.run_json(TYPEINFO, [-3, -2], HEXPARSEROPT="1")
        self.assertEqual([[r[0], r[3]] for r in binary[0]["rows"]], [["VARBINARY", "VARBINARY(X'"]])
        self.assertEqual([[r[0], r[3]] for r in binary[1]["rows"]], [["BINARY", "BINARY(X'"]])
        graphic = self.run_json(TYPEINFO, [12, -1, 14], GRAPHIC="1")
        self.assertEqual([r[0] for r in graphic[0]["rows"]], ["VARCHAR", "VARGRAPHIC"])
        self.assertEqual([r[0] for r in graphic[1]["rows"]], ["CLOB", "DBCLOB"])
        self.assertEqual(graphic[2], {"error": "HY004"})


if __name__ == "__main__":
    unittest.main()
