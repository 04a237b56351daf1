"""Column types as strict as a host's: CREATE TABLE and ALTER TABLE take the
host's SQL types with their sizes (K, M, G), CCSIDs and limits, describe
each column as that type, refuse any other type with the host's SQLCODE;
and a syntax error names the statement's own offending token."""

import os
import struct
import tempfile
import unittest

from hostsim import launcher, services, sqlexec
from tests.test_sessions import Connection, param_at, request, text


def described(declared):
    """(type, length, ccsid) of a one-column table of that type, as a client's
    CREATE TABLE makes it (a LOB before a result chooses its locator)."""
    e = sqlexec.SqlEngine()
    e.run("CREATE TABLE T (C %s)" % declared)
    col = sqlexec._column_type(e.db.execute("PRAGMA table_info(T)").fetchone()[2])  # pylint: disable=W0212
    return col["type"], col["length"], col.get("ccsid")


def refusal(sql, engine=None):
    """(SQLCODE, SQLSTATE, token) the host answers a statement with."""
    e = engine or sqlexec.SqlEngine()
    try:
        e.run(sql)
    except Exception as exc:  # noqa: BLE001 - HostError or sqlite3.Error, as the wire sees them
        return sqlexec.error_of(exc)[:3]
    return None


class ColumnTypesTest(unittest.TestCase):
    def test_the_hosts_types_are_taken_and_described_as_themselves(self):
        # (declared type, (host type, field length, CCSID)); a CCSID of None: no text.
        cases = [
            ("SMALLINT", (500, 2, None)), ("INTEGER", (496, 4, None)), ("INT", (496, 4, None)),
            ("BIGINT", (492, 8, None)), ("REAL", (480, 4, None)), ("DOUBLE", (480, 8, None)),
            ("DOUBLE PRECISION", (480, 8, None)), ("FLOAT", (480, 8, None)), ("FLOAT(24)", (480, 4, None)),
            ("FLOAT(53)", (480, 8, None)), ("DECIMAL(9, 2)", (484, 5, None)), ("DEC(5)", (484, 3, None)),
            ("NUMERIC(63, 10)", (488, 63, None)), ("CHAR", (452, 1, 37)), ("CHARACTER(10)", (452, 10, 37)),
            ("CHAR(32765)", (452, 32765, 37)), ("VARCHAR(32000)", (448, 32002, 37)),
            ("VARCHAR(32739)", (448, 32741, 37)), ("CHAR VARYING(8)", (448, 10, 37)),
            ("CHARACTER VARYING(8)", (448, 10, 37)), ("VARCHAR(8) FOR BIT DATA", (448, 10, 65535)),
            ("VARCHAR(8) FOR SBCS DATA", (448, 10, 37)), ("CHAR(8) CCSID 1208", (452, 8, 1208)),
            ("VARCHAR(8) CCSID 37", (448, 10, 37)), ("VARCHAR(8) CCSID 500", (448, 10, 500)),
            ("CHAR(4) FOR BIT DATA", (452, 4, 65535)), ("LONG VARCHAR", (456, 32741, 37)),
            ("CLOB", (408, (1 << 20) + 4, 37)), ("CLOB(1M)", (408, (1 << 20) + 4, 37)),
            ("CLOB(100K)", (408, 102400 + 4, 37)), ("CHARACTER LARGE OBJECT(2K)", (408, 2048 + 4, 37)),
            ("CLOB(50) CCSID 65535", (408, 54, 65535)), ("GRAPHIC(10)", (468, 20, 1200)),
            ("VARGRAPHIC(16369)", (464, 32740, 1200)), ("GRAPHIC(4) CCSID 13488", (468, 8, 13488)),
            ("DBCLOB(1K)", (412, 2048 + 4, 1200)), ("BINARY(8)", (912, 8, 65535)),
            ("VARBINARY(32739)", (908, 32741, 65535)), ("BINARY VARYING(4)", (908, 6, 65535)),
            ("BLOB(16)", (404, 20, 65535)), ("BINARY LARGE OBJECT(1K)", (404, 1028, 65535)),
            ("DATE", (384, 10, 37)), ("TIME", (388, 8, 37)), ("TIMESTAMP", (392, 26, 37)),
            ("TIMESTAMP(12)", (392, 26, 37)),
        ]
        for declared, want in cases:
            got = described(declared)
            self.assertEqual(got if want[2] is not None else got[:2] + (None,), want, declared)

    def test_the_largest_lobs_and_the_other_host_types_are_taken(self):
        for declared in ("BLOB(2G)", "CLOB(2G)", "DBCLOB(1G)", "BLOB(2147483647)", "DECFLOAT", "DECFLOAT(16)",
                         "DECFLOAT(34)", "BOOLEAN", "XML", "ROWID", "LONG VARGRAPHIC",
                         "VARCHAR(10) NOT NULL DEFAULT 'a, (b)'", "INTEGER NOT NULL PRIMARY KEY"):
            self.assertIsNone(refusal("CREATE TABLE T (C %s)" % declared), declared)

    def test_other_types_are_refused_as_the_host_refuses_them(self):
        cases = [
            ("longtext", (-204, "42704", "LONGTEXT")), ("text", (-204, "42704", "TEXT")),
            ("TEXT(400)", (-204, "42704", "TEXT")), ("NVARCHAR(10)", (-204, "42704", "NVARCHAR")),
            ("CHARUTF8(10)", (-204, "42704", "CHARUTF8")), ("DATETIME", (-204, "42704", "DATETIME")),
            ("varchar(max)", (-104, "42601", "MAX")), ("VARCHAR", (-104, "42601", ")")),
            ("VARCHAR(1M)", (-104, "42601", "1M")), ("INTEGER(4)", (-104, "42601", "(")),
            ("VARCHAR(32740)", (-604, "42611", "C")), ("CHAR(32766)", (-604, "42611", "C")),
            ("VARCHAR(0)", (-604, "42611", "C")), ("GRAPHIC(16383)", (-604, "42611", "C")),
            ("BLOB(3G)", (-604, "42611", "C")), ("CLOB(2147483648)", (-604, "42611", "C")),
            ("DBCLOB(2G)", (-604, "42611", "C")), ("DECIMAL(64)", (-604, "42611", "C")),
            ("DECIMAL(5, 6)", (-604, "42611", "C")), ("FLOAT(54)", (-604, "42611", "C")),
            ("DECFLOAT(20)", (-604, "42611", "C")), ("TIMESTAMP(13)", (-604, "42611", "C")),
            ("CHAR(4) CCSID 99999", (-189, "22522", "99999")), ("GRAPHIC(4) CCSID 37", (-189, "22522", "37")),
        ]
        for declared, want in cases:
            self.assertEqual(refusal("CREATE TABLE T (C %s)" % declared), want, declared)
        self.assertEqual(refusal("CREATE TABLE T (C VARCHAR, D INTEGER)"), (-104, "42601", ","))

    def test_a_refused_table_is_not_made(self):
        e = sqlexec.SqlEngine()
        self.assertEqual(refusal("CREATE TABLE T (A INTEGER, B longtext)", e)[0], -204)
        self.assertEqual(refusal("SELECT * FROM T", e)[0], -204)

    def test_alter_table_add_column_is_checked_the_same_way(self):
        e = sqlexec.SqlEngine()
        e.run("CREATE TABLE MYLIB/T (A INTEGER)")
        self.assertEqual(refusal("ALTER TABLE T ADD COLUMN B TEXT", e), (-204, "42704", "TEXT"))
        e.run("ALTER TABLE MYLIB.T ADD B CLOB(2K)")
        e.run("ALTER TABLE T ADD COLUMN D VARCHAR(5) FOR BIT DATA")
        cols = e.describe("SELECT B, D FROM T")
        self.assertEqual([(c["type"], c["length"], c["ccsid"]) for c in cols], [(408, 2052, 37), (448, 7, 65535)])

    def test_a_client_falling_back_through_types_ends_on_one_that_takes_long_values(self):
        e = sqlexec.SqlEngine()
        for declared in ("varchar(max)", "longtext"):
            self.assertIsNotNone(refusal("CREATE TABLE T (ID INTEGER, DATA %s)" % declared, e), declared)
        e.run("CREATE TABLE T (ID INTEGER, DATA CLOB(1M))")
        for n in (255, 256, 40000, 1 << 20):
            e.run("DELETE FROM T")
            e.run_params("INSERT INTO T (ID, DATA) VALUES (?, ?)", [1, "x" * n])
            self.assertEqual(e.query("SELECT LENGTH(DATA) FROM T"), [[n]], n)
        self.assertEqual(refusal("INSERT INTO T (ID, DATA) VALUES (2, '%s')" % ("x" * ((1 << 20) + 1)), e)[:2],
                         (-404, "22001"))

    def test_sizes_and_ccsids_are_the_limits_of_what_is_stored(self):
        e = sqlexec.SqlEngine()
        e.run("CREATE TABLE T (V VARCHAR(32000), U CHAR(4) CCSID 1208, B VARCHAR(3) FOR BIT DATA)")
        e.run_params("INSERT INTO T (V) VALUES (?)", ["v" * 32000])
        cases = [("V", "v" * 32001), ("U", "\u00e9\u00e9\u00e9"), ("B", b"\0\1\2\3")]
        for column, value in cases:
            with self.assertRaises(sqlexec.HostError) as ctx:
                e.run_params("INSERT INTO T (%s) VALUES (?)" % column, [value])
            self.assertEqual((ctx.exception.code, ctx.exception.token), (-302, column), column)
        e.run_params("INSERT INTO T (U, B) VALUES (?, ?)", ["\u00e9\u00e9", b"\0\1\2"])

    def test_setup_takes_host_types_and_leaves_other_names_as_they_stand(self):
        e = sqlexec.SqlEngine()
        e.setup(["CREATE TABLE T (A CLOB(1M), B CHAR(3) CCSID 1208, C CHARUTF8(5), D DECIMALTEXT(31, 5), "
                 "E WIDGET, F TEXT(40), G)"])
        cols = e.describe("SELECT A, B, C, D, F FROM T")
        self.assertEqual([(c["type"], c["length"], c.get("ccsid")) for c in cols],
                         [(964, 4, 37), (452, 3, 1208), (452, 5, 1208), (484, 16, None), (448, 42, 37)])

    def test_catalog_columns_carry_the_columns_ccsid(self):
        from hostsim import catalog
        self.assertEqual(catalog.host_type("CHAR_CCSID1208(10)")[::5], ("CHAR", 1208))
        self.assertEqual(catalog.host_type("VARCHAR_CCSID65535(10)")[::5], ("VARCHAR", 65535))


