"""Checks that markers are described and values kept as a host keeps them:
an INSERT's column list (and an UPDATE's columns) read in the table the
statement names, quoted names as names; a DATE column refusing text that is
no date; dates, times and timestamps going out with four-digit years; and
decimals of more than 15 digits stored and sent back exactly, from markers
in packed and zoned form and from literals, still comparing and adding up
as numbers. Python's decimal module is the oracle of the decimal fields."""

import datetime
import decimal
import unittest

from hostsim import blocks, params, procs, sqlexec
from tests.test_blocks import FakeConn
from tests.test_params import packed, zoned
from tests.test_procs import pm_format, value_buffer

EXECUTE_IMMEDIATE, EXECUTE = 0x1806, 0x1805
WITH_SQLCA = bytes([0x82]) + bytes(19)


def immediate(engine, conn, sql):
    """(SQLCODE, SQLSTATE) of an execute immediate."""
    _, rc, body = sqlexec.handle(engine, conn, EXECUTE_IMMEDIATE, WITH_SQLCA, {"rpb_handle": 1, "sql": sql})
    return rc, body[137:142].decode("cp037")


class MarkerColumnsTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE HA (TXT VARCHAR(10), N SMALLINT)",
                      "CREATE TABLE HB (ID INTEGER, TXT VARCHAR(20) CCSID 1208, N DECIMAL(7,2))",
                      'CREATE TABLE "QT" ("ID" INTEGER, "U" VARCHAR(10) CCSID 1208, "low" BIGINT)'])

    def test_each_marker_meets_its_column_in_the_table_the_statement_names(self):
        # (type, length, CCSID); HA, created first, has a TXT and an N of its own.
        cases = [
            ("INSERT INTO HB (ID, TXT) VALUES (?, ?)", [(496, 4, None), (448, 22, 1208)]),
            ("INSERT INTO HA (TXT) VALUES (?)", [(448, 12, 37)]),
            ("INSERT INTO MYLIB/HB (TXT, ID) VALUES (?, ?)", [(448, 22, 1208), (496, 4, None)]),
            ("INSERT INTO hb (txt, n) VALUES (?, ?)", [(448, 22, 1208), (484, 4, None)]),
            ('INSERT INTO "QT" ("ID", "U") VALUES (?, ?)', [(496, 4, None), (448, 12, 1208)]),
            ('INSERT INTO "QT" ("low", U) VALUES (?, ?)', [(492, 8, None), (448, 12, 1208)]),
            ('INSERT INTO MYLIB."QT" VALUES (?, ?, 1)', [(496, 4, None), (448, 12, 1208)]),
            ("UPDATE HB SET TXT = ? WHERE N > ?", [(448, 22, 1208), (484, 4, None)]),
            ('UPDATE "QT" SET "U" = ? WHERE "ID" = ?', [(448, 12, 1208), (496, 4, None)]),
        ]
        for sql, want in cases:
            got = [(m["type"], m["length"], m.get("ccsid")) for m in self.e.markers(sql)]
            self.assertEqual(got, want, sql)
        # The statements run as described.
        self.e.run_params('INSERT INTO MYLIB."QT" ("ID", "U") VALUES (?, ?)', [1, "\u4e2d\u6587"])
        self.e.run_params("INSERT INTO MYLIB/HB (ID, TXT) VALUES (?, ?)", [1, "\u4e2d\u6587"])
        self.assertEqual(self.e.query('SELECT "U" FROM "QT" UNION ALL SELECT TXT FROM HB'), [["\u4e2d\u6587"]] * 2)


class DateColumnTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE D (K INTEGER, D DATE)", "INSERT INTO D VALUES (0, '2000-01-01')"])
        self.conn = FakeConn()

    def test_a_date_column_takes_the_hosts_date_forms_and_refuses_text_that_is_no_date(self):
        # (text, SQLCODE): -180 text in no date form, -181 a form whose date is none.
        cases = [("1-01-01", -180), ("abc", -180), ("", -180), ("2024-02-29x", -180), ("24-2-29", -180),
                 ("2023-02-29", -181), ("2024-13-01", -181), ("0000-01-01", -181), ("31.04.2024", -181),
                 ("2024-02-29", 0), ("0001-01-01", 0), ("9999-12-31", 0), ("2024-1-5", 0), ("12/31/1999", 0),
                 ("31.12.1999", 0), ("99/12/31", 0), ("24/060", 0), (" 2024-02-29 ", 0)]
        kept = 1
        for k, (value, code) in enumerate(cases, start=1):
            state = "22007" if code else "00000"
            self.assertEqual(immediate(self.e, self.conn, "INSERT INTO D (K, D) VALUES (%d, '%s')" % (k, value)),
                             (code, state), value)
            self.assertEqual(immediate(self.e, self.conn, "UPDATE D SET D = '%s' WHERE K = 0" % value),
                             (code, state), value)
            # A marker's value is refused with the same code.
            try:
                self.e.run_params("INSERT INTO D (K, D) VALUES (?, ?)", [-k, value])
                got = 0, "00000"
            except sqlexec.HostError as exc:
                got = exc.code, exc.state
            self.assertEqual(got, (code, state), value)
            kept += 2 if not code else 0
        self.assertEqual(self.e.query("SELECT COUNT(*) FROM D"), [[kept]])


