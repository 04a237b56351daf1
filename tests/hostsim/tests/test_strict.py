"""Checks that the simulated host is as strict as a host: descriptions of
the table as it is now after another connection re-created it, the host's
SQL error (never a lost connection) for a value it cannot send, declared
lengths and precisions enforced when a value is stored, markers and
computed columns described by what they are, the scalar functions a
client's escapes leave, the default library in the catalog, and a cancel
that ends only its own job's statement, a waiting fetch included."""

import datetime
import os
import sqlite3
import struct
import tempfile
import threading
import time
import unittest

from hostsim import catkeys, dbserver, framing, launcher, services, sqlexec, untyped
from tests.test_blocks import FakeConn
from tests.test_catkeys import columns_request
from tests.test_sessions import Connection, param_at, request, run, text

PREPARE, OPEN, OPEN_FETCH, FETCH, CANCEL = 0x1803, 0x1804, 0x180E, 0x180B, 0x1818


def data_format(reply):
    """(name, type, length) of each column of the 0x380C parameter."""
    at = param_at(reply, 0x380C)
    out = []
    for i in range(struct.unpack_from(">I", reply, at + 10)[0]):
        e = at + 22 + 64 * i
        word, length = struct.unpack_from(">HI", reply, e + 2)
        n = struct.unpack_from(">H", reply, e + 30)[0]
        out.append((reply[e + 34:e + 34 + n].decode("cp037"), word & 0xFFFE, length))
    return out


def first_row(reply, widths):
    """The fields of the first row of the 0x380E parameter, cut by widths."""
    at = param_at(reply, 0x380E)
    n, _, columns = struct.unpack_from(">IHH", reply, at + 10)
    data = at + 26 + 2 * n * columns
    out = []
    for w in widths:
        out.append(reply[data:data + w])
        data += w
    return out


class HostTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.host = launcher.start(os.path.join(self.dir.name, "requests.log"),
                                   ports=[services.MAPPER_PORT, 8471])
        self.conns = []

    def tearDown(self):
        for c in self.conns:
            c.close()
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def connect(self):
        c = Connection(self.host.address)
        self.conns.append(c)
        return c


class StaleDescriptionTest(HostTest):
    def test_a_table_recreated_by_another_connection_is_described_as_it_is_now(self):
        a, b = self.connect(), self.connect()
        a.ok(run("CREATE TABLE FOO (ID INT, CHAR_COL CHAR(200), VARCHAR_COL VARCHAR(200), TEXT_COL CLOB(1M))"))
        a.ok(run("INSERT INTO FOO (ID, CHAR_COL, VARCHAR_COL, TEXT_COL) VALUES (2, 'abc', 'abc', 'abc')"))
        select = request(PREPARE, text("SELECT * FROM FOO ORDER BY ID ASC"), bitmap=0x88000000, rpb=3)
        self.assertEqual([n for n, _, _ in data_format(a.ok(select))], ["ID", "CHAR_COL", "VARCHAR_COL", "TEXT_COL"])
        b.ok(run("DROP TABLE FOO"))
        b.ok(run("CREATE TABLE FOO (ID INT, VARCHAR_COL VARCHAR(100), DATE_COL DATE)"))
        b.ok(run("INSERT INTO FOO (ID, VARCHAR_COL, DATE_COL) VALUES (1, 'hello', '2014-09-23')"))
        # The first connection's checks of what it stores follow the new columns too.
        a.ok(run("INSERT INTO FOO (ID, VARCHAR_COL, DATE_COL) VALUES (2, '%s', '2014-09-24')" % ("v" * 100)))
        for conn in (a, b):
            self.assertEqual(data_format(conn.ok(select)),
                             [("ID", 496, 4), ("VARCHAR_COL", 448, 102), ("DATE_COL", 384, 10)])
            (cls, rc), reply = conn.send(request(OPEN_FETCH, dbserver.item(0x380C, struct.pack(">I", 10)),
                                                 bitmap=0x84000000, rpb=3))
            self.assertEqual((cls, rc), (2, 701))
            ident, varchar, date = first_row(reply, [4, 102, 10])
            self.assertEqual(struct.unpack(">i", ident)[0], 1)
            self.assertEqual(varchar[2:2 + struct.unpack_from(">H", varchar)[0]].decode("cp037"), "hello")
            self.assertEqual(date.decode("cp037"), "2014-09-23")


