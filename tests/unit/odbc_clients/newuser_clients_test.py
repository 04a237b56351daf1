#!/usr/bin/env python3
"""The driver tried as a new user would: installed by the build's install
step, registered with the odbcinst.ini section the install puts into
<install>/etc, a data source in an odbc.ini of the user's own (ODBCSYSINI,
ODBCINI and a temporary HOME), and used by unixODBC's isql and iusql in
batch mode and by pyodbc against the simulated host. Every value is checked
against Python's own reading of the host's SQLite file: sqlite3 reads it,
decimal, datetime and the codecs say what each client must show."""
import datetime
import decimal
import fcntl
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clients_test import DRIVER_NAME, PASSWORD, PRELOAD, PYTHON, USER, Host  # noqa: E402

BUILD_DIR = os.environ["TQZ_BUILD_DIR"]
INSTALL_DIR = os.environ["TQZ_INSTALL_DIR"]
CMAKE = os.environ.get("TQZ_CMAKE", "cmake")


def install():
    """The project's install step into the folder the build was configured
    for (the driver finds its message files there), under the lock the
    tools' tests take for the same install."""
    with open(os.path.join(BUILD_DIR, ".tools-install.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        out = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", INSTALL_DIR], capture_output=True,
                             text=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError("cmake --install failed: " + out.stdout + out.stderr)


# ---- Python's own reading of the values -----------------------------------

def packed_text(value, scale):
    """A packed decimal as the driver's SQL_C_CHAR text: sign, the integer
    digits without leading zeros, the point and exactly `scale` digits;
    zero is 0 and nothing else."""
    d = decimal.Decimal(value)
    if d == 0:
        return "0"
    sign = "-" if d < 0 else ""
    whole, _, frac = format(d.copy_abs(), "f").partition(".")
    whole = whole.lstrip("0")
    return sign + whole + "." + frac.ljust(scale, "0")[:scale]


def double_text(value):
    """A DOUBLE as text: the shortest that reads back to the same double,
    with a capital E (Python's repr is that shortest text)."""
    return repr(value).upper()


def graphic_pad(text, units):
    """A GRAPHIC value filled with blanks to its length in UTF-16 units."""
    return text + " " * (units - len(text.encode("utf-16-le")) // 2)


def host_timestamp(text):
    """A host timestamp text ("2024-02-29-23.59.58.123456") as datetime."""
    return datetime.datetime.strptime(text, "%Y-%m-%d-%H.%M.%S.%f")


# The table of both directions. Each column: its declared type in the host's
# SQLite (DECIMALTEXT keeps all 31 digits as text), how Python reads the
# stored value back as the client's type, and how isql shows it.
COLUMNS = [
    ("SI", "SMALLINT", int, str),
    ("IG", "INTEGER", int, str),
    ("BG", "BIGINT", int, str),
    ("DE", "DECIMALTEXT(31,5)", lambda v: decimal.Decimal(v).quantize(decimal.Decimal("0.00001"),
                                                                       context=decimal.Context(prec=40)),
     lambda v: packed_text(v, 5)),
    ("FL", "DOUBLE", float, double_text),
    ("CH", "CHAR(8)", lambda v: v.ljust(8), lambda v: v.ljust(8)),
    ("VC", "VARCHAR(40)", lambda v: v, lambda v: v),
    ("GR", "GRAPHIC(8)", lambda v: graphic_pad(v, 8), lambda v: graphic_pad(v, 8)),
    ("VG", "VARGRAPHIC(40)", lambda v: v, lambda v: v),
    ("DA", "DATE", datetime.date.fromisoformat, lambda v: v),
    ("TI", "TIME", lambda v: datetime.time.fromisoformat(v.replace(".", ":")), lambda v: v.replace(".", ":")),
    ("TS", "TIMESTAMP", host_timestamp, lambda v: str(host_timestamp(v).isoformat(" ", "microseconds"))),
    ("VB", "VARBINARY(32)", bytes, lambda v: bytes(v).hex().upper()),
    ("BL", "BLOB(4096)", bytes, lambda v: bytes(v).hex().upper()),
    ("CL", "CLOB(4096)", lambda v: v, lambda v: v),
]
NAMES = [c[0] for c in COLUMNS]
CREATE = "CREATE TABLE RT (K INTEGER, %s)" % ", ".join("%s %s" % (c[0], c[1]) for c in COLUMNS)

# Rows stored by the test in the host's own storage form (host timestamps,
# TIME with points): the results direction.
STORED_ROWS = [
    (1, 7, 123456, 2 ** 40 + 1, "12345678901234567890123456.12345", 2.5, "caf\u00e9", "caf\u00e9 ok",
     "\u4e2d\U0001F600", "\u00e9\u4e2d\U0001F600", "2024-02-29", "13.14.15", "2024-02-29-23.59.58.123456",
     bytes.fromhex("00ff10"), bytes(range(256)) * 3, "CLOB caf\u00e9 " * 50),
    (2, -32768, -2147483648, -(2 ** 63), "-0.50000", -1e100, "", "", "", "", "0001-01-01", "00.00.00",
     "9999-12-31-23.59.59.999999", b"", b"", ""),
    (3, 32767, 2147483647, 2 ** 63 - 1, "0", 0.1 + 0.2, "A", "\u00e9" * 40, "\u00e9", "\U0001F600" * 19,
     "1999-12-31", "23.59.59", "2000-01-01-00.00.00.000001", b"\xff" * 32, b"\x00", "\u00e9"),
    (4,) + (None,) * len(COLUMNS),
]

# Runs the steps of its JSON argument in one connection: each step executes
# its SQL with its parameters and prints one JSON line, the fetched rows
# with each value's Python type, or the exception's class, SQLSTATE and the
# native code pyodbc shows in its text.
PYODBC_STEPS = r'''
import datetime, decimal, json, pyodbc, re, sys
def dec(v):
    if not isinstance(v, dict): return v
    k, x = v["k"], v["v"]
    return {"dec": decimal.Decimal, "ts": datetime.datetime.fromisoformat, "date": datetime.date.fromisoformat,
            "time": datetime.time.fromisoformat, "bytes": bytes.fromhex, "float": float}[k](x)
def enc(v):
    if v is None: return None
    if isinstance(v, bool): return {"k": "bool", "v": v}
    if isinstance(v, int): return {"k": "int", "v": v}
    if isinstance(v, float): return {"k": "float", "v": repr(v)}
    if isinstance(v, decimal.Decimal): return {"k": "dec", "v": str(v)}
    if isinstance(v, str): return {"k": "str", "v": v}
    if isinstance(v, (bytes, bytearray)): return {"k": "bytes", "v": bytes(v).hex()}
    if isinstance(v, datetime.datetime): return {"k": "ts", "v": v.isoformat()}
    if isinstance(v, datetime.date): return {"k": "date", "v": v.isoformat()}
    if isinstance(v, datetime.time): return {"k": "time", "v": v.isoformat()}
    return {"k": type(v).__name__, "v": repr(v)}
c = pyodbc.connect(sys.argv[1], autocommit=True)
cur = c.cursor()
for step in json.loads(sys.argv[2]):
    try:
        cur.execute(step["sql"], *[dec(v) for v in step.get("params", [])])
        out = {"ok": True}
        if cur.description:
            out["rows"] = [[enc(v) for v in row] for row in cur.fetchall()]
        print(json.dumps(out))
    except pyodbc.Error as e:
        native = re.search(r"\((-?\d+)\) \(SQL\w+\)$", e.args[1])
        print(json.dumps({"ok": False, "class": type(e).__name__, "state": e.args[0],
                          "native": int(native.group(1)) if native else None, "text": e.args[1]}))
c.close()
'''


def tag(value):
    """A Python value as PYODBC_STEPS carries it."""
    if value is None:
        return None
    if isinstance(value, float):
        return {"k": "float", "v": repr(value)}
    if isinstance(value, decimal.Decimal):
        return {"k": "dec", "v": str(value)}
    if isinstance(value, (bytes, bytearray)):
        return {"k": "bytes", "v": bytes(value).hex()}
    if isinstance(value, datetime.datetime):
        return {"k": "ts", "v": value.isoformat()}
    if isinstance(value, datetime.date):
        return {"k": "date", "v": value.isoformat()}
    if isinstance(value, datetime.time):
        return {"k": "time", "v": value.isoformat()}
    return value


def untag(value):
    if value is None:
        return None
    k, v = value["k"], value["v"]
    return {"int": int, "float": float, "dec": decimal.Decimal, "str": str, "bytes": bytes.fromhex,
            "ts": datetime.datetime.fromisoformat, "date": datetime.date.fromisoformat,
            "time": datetime.time.fromisoformat}.get(k, lambda x: (k, x))(v)


def python_row(stored):
    """A stored row as pyodbc must return it, by Python's reading."""
    return [stored[0]] + [None if v is None else c[2](v) for c, v in zip(COLUMNS, stored[1:])]


class NewUser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        install()
        cls.driver = os.path.join(INSTALL_DIR, "lib", "libtqzodbc.so")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="newuser.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={USER: PASSWORD})
        self.db_path = os.path.join(self.dir, "host.sqlite3")
        self.host.command(cmd="database", file=self.db_path)
        # The installed section, as it stands, is the user's odbcinst.ini;
        # the data source names it and the simulated host.
        with open(os.path.join(INSTALL_DIR, "etc", "odbcinst.ini"), encoding="utf-8") as f:
            section = f.read()
        self.assertIn("Driver = %s\n" % self.driver, section)
        self.odbc = os.path.join(self.home, "odbc")
        os.makedirs(self.odbc)
        with open(os.path.join(self.odbc, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(section)
        with open(os.path.join(self.odbc, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("[NEWUSER]\nDriver = %s\nSystem = %s\nTimeout = 30\nLoginTimeout = 20\n"
                    % (DRIVER_NAME, self.host.address))

    def env(self, suppressions=None):
        env = dict(os.environ, ODBCSYSINI=self.odbc, ODBCINI=os.path.join(self.odbc, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if PRELOAD:
            env["LD_PRELOAD"] = PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0" + (":suppressions=" + suppressions if suppressions else "")
        return env

    def store(self, rows):
        self.host.command(cmd="database", sql=[CREATE])
        db = sqlite3.connect(self.db_path)
        try:
            db.executemany("INSERT INTO RT VALUES (%s)" % ", ".join(["?"] * (len(COLUMNS) + 1)), rows)
            db.commit()
        finally:
            db.close()

    def sqlite_rows(self, sql):
        db = sqlite3.connect(self.db_path)
        try:
            return db.execute(sql).fetchall()
        finally:
            db.close()

    def steps(self, steps, options=""):
        out = subprocess.run([PYTHON, "-c", PYODBC_STEPS, "DSN=NEWUSER;UID=%s;PWD=%s;%s" % (USER, PASSWORD, options),
                              json.dumps(steps)], capture_output=True, text=True, env=self.env(), timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr[-3000:])
        return [json.loads(line) for line in out.stdout.splitlines()]

    # ---- isql and iusql ---------------------------------------------------

    def expected_lines(self):
        """isql's delimited rows as Python formats the SQLite file by type:
        NULL is an empty field."""
        lines = []
        for row in self.sqlite_rows("SELECT K, %s FROM RT ORDER BY K" % ", ".join(NAMES)):
            fields = [str(row[0])] + ["" if v is None else c[3](v) for c, v in zip(COLUMNS, row[1:])]
            lines.append("|".join(fields))
        return lines

    def test_isql_and_iusql_print_the_rows_sqlite_holds_formatted_by_type(self):
        self.store(STORED_ROWS)
        query = "SELECT K, %s FROM RT ORDER BY K\n" % ", ".join(NAMES)
        want = self.expected_lines()
        # iusql copies overlapping strings with strncpy in its own code; the
        # sanitizer's check is relaxed for calls from iusql only (the driver
        # and isql run fully checked).
        suppressions = os.path.join(self.dir, "iusql.supp")
        with open(suppressions, "w") as f:
            f.write("interceptor_via_lib:iusql\n")
        # isql prints the driver's narrow text (UTF-8 here); iusql reads
        # UTF-16 and prints the low byte of each unit as a C string (so a
        # unit ending in 0x00 ends the field).
        def low_bytes(field):
            units = struct.unpack("<%dH" % (len(field.encode("utf-16-le")) // 2), field.encode("utf-16-le"))
            shown = bytes(u & 0xFF for u in units).split(b"\0")[0]
            # iusql has no -L: it reads 300 characters at most and prints
            # nothing of a value that did not fit (isql marks it "...").
            return shown if len(units) <= 300 else b""

        clients = (("isql", ["-L4000"], None, lambda line: [f.encode("utf-8") for f in line.split("|")]),
                   ("iusql", [], suppressions, lambda line: [low_bytes(f) for f in line.split("|")]))
        for client, options, supp, shown in clients:
            with self.subTest(client=client):
                out = subprocess.run([client, "-b", "-d|"] + options + ["NEWUSER", USER, PASSWORD],
                                     input=query.encode(), capture_output=True, env=self.env(supp), timeout=300)
                self.assertEqual(out.returncode, 0, out.stdout + out.stderr[-3000:])
                self.assertEqual(out.stderr, b"")
                got = out.stdout.split(b"\n")
                self.assertEqual(got[-1], b"")
                self.assertEqual(len(got) - 1, len(want), out.stdout)
                for g, w in zip(got, want):
                    self.assertEqual(g.split(b"|"), shown(w))

    # ---- pyodbc -----------------------------------------------------------

    def assert_rows_equal(self, got, want, what):
        self.assertEqual(len(got), len(want), what)
        for g, w in zip(got, want):
            for name, gv, wv in zip(["K"] + NAMES, g, w):
                self.assertEqual(gv, wv, "%s: row K=%s column %s" % (what, w[0], name))
                self.assertIs(type(gv), type(wv), "%s: row K=%s column %s" % (what, w[0], name))

    def select_all(self):
        results = self.steps([{"sql": "SELECT K, %s FROM RT ORDER BY K" % ", ".join(NAMES)}])
        self.assertTrue(results[0]["ok"], results)
        return [[untag(v) for v in row] for row in results[0]["rows"]]

    def test_pyodbc_reads_every_type_and_null_as_sqlite_holds_them(self):
        self.store(STORED_ROWS)
        want = [python_row(r) for r in self.sqlite_rows("SELECT K, %s FROM RT ORDER BY K" % ", ".join(NAMES))]
        self.assert_rows_equal(self.select_all(), want, "results")
        # A query with markers: the values choose the rows.
        results = self.steps([{"sql": "SELECT K, %s FROM RT WHERE K = ? OR VG = ? ORDER BY K" % ", ".join(NAMES),
                               "params": [3, "\u00e9\u4e2d\U0001F600"]}])
        self.assertTrue(results[0]["ok"], results)
        self.assert_rows_equal([[untag(v) for v in row] for row in results[0]["rows"]], [want[0], want[2]],
                               "rows chosen by parameters")

    def test_pyodbc_parameters_of_every_type_and_null_reach_sqlite_and_come_back(self):
        self.host.command(cmd="database", sql=[CREATE])
        values = [python_row(r) for r in STORED_ROWS]
        sql = "INSERT INTO RT (K, %s) VALUES (%s)" % (", ".join(NAMES), ", ".join(["?"] * (len(NAMES) + 1)))
        # A datetime goes as text: pyodbc sends a datetime's microseconds
        # only to a driver whose SQLGetTypeInfo reports a TIMESTAMP column
        # size of 26 (see the test below).
        ts = 1 + NAMES.index("TS")
        results = self.steps([{"sql": sql, "params": [tag(v) for v in row[:ts]]
                               + [None if row[ts] is None else row[ts].isoformat(" ")] + [tag(v) for v in row[ts + 1:]]}
                              for row in values])
        self.assertEqual(results, [{"ok": True}] * len(values), results)
        stored = [python_row(r) for r in self.sqlite_rows("SELECT K, %s FROM RT ORDER BY K" % ", ".join(NAMES))]
        self.assert_rows_equal(stored, values, "stored by parameters")
        self.assert_rows_equal(self.select_all(), values, "read back")

    # pyodbc sizes a datetime parameter by the driver's SQLGetTypeInfo row
    # of TIMESTAMP: with too small a size it would drop the fraction itself.
    def test_a_datetime_parameter_keeps_its_microseconds(self):
        self.host.command(cmd="database", sql=["CREATE TABLE T6 (TS TIMESTAMP)"])
        when = datetime.datetime(2024, 2, 29, 23, 59, 58, 123456)
        results = self.steps([{"sql": "INSERT INTO T6 (TS) VALUES (?)", "params": [tag(when)]},
                              {"sql": "SELECT TS FROM T6"}])
        self.assertEqual([untag(v) for v in results[1]["rows"][0]], [when], results)

    def test_pyodbc_raises_the_exception_class_of_each_sqlstate_with_the_native_code(self):
        self.host.command(cmd="database", sql=[
            "CREATE TABLE E (K INTEGER PRIMARY KEY, N VARCHAR(10) NOT NULL, S SMALLINT)",
            "INSERT INTO E (K, N, S) VALUES (1, 'one', 1)"])
        cases = [  # (what, SQL, parameters, class, SQLSTATE, native code)
            ("duplicate key", "INSERT INTO E (K, N) VALUES (1, 'again')", [], "IntegrityError", "23000", -803),
            ("null into NOT NULL", "INSERT INTO E (K, N) VALUES (?, ?)", [2, None], "IntegrityError", "23000",
             -407),
            ("missing table", "SELECT * FROM NOSUCHTABLE", [], "ProgrammingError", "42S02", -204),
            ("syntax", "SELEC K FROM E", [], "ProgrammingError", "42000", -104),
            ("SMALLINT overflow", "INSERT INTO E (K, N, S) VALUES (3, 'x', ?)", [70000], "DataError", "22003",
             30018),
            # CCSID 37 has no 中: refused, never stored with a substitute,
            # whether it comes as a value or in the statement's text.
            ("no equivalent in the column's CCSID", "INSERT INTO E (K, N) VALUES (4, ?)", ["a\u4e2db"],
             "DataError", "22018", 30290),
            ("no equivalent in the statement's CCSID", "INSERT INTO E (K, N) VALUES (5, '\u4e2d')", [],
             "DataError", "22018", 30270),
            ("no equivalent in a query's text", "SELECT K FROM E WHERE N = '\u4e2d'", [], "DataError", "22018",
             30270),
        ]
        results = self.steps([{"sql": sql, "params": params} for _, sql, params, *_ in cases])
        self.assertEqual(len(results), len(cases), results)
        for (what, _, _, cls, state, native), got in zip(cases, results):
            with self.subTest(what):
                self.assertFalse(got["ok"], got)
                self.assertEqual((got["class"], got["state"], got["native"]), (cls, state, native), got["text"])
        # Nothing of the failed statements reached the table.
        self.assertEqual(self.sqlite_rows("SELECT K, N, S FROM E"), [(1, "one", 1)])
        # With UnicodeSQL the same text goes whole.
        results = self.steps([{"sql": "INSERT INTO E (K, N) VALUES (5, '\u4e2d\U0001F600')"}], "UNICODESQL=1")
        self.assertEqual(results, [{"ok": True}])
        self.assertEqual(self.sqlite_rows("SELECT N FROM E WHERE K = 5"), [("\u4e2d\U0001F600",)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