class SyntaxErrorTokenTest(unittest.TestCase):
    def test_a_syntax_error_names_the_statements_own_token(self):
        e = sqlexec.SqlEngine()
        e.run("CREATE TABLE T (A INTEGER)")
        cases = [("SELEC * FROM T", "SELEC"), ("select * frm T", "FRM"), ("UPDATE T SETT A = 1", "SETT"),
                 ("SELECT * FROM", "<END-OF-STATEMENT>"), ("SELECT A FROM T WHERE", "<END-OF-STATEMENT>"),
                 ("SELECT 1 FROM T; SELECT 2 FROM T", ";")]
        for sql, token in cases:
            code, state, got = refusal(sql, e)
            self.assertEqual((code, state, got), (-104, "42601", token), sql)
            self.assertEqual(sqlexec.error_of(self._error(e, sql))[4], "Token %s was not valid." % token, sql)

    @staticmethod
    def _error(e, sql):
        try:
            e.run(sql)
        except Exception as exc:  # noqa: BLE001
            return exc
        raise AssertionError(sql)


class WireTest(unittest.TestCase):
    """What a client sees of a refused type: class 1 with the SQLCODE, the
    SQLCA's token and SQLSTATE; and of a taken one: the table."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.host = launcher.start(os.path.join(self.dir.name, "requests.log"),
                                   ports=[services.MAPPER_PORT, 8471])
        self.conn = Connection(self.host.address)

    def tearDown(self):
        self.conn.close()
        self.host.stop()
        self.dir.cleanup()

    def sqlca(self, sql):
        (cls, rc), reply = self.conn.send(request(0x1806, text(sql), bitmap=0x82000000))
        at = param_at(reply, 0x3807)
        n = struct.unpack_from(">H", reply, at + 22)[0]
        token = reply[at + 24:at + 24 + n].decode("cp037")
        return cls, rc, token, reply[at + 137:at + 142].decode("cp037")

    def test_the_client_sees_the_hosts_sqlcode_token_and_sqlstate(self):
        cases = [("CREATE TABLE T (ID INTEGER, DATA longtext)", (1, -204, "LONGTEXT", "42704")),
                 ("CREATE TABLE T (DATA varchar(max))", (1, -104, "MAX", "42601")),
                 ("SELEC * FROM T", (1, -104, "SELEC", "42601")),
                 ("CREATE TABLE T (ID INTEGER, DATA CLOB(1M))", (0, 0, "", "00000")),
                 ("INSERT INTO T (ID) VALUES (1)", (0, 0, "", "00000"))]
        for sql, want in cases:
            self.assertEqual(self.sqlca(sql), want, sql)


if __name__ == "__main__":
    unittest.main()