class UnsendableValuesTest(HostTest):
    def test_a_value_its_column_cannot_hold_is_the_hosts_error_and_the_connection_goes_on(self):
        # Stored behind the host's back (its set-up runs unchecked), as a
        # host's column never holds them.
        self.host.database.configure({"sql": ["CREATE TABLE N (A INTEGER)", "INSERT INTO N VALUES ('abc')",
                                              "CREATE TABLE L (B BLOB(40000))", "INSERT INTO L VALUES ('text')",
                                              "CREATE TABLE OK (A INTEGER)", "INSERT INTO OK VALUES (7)"]})
        c = self.connect()
        for sql in ("SELECT A FROM N", "SELECT B FROM L"):
            (cls, rc), reply = c.rows(sql)
            self.assertEqual((cls, rc), (1, -802), sql)
        self.assertEqual(c.rows("SELECT A FROM OK"), ((2, 701), [7]))

    def test_a_view_whose_table_was_dropped_is_an_object_not_found(self):
        self.host.database.configure({"sql": ["CREATE TABLE X (A INTEGER)", "CREATE VIEW V AS SELECT A FROM X",
                                              "DROP TABLE X"]})
        reply = framing.parse(self.host.catalog.handle(FakeConn(), columns_request()))
        self.assertEqual(struct.unpack_from(">Hi", bytes(reply.template), 14), (1, -204))


class DeclaredLimitsTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (V VARCHAR(20), C CHAR(4), D DECIMAL(9,2), S SMALLINT, I INTEGER, "
                      "B VARBINARY(3), G VARGRAPHIC(2))"])
        self.conn = FakeConn()

    def execute(self, sql):
        cls, rc, body = sqlexec.handle(self.e, self.conn, 0x1806, bytes([0x82]) + bytes(19),
                                       {"rpb_handle": 1, "sql": sql})
        return rc, body[137:142].decode("cp037")

    def test_values_that_do_not_fit_are_refused_before_they_are_stored(self):
        cases = [("INSERT INTO T (D) VALUES (123456789.99)", -406, "22003"),
                 ("INSERT INTO T (D) VALUES (-10000000)", -406, "22003"),
                 ("INSERT INTO T (V) VALUES ('%s')" % ("x" * 30), -404, "22001"),
                 ("INSERT INTO T (C) VALUES ('abcde')", -404, "22001"),
                 ("INSERT INTO T (S) VALUES (32768)", -406, "22003"),
                 ("INSERT INTO T (I) VALUES (2147483648)", -406, "22003"),
                 ("INSERT INTO T (I) VALUES ('abc')", -420, "22018"),
                 ("INSERT INTO T (B) VALUES (x'01020304')", -404, "22001"),
                 ("INSERT INTO T (G) VALUES ('abc')", -404, "22001")]
        for sql, code, state in cases:
            self.assertEqual(self.execute(sql), (code, state), sql)
        self.assertEqual(self.e.query("SELECT COUNT(*) FROM T"), [[0]])
        fits = ["INSERT INTO T (D, V, C, S, I, B, G) VALUES (9999999.99, '%s', 'ab  ', -32768, -2147483648, "
                "x'010203', 'ab')" % ("y" * 20), "INSERT INTO T (C) VALUES ('abcd    ')"]
        for sql in fits:
            self.assertEqual(self.execute(sql), (0, "00000"), sql)
        self.assertEqual(self.execute("UPDATE T SET V = '%s'" % ("z" * 21)), (-404, "22001"))
        self.assertEqual(self.e.query("SELECT D, V FROM T WHERE S IS NOT NULL"), [[9999999.99, "y" * 20]])

    def test_a_markers_value_that_does_not_fit_is_a_parameter_conversion_error(self):
        for sql, value, state in [("INSERT INTO T (V) VALUES (?)", "q" * 25, "22001"),
                                  ("INSERT INTO T (D) VALUES (?)", "123456789.99", "22003")]:
            with self.assertRaises(sqlexec.HostError) as ctx:
                self.e.run_params(sql, [value])
            self.assertEqual((ctx.exception.code, ctx.exception.state), (-302, state))
        self.assertEqual(self.e.query("SELECT COUNT(*) FROM T"), [[0]])


class DescriptionsTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (A INTEGER, B VARBINARY(300), C VARCHAR(400), D DECIMAL(9,2), E VARCHAR(20), "
                      "F DOUBLE, G BIGINT)", "INSERT INTO T VALUES (1, x'00', 'c', 1.5, 'e', 2.5, 3)"])

    def test_markers_without_a_column_list_meet_the_tables_columns(self):
        self.assertEqual([(m["type"], m["length"]) for m in self.e.markers("INSERT INTO T VALUES (?, ?, ?, 1, ?)")],
                         [(496, 4), (908, 302), (448, 402), (448, 22)])
        self.assertEqual([(m["type"], m["length"]) for m in self.e.markers("INSERT INTO LIB.T VALUES (?, ?)")],
                         [(496, 4), (908, 302)])

    def test_computed_columns_are_described_by_their_values_type(self):
        cases = [("0 AS zero", "ZERO", 496, 4), ("5000000000", "5000000000", 492, 8),
                 ("1.25 AS x", "X", 484, 2), ("'abc' AS s", "S", 448, 5), ("2e3 AS f", "F", 480, 8),
                 ("MAX(E)", "MAX(E)", 448, 22), ("MIN(T.A) AS m", "M", 496, 4), ("SUM(D) AS s", "S", 484, 16),
                 ("SUM(A)", "SUM(A)", 496, 4), ("SUM(G)", "SUM(G)", 492, 8), ("SUM(F)", "SUM(F)", 480, 8),
                 ("COUNT(*)", "COUNT(*)", 496, 4)]
        for expr, name, host_type, length in cases:
            col = self.e.describe("SELECT %s FROM T" % expr)[0]
            self.assertEqual((col["name"], col["type"], col["length"]), (name, host_type, length), expr)
        sum_d = self.e.describe("SELECT SUM(D) AS s FROM T")[0]
        self.assertEqual((sum_d["precision"], sum_d["scale"]), (31, 2))
        self.assertEqual(untyped.declared_type("SELECT A + 1 FROM T", "A + 1", {"A": "INTEGER"}), None)


class FunctionsTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (B VARCHAR(20), D DATE)", "INSERT INTO T VALUES ('xY', '2014-09-23')"])

    def test_the_scalar_functions_of_escapes_and_typed_literals(self):
        day = datetime.date(2014, 9, 23)
        cases = [("UCASE(B)", "XY"), ("LCASE(B)", "xy"), ("CONCAT(B, 'z')", "xYz"), ("YEAR(D)", 2014),
                 ("MONTH(D)", 9), ("DAYOFWEEK(D)", day.isoweekday() % 7 + 1), ("DATABASE()", "HOSTDB"),
                 ("USER()", "QUSER"), ("CAST('2014-09-23-10.11.12.000000' AS DATE)", "2014-09-23"),
                 ("CURDATE()", datetime.date.today().isoformat()), ("LEFT(B, 1)", "x"), ("LOCATE('Y', B)", 2)]
        for expr, want in cases:
            self.assertEqual(self.e.run("SELECT %s FROM T" % expr)[1][0], want, expr)
        self.assertEqual(self.e.run("SELECT B FROM T WHERE D = DATE '2014-09-23'")[1], ("xY",))
        self.assertRegex(self.e.run("SELECT NOW() FROM T")[1][0], r"^\d{4}-\d\d-\d\d-\d\d\.\d\d\.\d\d\.\d{6}$")

    def test_a_statement_of_sleeps_lasts_as_long_as_asked_and_an_interrupt_ends_it_between_two(self):
        started = time.monotonic()
        self.assertEqual(self.e.run("SELECT TQZ_SLEEP(50) FROM T")[1], (0,))
        self.assertGreaterEqual(time.monotonic() - started, 0.05)
        chain = ("SELECT MAX(X) FROM (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 100000) "
                 "SELECT X FROM C WHERE TQZ_SLEEP(1) = 0)")
        threading.Timer(0.2, self.e.db.interrupt).start()
        started = time.monotonic()
        with self.assertRaises(sqlite3.OperationalError):
            self.e.run(chain)
        self.assertLess(time.monotonic() - started, 2.0)

    def test_engine_errors_are_the_hosts_sqlcodes(self):
        cases = [("SELECT NOSUCHFN(B) FROM T", -204, "42704"), ("SELECT B FROM NOSUCH", -204, "42704"),
                 ("DROP VIEW NOSUCH", -204, "42704"), ("SELEC B FROM T", -104, "42601"),
                 ("SELECT 1 FROM T; SELECT 2 FROM T", -104, "42601"), ("SELECT YEAR(B) FROM T", -802, "22023")]
        for sql, code, state in cases:
            with self.assertRaises(sqlite3.Error) as ctx:
                self.e.run(sql)
            self.assertEqual(sqlexec.error_of(ctx.exception)[:2], (code, state), sql)


class CatalogTest(HostTest):
    def test_the_default_library_and_the_procedure_views_are_there_from_the_start(self):
        c = self.connect()
        c.ok(run("CREATE TABLE MINE (K INTEGER PRIMARY KEY, V VARCHAR(10))"))
        tables = self.host.catviews._table_rows(("QGPL", False), ("%", True), 1)
        self.assertEqual([(r[0], r[2], r[3]) for r in tables], [("QGPL", "MINE", "T")])
        columns = self.host.catalog._columns(("QGPL", False), ("MINE", False), None)
        self.assertEqual([(r[0], r[4]) for r in columns], [("QGPL", "K"), ("QGPL", "V")])
        self.assertEqual([r[3] for r in catkeys.Keys(self.host).primary_rows(("QGPL", False), ("MINE", False))], ["K"])
        for sql in ("SELECT * FROM QSYS2.SYSPROCS", "SELECT * FROM QSYS2/SYSPARMS"):
            self.assertEqual(c.send(request(PREPARE, text(sql), bitmap=0x88000000, rpb=4))[0], (0, 0), sql)
        self.assertEqual(self.host.catviews._table_rows(("%", True), ("SYS%", True), 1), [])