class FourDigitYearsTest(unittest.TestCase):
    def test_dates_times_and_timestamps_go_out_with_four_digit_years(self):
        date = {"type": 384, "length": 10, "ccsid": 37}
        time = {"type": 388, "length": 8, "ccsid": 37}
        stamp = {"type": 392, "length": 26, "ccsid": 37}
        cases = [(stamp, "0001-01-01-00.00.00.000000", "0001-01-01-00.00.00.000000"),
                 (stamp, "0999-12-31 23:59:59.5", "0999-12-31-23.59.59.500000"),
                 (date, "0001-01-01", "0001-01-01"), (date, "12/31/0099", "12/31/0099"),
                 # Stored behind the host's back, as no column of the host holds them.
                 (date, "1-01-01", "0001-01-01"), (date, "999-2-3", "0999-02-03"), (time, "1:02:03", "01.02.03"),
                 (time, "13.14.15", "13.14.15")]
        for col, value, want in cases:
            self.assertEqual(blocks.encode(col, value), want.encode("cp037"), value)
        e = sqlexec.SqlEngine()
        e.setup(["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"])
        _, row = e.run("SELECT timestamp('0001-01-01'), DATE('0999-12-31-10.00.00.000000'), "
                       "timestamp('0099-12-31-00.00.00.000000') + (1) days FROM T")
        self.assertEqual(row, ("0001-01-01-00.00.00.000000", "0999-12-31", "0100-01-01-00.00.00.000000"))
        self.assertEqual(procs._ts_text(datetime.datetime(1, 2, 3, 4, 5, 6, 7)),  # pylint: disable=W0212
                         "0001-02-03-04.05.06.000007")


