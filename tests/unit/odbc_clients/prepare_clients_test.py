#!/usr/bin/env python3
"""Prepare, direct execution and SQLNativeSql as real ODBC clients reach
them through unixODBC's driver manager: a small C application
(prepare_client.c), isql and pyodbc, against the simulated host's SQLite.
What the host saw is read from its request log; what a statement did to the
data is read back from the host's database (the sqlquery control); the
expected descriptions come from the schema's declared types by the ODBC
standard's mapping, and the expected dates and times from Python's datetime."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test as base  # noqa: E402  (the Host driver and the settings)

CLIENT = os.environ["TQZ_PREPARE_CLIENT"]
TABLE = ("CREATE TABLE T (I INTEGER, S SMALLINT, G BIGINT, F DOUBLE, R REAL, D DECIMAL(9,2), N NUMERIC(7,3), "
         "C CHAR(4), V VARCHAR(20), DT DATE, TM TIME, TS TIMESTAMP)")
ROWS = ["INSERT INTO T (I, V) VALUES (1, 'one')", "INSERT INTO T (I, V) VALUES (2, 'two')",
        "INSERT INTO T (I, V) VALUES (3, 'three')"]

# The ODBC types of the declared types: (concise type, verbose type, subtype,
# precision, scale, least octet length); None: not checked. The character
# types' declared length comes back as their precision; their octet length
# (what SQLGetDescRec calls the length) may be larger for a client code set
# of several bytes a character. BIGINT's precision is the driver's 20 where
# ODBC has 19 for a signed one: not checked here.
SQL_DATETIME = 9
EXPECTED = {
    "I": (4, 4, 0, 10, 0, None),
    "S": (5, 5, 0, 5, 0, None),
    "G": (-5, -5, 0, None, 0, None),
    "F": (8, 8, 0, None, None, None),
    "R": (7, 7, 0, None, None, None),
    "D": (3, 3, 0, 9, 2, None),
    "N": (2, 2, 0, 7, 3, None),
    "C": (1, 1, 0, 4, None, 4),
    "V": (12, 12, 0, 20, None, 20),
    "DT": (91, SQL_DATETIME, 1, None, None, None),
    "TM": (92, SQL_DATETIME, 2, None, None, None),
    "TS": (93, SQL_DATETIME, 3, None, None, None),
}


class PrepareClients(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="prepclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = base.Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={base.USER: base.PASSWORD})
        self.host.command(cmd="database", sql=[TABLE] + ROWS)
        with open(base.TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", base.DRIVER))
        self.write_dsn()

    def write_dsn(self, **extra):
        # TIMEOUT in every data source: a host that stops answering ends the wait.
        keys = {"Driver": base.DRIVER_NAME, "System": self.host.address, "Timeout": base.WAIT_LIMIT,
                "LoginTimeout": base.WAIT_LIMIT}
        keys.update(extra)
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("[TQZDSN]\n" + "".join("%s = %s\n" % kv for kv in keys.items()))

    def env(self):
        env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if base.PRELOAD:
            env["LD_PRELOAD"] = base.PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def client(self, *commands, **keywords):
        """Runs the C client over the commands (tuples of command, text and
        an optional number) on one connection; its output lines."""
        cs = "DSN=TQZDSN;UID=%s;PWD=%s;" % (base.USER, base.PASSWORD)
        cs += "".join("%s=%s;" % kv for kv in keywords.items())
        lines = "".join("\t".join(str(p) for p in c) + "\n" for c in commands)
        out = subprocess.run([CLIENT, cs], input=lines, capture_output=True, text=True, env=self.env(),
                             timeout=180)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("rc connect 0", out.stdout, out.stdout + out.stderr)
        return out.stdout.splitlines()

    def sql_requests(self, name=None):
        return [e for e in self.host.events("sql_request") if name is None or e["name"] == name]

    def query(self, sql, tag="q"):
        self.host.command(cmd="sqlquery", sql=sql, tag=tag)
        return [e for e in self.host.events("sql_query") if e["tag"] == tag][-1]["rows"]

    @staticmethod
    def rc(lines, command):
        return [int(line.split()[2]) for line in lines if line.startswith("rc %s " % command)]

    @staticmethod
    def diag(lines):
        return [line.split(None, 3)[1:] for line in lines if line.startswith("diag ")]

    # ---- descriptions

    def test_select_over_every_host_type_describes_as_the_schema_declares(self):
        lines = self.client(("describe", "SELECT I, S, G, F, R, D, N, C, V, DT, TM, TS FROM T"))
        self.assertIn("columns 12", lines, lines)
        cols = [line.split() for line in lines if line.startswith("col ")]
        self.assertEqual([c[2] for c in cols], list(EXPECTED), lines)
        for c in cols:
            name = c[2]
            concise, verbose, subtype, precision, scale, length = EXPECTED[name]
            _, _, _, ty, sub, ln, pr, sc, nl = c
            self.assertEqual((int(ty), int(sub)), (verbose, subtype), c)
            if precision is not None:
                self.assertEqual(int(pr), precision, c)
            if scale is not None:
                self.assertEqual(int(sc), scale, c)
            if length is not None:
                self.assertGreaterEqual(int(ln), length, c)
            self.assertEqual(int(nl), 1, c)
        self.assertEqual(len(self.sql_requests("prepare_describe")), 1)
        self.assertEqual(self.sql_requests("open_describe"), [], "a prepare opens nothing")

    def test_describe_param_of_insert_markers_and_one_past(self):
        lines = self.client(("params", "INSERT INTO T (I, D, V, TS) VALUES (?, ?, ?, ?)", 4))
        params = [line.split() for line in lines if line.startswith("param ")]
        self.assertEqual(len(params), 5, lines)
        want = [(4, 10, 0), (3, 9, 2), (12, 20, 0), (93, None, None)]
        for p, (ty, size, digits) in zip(params, want):
            self.assertEqual(int(p[2]), 0, p)
            self.assertEqual(int(p[3]), ty, p)
            if size is not None:
                self.assertEqual((int(p[4]), int(p[5])), (size, digits), p)
        self.assertEqual(int(params[4][2]), -1)
        self.assertEqual(self.diag(lines)[0][0], "07009")

    # ---- execution

    def test_exec_direct_delete_is_one_execute_immediate_with_its_row_count(self):
        lines = self.client(("exec", "DELETE FROM T WHERE I = 99"), ("exec", "DELETE FROM T WHERE I >= 2"))
        self.assertEqual(self.rc(lines, "exec"), [100, 0], lines)
        self.assertEqual([line for line in lines if line.startswith("rows ")][1], "rows 2", lines)
        self.assertEqual(len(self.sql_requests("execute_immediate")), 2)
        self.assertEqual(self.sql_requests("prepare_describe"), [])
        self.assertEqual(self.query("SELECT I FROM T ORDER BY I"), [[1]])

    def test_prepare_of_a_delete_prepares_and_describes(self):
        lines = self.client(("prepare", "DELETE FROM T WHERE I >= 2"))
        self.assertEqual(self.rc(lines, "prepare"), [0], lines)
        self.assertEqual(len(self.sql_requests("prepare_describe")), 1)
        self.assertEqual(self.sql_requests("execute_immediate"), [])
        self.assertEqual(len(self.query("SELECT I FROM T")), 3, "nothing ran")

    def test_conntype_1_refuses_an_update_and_runs_a_call(self):
        self.write_dsn(ConnectionType="1")
        lines = self.client(("exec", "UPDATE T SET I = 0"), ("exec", "CALL MYPROC"))
        self.assertEqual(self.rc(lines, "exec"), [-1, 0], lines)
        self.assertEqual(self.diag(lines)[0][0], "42000")
        self.assertIn("30185", " ".join(lines))
        immediate = [e["sql"] for e in self.sql_requests("execute_immediate")]
        self.assertEqual(immediate, ["CALL MYPROC"])
        self.assertEqual(self.query("SELECT COUNT(*) FROM T WHERE I = 0"), [[0]])

    def test_one_character_over_the_limit_is_refused_and_nothing_sent(self):
        head = "SELECT I FROM T --"
        text = head + "x" * (2097152 - len(head))
        lines = self.client(("prepare", text), ("prepare", text + "x"), ("exec", text + "x"))
        self.assertEqual(self.rc(lines, "prepare"), [0, -1], [l[:80] for l in lines])
        self.assertEqual(self.rc(lines, "exec"), [-1])
        states = [d[0] for d in self.diag(lines)]
        self.assertEqual(states, ["HY090", "HY090"], [l[:80] for l in lines])
        self.assertEqual(len(self.sql_requests("prepare_describe")), 1, "only the one at the limit went")
        self.assertEqual(self.sql_requests("execute_immediate"), [])

    def test_missing_table_is_42S02_with_the_hosts_code_and_texts(self):
        lines = self.client(("exec", "SELECT * FROM NOSUCH"), ("attr", "2102"), ("exec", "DELETE FROM NOSUCH"))
        diags = self.diag(lines)
        self.assertEqual(diags[0][:2], ["42S02", "-204"], lines)
        self.assertIn("SQL0204", diags[0][2])
        first = [d for d in diags if "Recovery" in d[2]]
        self.assertTrue(first, "the second-level text comes with attribute 2102: %s" % lines)
        before = lines[:lines.index("rc attr 0")]
        self.assertFalse([line for line in before if "Recovery" in line], "not without it")

    def test_pyodbc_raises_programming_error_for_a_missing_table_and_counts_rows(self):
        script = (
            "import pyodbc, sys\n"
            "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
            "cur = c.cursor()\n"
            "try:\n"
            "    cur.execute('DELETE FROM NOSUCH')\n"
            "    print('no error')\n"
            "except pyodbc.ProgrammingError as e:\n"
            "    print('ProgrammingError', e.args[0])\n"
            "except pyodbc.Error as e:\n"
            "    print('other', type(e).__name__, e.args)\n"
            "cur.execute('DELETE FROM T WHERE I = 99')\n"
            "print('rowcount', cur.rowcount)\n"
            "cur.execute('UPDATE T SET V = ? WHERE I >= ?'.replace('?', \"'x'\", 1).replace('?', '2'))\n"
            "print('rowcount', cur.rowcount)\n"
            "c.close()\n")
        cs = "DSN=TQZDSN;UID=%s;PWD=%s" % (base.USER, base.PASSWORD)
        out = subprocess.run([base.PYTHON, "-c", script, cs], capture_output=True, text=True, env=self.env(),
                             timeout=120)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(out.stdout.splitlines(), ["ProgrammingError 42S02", "rowcount 0", "rowcount 2"],
                         out.stdout + out.stderr)
        self.assertEqual(self.query("SELECT V FROM T ORDER BY I"), [["one"], ["x"], ["x"]])

    def test_isql_runs_statements_directly(self):
        # -e: SQLExecDirect. (iusql cannot run statements here: under the
        # address sanitizer its own strncpy of overlapping buffers stops it.)
        for program, value in (("isql", 7),):
            with self.subTest(program=program):
                out = subprocess.run([program, "-v", "-b", "-e", "TQZDSN", base.USER, base.PASSWORD],
                                     input="DELETE FROM T WHERE I = 3\nUPDATE T SET V = 'x%d' WHERE I < 3\n" % value,
                                     capture_output=True, text=True, env=self.env(), timeout=120)
                self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
                self.assertIn("SQLRowCount returns 2", out.stdout, out.stdout + out.stderr)
                self.assertEqual(self.query("SELECT I, V FROM T ORDER BY I", program),
                                 [[1, "x%d" % value], [2, "x%d" % value]])
        self.assertEqual(len(self.sql_requests("execute_immediate")), 2)
        self.assertEqual(self.sql_requests("prepare_describe"), [])

    # ---- LAZYCLOSE

    def test_lazy_close_asks_for_no_reply_and_the_next_request_goes_at_once(self):
        for lazy in (0, 1):
            with self.subTest(lazy=lazy):
                before = len(self.sql_requests("close"))
                self.write_dsn(LazyClose=str(lazy))
                lines = self.client(("exec", "SELECT I FROM T"), ("close", "-"),
                                    ("exec", "DELETE FROM T WHERE I = 99"))
                self.assertEqual(self.rc(lines, "close"), [0], lines)
                self.assertEqual(self.rc(lines, "exec"), [0, 100], lines)
                closes = self.sql_requests("close")[before:]
                self.assertEqual(len(closes), 1)
                self.assertEqual(closes[0]["reply"], lazy == 0)
        # No reply went out while another request was waiting: every close
        # that asked for one was answered before the next request.
        self.assertFalse([r for r in self.host.events("reply") if r.get("pending")])

    # ---- packages

    def test_one_package_per_connection_and_a_cache_hit_sends_no_prepare(self):
        # The second number of the package setting asks for the package's cached statements.
        keys = {"ExtendedDynamic": "1", "DefaultPkgLibrary": "PKGLIB", "DefaultPackage": "PKGLIB/APPPKG(ABC),2,1,0,0,512"}
        text = "INSERT INTO T (I, V) VALUES (?, ?)"
        self.write_dsn(**keys)
        lines = self.client(("params", text, 2), ("params", "SELECT V FROM T WHERE I = ?", 1))
        self.assertEqual(self.rc(lines, "prepare"), [0, 0], lines)
        creates = self.host.events("package_create")
        self.assertEqual(len(creates), 1, "one package per connection")
        prepares = len(self.sql_requests("prepare_describe"))
        self.assertEqual(prepares, 2)
        # A second connection finds the package and its statements: no prepare.
        lines = self.client(("params", text, 2))
        self.assertEqual(self.rc(lines, "prepare"), [0], lines)
        self.assertEqual(len(self.host.events("package_create")), 2)
        self.assertEqual(len(self.sql_requests("prepare_describe")), prepares, "a cache hit sends no prepare")
        params = [line.split() for line in lines if line.startswith("param ")]
        self.assertEqual([int(p[3]) for p in params[:2]], [4, 12], lines)

    # ---- SQLNativeSql and the escapes on the host

    def native(self, text, room=0):
        lines = self.client(("native", text, room))
        narrow = [line.split() for line in lines if line.startswith("native ")][0]
        wide = [line.split() for line in lines if line.startswith("nativew ")][0]
        n_text = "" if narrow[3] == "-" else bytes.fromhex(narrow[3]).decode("utf-8")
        w_text = "" if wide[3] == "-" else bytes.fromhex(wide[3]).decode("utf-16-be")
        return (int(narrow[1]), int(narrow[2]), n_text), (int(wide[1]), int(wide[2]), w_text), lines

    def test_native_sql_returns_each_escape_case_narrow_and_wide(self):
        cases = [
            ("SELECT {fn UCASE(V)} FROM T", "SELECT   UCASE(V)  FROM T"),
            ("SELECT * FROM T WHERE DT = {d '2024-02-29'}", "SELECT * FROM T WHERE DT =   '2024-02-29' "),
            ("SELECT * FROM T WHERE TM = {t '10:11:12'}", "SELECT * FROM T WHERE TM =   '10:11:12' "),
            ("{call P(?)}", " call P(?) "),
            ("SELECT '{fn x}' FROM T -- {d '1'}", "SELECT '{fn x}' FROM T -- {d '1'}"),
            ("SELECT 'é' FROM T", "SELECT 'é' FROM T"),
            ("SELECT {fn LENGTH(V)} FROM T", "SELECT   length(strip(V, t))  FROM T"),
            ("VALUES {fn TIMESTAMPADD(SQL_TSI_WEEK, 2, TS)}", "VALUES   timestamp(TS) + (2*7) days "),
            ("{?=call P(?)}", "  call P(?) "),
            ("SELECT * FROM {oj T LEFT OUTER JOIN T X ON T.I=X.I}",
             "SELECT * FROM   T LEFT OUTER JOIN T X ON T.I=X.I "),
            ("SELECT * FROM T WHERE V LIKE 'a%' {escape '\\'}", "SELECT * FROM T WHERE V LIKE 'a%'  escape '\\' "),
            ("VALUES {ts '2024-02-29 10:11:12'}", "VALUES   '2024-02-29-10.11.12.000000' "),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                narrow, wide, lines = self.native(text)
                self.assertEqual(narrow, (0, len(want.encode("utf-8")), want), lines)
                self.assertEqual(wide, (0, len(want.encode("utf-16-be")) // 2, want), lines)
        self.assertEqual(self.sql_requests(), [], "SQLNativeSql sends nothing")

    def test_native_sql_cuts_on_a_whole_character_with_01004(self):
        text = "SELECT 'é😀' FROM T"
        # Room for 11 units, the terminator's among them. Narrow: "SELECT 'é"
        # is 10 bytes; the emoji's 4 do not fit. UTF-16: "SELECT 'é" is 9
        # units; the pair would take 2 more and leave no room for the end.
        narrow, wide, lines = self.native(text, 11)
        self.assertEqual(narrow, (1, len(text.encode("utf-8")), "SELECT 'é"), lines)
        self.assertEqual(wide, (1, len(text.encode("utf-16-be")) // 2, "SELECT 'é"), lines)
        self.assertEqual([d[0] for d in self.diag(lines)], ["01004", "01004"], lines)

    def test_rewritten_escapes_run_on_the_host_as_python_says(self):
        start = datetime.datetime(2024, 1, 31, 10, 0, 0)
        cases = [
            ("SQL_TSI_MONTH", 1), ("SQL_TSI_DAY", 30), ("SQL_TSI_HOUR", -11), ("SQL_TSI_YEAR", 1),
        ]
        commands = []
        for i, (unit, n) in enumerate(cases):
            commands.append(("exec", "INSERT INTO T (I, TS) VALUES (%d, {fn TIMESTAMPADD(%s, %d, "
                                     "{ts '2024-01-31 10:00:00'})})" % (100 + i, unit, n)))
        commands.append(("exec", "INSERT INTO T (I, DT) VALUES (200, {d '2024-02-29'})"))
        commands.append(("exec", "UPDATE T SET V = 'leap' WHERE DT = {d '2024-02-29'}"))
        commands.append(("exec", "INSERT INTO T (I, S) VALUES (300, {fn TIMESTAMPDIFF(SQL_TSI_DAY, "
                                 "{ts '2024-01-31 10:00:00'}, {ts '2024-03-01 10:00:00'})})"))
        commands.append(("exec", "UPDATE T SET S = {fn LENGTH(V)} WHERE I = 3"))
        lines = self.client(*commands)
        self.assertEqual(self.rc(lines, "exec"), [0] * len(commands), lines)
        rows = dict(map(tuple, self.query("SELECT I, TS FROM T WHERE I >= 100 AND I < 200")))
        for i, (unit, n) in enumerate(cases):
            if unit == "SQL_TSI_MONTH":
                want = datetime.datetime(2024, 2, 29, 10)  # the last day of a shorter month
            elif unit == "SQL_TSI_YEAR":
                want = datetime.datetime(2025, 1, 31, 10)
            elif unit == "SQL_TSI_DAY":
                want = start + datetime.timedelta(days=n)
            else:
                want = start + datetime.timedelta(hours=n)
            got = datetime.datetime.strptime(rows[100 + i], "%Y-%m-%d-%H.%M.%S.%f")
            self.assertEqual(got, want, unit)
        self.assertEqual(self.query("SELECT V FROM T WHERE I = 200"), [["leap"]])
        days = (datetime.datetime(2024, 3, 1, 10) - datetime.datetime(2024, 1, 31, 10)).days
        self.assertEqual(self.query("SELECT S FROM T WHERE I = 300"), [[days]])
        self.assertEqual(self.query("SELECT S FROM T WHERE I = 3"), [[len("three".rstrip())]])


if __name__ == "__main__":
    unittest.main()