class CancelTest(HostTest):
    def job(self, conn):
        reply = conn.ok(request(0x1F80, b"", bitmap=0x81000000))
        at = 40
        ll, cp = struct.unpack_from(">IH", reply, at)
        self.assertEqual(cp, 0x3804)
        return reply[at + 96:at + 122]

    def cancel(self, job):
        c = self.connect()
        c.sock.sendall(request(CANCEL, dbserver.item(0x3826, struct.pack(">HH", 37, len(job)) + job)))
        reply = framing.read_stream(c.sock)
        self.assertEqual(struct.unpack_from(">Hi", reply.raw, 34), (0, 0))

    def test_a_cancel_ends_the_fetch_of_its_own_job_only(self):
        self.host.database.configure({"sql": ["CREATE TABLE R (A INTEGER)"] +
                                      ["INSERT INTO R VALUES (%d)" % i for i in range(10)]})
        a, b = self.connect(), self.connect()
        job_a, job_b = self.job(a), self.job(b)
        self.assertNotEqual(job_a, job_b)
        for conn in (a, b):
            conn.ok(request(PREPARE, text("SELECT A FROM R"), rpb=3))
            (cls, rc), _ = conn.send(request(OPEN_FETCH, dbserver.item(0x380C, struct.pack(">I", 2)),
                                             bitmap=0x84000000, rpb=3))
            self.assertEqual((cls, rc), (0, 0))
        self.cancel(job_a)
        fetch = request(FETCH, dbserver.item(0x380C, struct.pack(">I", 2)), bitmap=0x86000000, rpb=3)
        (cls, rc), reply = b.send(fetch)
        self.assertEqual((cls, rc), (0, 0))
        (cls, rc), reply = a.send(fetch)
        self.assertEqual((cls, rc), (1, -952))
        self.assertEqual(reply[40 + 137:40 + 142].decode("cp037"), "57014")
        self.assertEqual(a.send(fetch)[0], (1, -501))  # the cursor is gone
        self.assertEqual(a.rows("SELECT A FROM R WHERE A = 3")[1], [3])  # the job goes on

    def test_a_cancel_that_meets_a_catalog_request_or_a_prepare_is_a_952_and_the_job_goes_on(self):
        self.host.database.configure({"sql": ["CREATE TABLE T (A INTEGER PRIMARY KEY, B BLOB(1M))"]})
        self.host.controls["procedure"]({"lob_markers": "locator"})
        engine = self.host.database.engine
        # The cancel meets the first step of SQLite the request takes.
        engine.set_progress_handler(engine.progress_handler[0], 1)

        def catalog_request(request_id, params):
            template = bytearray(20)
            template[0] = 0x8C
            struct.pack_into(">HHH", template, 8, 1, 1, 0)
            struct.pack_into(">H", template, 18, len(dbserver.items(params)))
            return framing.build(0xE006, request_id, bytes(template), params, correlation=b"\1\0\0\0")

        def name(cp, value):
            raw = value.encode("cp037")
            return dbserver.item(cp, struct.pack(">HH", 37, len(raw)) + raw)

        def word(cp, value, size):
            return dbserver.item(cp, value.to_bytes(size, "big"))

        cases = [
            ("columns", columns_request().raw),
            ("primary keys", catalog_request(0x180A, name(0x3810, "T") + word(0x3827, 0xBC000000, 4) +
                                             word(0x382A, 0xF0, 1))),
            ("foreign keys", catalog_request(0x1809, name(0x3813, "T") + word(0x3826, 0xBBF80000, 4) +
                                             word(0x382A, 0xF0, 1))),
            ("tables", catalog_request(0x1804, name(0x3802, "T") + word(0x3817, 0xF0, 1) +
                                       word(0x3821, 0xB4000000, 4) + word(0x3809, 1, 2))),
            ("libraries", catalog_request(0x1800, word(0x381D, 0xC0000000, 4))),
            ("prepare and describe", request(PREPARE, text("SELECT A FROM T"), bitmap=0x88000000, rpb=3)),
            ("prepare and describe of LOB markers", request(PREPARE, text("UPDATE T SET B = ? WHERE A = ?"),
                                                           bitmap=0x82800000, rpb=3)),
            # The open describes the SELECT of the procedure the CALL before it ran.
            ("open of a procedure's result set", request(OPEN, bitmap=0x88000000, rpb=3),
             request(0x1806, text("CALL P1"), rpb=3)),
        ]
        self.host.controls["procedures"]({"define": {"P1": "SELECT A FROM T"}})
        for what, raw, *before in cases:
            c = self.connect()
            job = self.job(c)
            for earlier in before:
                c.ok(earlier)
            self.cancel(job)
            self.assertEqual(c.send(raw)[0], (1, -952), what)
            # The job goes on: its next request is answered.
            self.assertEqual(c.send(request(PREPARE, text("SELECT A FROM T"), bitmap=0x88000000, rpb=4))[0],
                             (0, 0), what)


if __name__ == "__main__":
    unittest.main()