class ExactDecimalsTest(unittest.TestCase):
    """Values of 31 and 63 digits, beyond the 15 a REAL holds."""

    D, N, B = (31, 5), (31, 0), (63, 10)
    ROWS = {  # key: (D, N, B)
        1: ("12345678901234567890123456.12345", "1234567890123456789012345678901",
            "12345678901234567890123456789012345678901234567890123.1234567891"),
        2: ("0.00001", "-9999999999999999999999999999999", "-0.0000000001"),
        3: ("-99999999999999999999999999.99999", "-1234567890123456789012345678901",
            "99999999999999999999999999999999999999999999999999999.9999999999"),
        4: ("98765432109876543210.5", "1000000000000000000000000000000", "1.5"),
        5: ("7", "12", "-3"),
    }

    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE X (K INTEGER, D DECIMAL(31,5), N NUMERIC(31,0), B DECIMAL(63,10), "
                      "S DECIMAL(9,2))"])
        self.conn = FakeConn()

    def execute(self, sql, entries, fields):
        """An execute of one row of marker values through the host's reading
        of the marker format and the value buffer."""
        self.conn.state["prepared"] = {1: sql}
        params.keep_format(self.conn, {"pm_handle": 1}, [(0x381E, pm_format(entries))])
        data = value_buffer(entries, [0] * len(entries), fields)
        _, rc, _ = sqlexec.handle(self.e, self.conn, EXECUTE, WITH_SQLCA,
                                  {"rpb_handle": 1, "pm_handle": 1, "parameter_data": data.hex()})
        return rc

    def store(self):
        (d1, n1, b1), (d2, n2, b2), (d3, n3, b3), (d4, n4, b4), (d5, n5, b5) = (
            [decimal.Decimal(v) for v in self.ROWS[k]] for k in range(1, 6))
        dp, np_, bp = self.D, self.N, self.B
        sql = "INSERT INTO X (K, D, N, B) VALUES (%d, ?, ?, ?)"
        # Packed where the column is DECIMAL and zoned where it is NUMERIC,
        # then the other way round: the marker format says which.
        entries = [(485, 16, 5, 31, 0, 0xF0), (489, 31, 0, 31, 0, 0xF0), (485, 32, 10, 63, 0, 0xF0)]
        self.assertEqual(self.execute(sql % 1, entries, [packed(d1, *dp), zoned(n1, *np_), packed(b1, *bp)]), 0)
        entries = [(489, 31, 5, 31, 0, 0xF0), (485, 16, 0, 31, 0, 0xF0), (489, 63, 10, 63, 0, 0xF0)]
        self.assertEqual(self.execute(sql % 2, entries, [zoned(d2, *dp), packed(n2, *np_), zoned(b2, *bp)]), 0)
        self.assertEqual(immediate(self.e, self.conn, "INSERT INTO X (K, D, N, B) VALUES (3, %s, %s, %s)"
                                   % (d3, n3, b3)), (0, "00000"))
        self.e.setup(["INSERT INTO X (K, D, N, B) VALUES (4, %s, %s, %s)" % (d4, n4, b4)])
        self.assertEqual(immediate(self.e, self.conn, "INSERT INTO X (K, D, N, B, S) VALUES (5, %s, %s, %s, 2.5)"
                                   % (d5, n5, b5)), (0, "00000"))

    def test_decimals_of_more_than_15_digits_come_back_as_they_were_stored(self):
        self.store()
        cols, rows = sqlexec.cursor_rows(self.e, "SELECT K, D, N, B FROM X ORDER BY K")
        self.assertEqual([(c["type"], c["length"], c["precision"], c["scale"]) for c in cols[1:]],
                         [(484, 16, 31, 5), (488, 31, 31, 0), (484, 32, 63, 10)])
        for row in rows:
            d, n, b = (decimal.Decimal(v) for v in self.ROWS[row[0]])
            self.assertEqual([blocks.encode(c, v) for c, v in zip(cols[1:], row[1:])],
                             [packed(d, *self.D), zoned(n, *self.N), packed(b, *self.B)], row[0])

    def test_exact_decimals_still_compare_order_and_add_up_as_numbers(self):
        self.store()
        _, rows = sqlexec.cursor_rows(self.e, "SELECT K FROM X WHERE D = ?", [self.ROWS[1][0]])
        self.assertEqual(rows, [(1,)])
        cases = [("SELECT K FROM X ORDER BY D", [3, 2, 5, 4, 1]), ("SELECT K FROM X ORDER BY N DESC", [1, 4, 5, 3, 2]),
                 ("SELECT K FROM X WHERE D < 0", [3]), ("SELECT K FROM X WHERE B > 1 ORDER BY K", [1, 3, 4]),
                 ("SELECT K FROM X WHERE N = %s" % self.ROWS[3][1], [3]),
                 ("SELECT K FROM X WHERE D BETWEEN 1 AND 10", [5]), ("SELECT K FROM X WHERE D * 2 = 14", [5])]
        for sql, want in cases:
            self.assertEqual([r[0] for r in sqlexec.cursor_rows(self.e, sql)[1]], want, sql)
        self.assertEqual(self.e.query("SELECT MAX(N), MIN(D), SUM(S) FROM X"),
                         [[self.ROWS[1][1], self.ROWS[3][0], 2.5]])

    def test_a_decimal_beyond_its_precision_or_no_number_is_still_refused(self):
        cases = [("INSERT INTO X (D) VALUES (100000000000000000000000000)", -406, "22003"),
                 ("INSERT INTO X (D) VALUES (-100000000000000000000000000.5)", -406, "22003"),
                 ("INSERT INTO X (N) VALUES (10000000000000000000000000000000)", -406, "22003"),
                 ("INSERT INTO X (D) VALUES ('abc')", -420, "22018"),
                 ("INSERT INTO X (D) VALUES (99999999999999999999999999.99999)", 0, "00000")]
        for sql, code, state in cases:
            self.assertEqual(immediate(self.e, self.conn, sql), (code, state), sql)
        with self.assertRaises(sqlexec.HostError) as ctx:
            self.e.run_params("INSERT INTO X (N) VALUES (?)", ["-10000000000000000000000000000000"])
        self.assertEqual((ctx.exception.code, ctx.exception.state), (-302, "22003"))


if __name__ == "__main__":
    unittest.main()
