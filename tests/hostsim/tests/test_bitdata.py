"""Checks that text FOR BIT DATA (CCSID 65535) is kept and answered as the
bytes it is: columns and markers described with CCSID 65535, values stored
from hexadecimal literals and from markers as bytes and sent back as the
same bytes, a CHAR padded with 0x40 as the host pads it; a character
literal stored in such a column is the bytes of its text in CCSID 37."""

import struct
import unittest

from hostsim import blocks, params, sqlexec
from tests.test_blocks import FakeConn
from tests.test_keptvalues import EXECUTE, WITH_SQLCA, immediate
from tests.test_procs import pm_format, value_buffer


class BitDataTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.conn = FakeConn()
        self.assertEqual(immediate(self.e, self.conn, "CREATE TABLE B (K INTEGER, C CHAR(4) FOR BIT DATA, "
                                                      "V VARCHAR(6) FOR BIT DATA)"), (0, "00000"))

    def insert_by_markers(self, key, char_field, varchar_value):
        sql = "INSERT INTO B (K, C, V) VALUES (%d, ?, ?)" % key
        described = [(c["type"], c["length"], c["ccsid"]) for c in self.e.markers(sql)]
        self.assertEqual(described, [(452, 4, 65535), (448, 8, 65535)])
        entries = [(453, 4, 0, 0, 65535, 0xF0), (449, 8, 0, 0, 65535, 0xF0)]
        self.conn.state["prepared"] = {1: sql}
        params.keep_format(self.conn, {"pm_handle": 1}, [(0x381E, pm_format(entries))])
        fields = [char_field, (struct.pack(">H", len(varchar_value)) + varchar_value).ljust(8, b"\0")]
        data = value_buffer(entries, [0, 0], fields)
        _, rc, _ = sqlexec.handle(self.e, self.conn, EXECUTE, WITH_SQLCA,
                                  {"rpb_handle": 1, "pm_handle": 1, "parameter_data": data.hex()})
        self.assertEqual(rc, 0)

    def test_bit_data_comes_back_as_the_bytes_stored(self):
        # key: (statement or marker values, the CHAR field, the VARCHAR bytes sent back)
        cases = {
            1: ("INSERT INTO B VALUES (1, X'C1C2', X'00FF41')", b"\xc1\xc2\x40\x40", b"\x00\xff\x41"),
            2: ("INSERT INTO B VALUES (2, X'00000000', X'FFFFFFFFFFFF')", b"\0\0\0\0", b"\xff" * 6),
            3: ("INSERT INTO B VALUES (3, X'', X'')", b"\x40" * 4, b""),
            4: ("INSERT INTO B VALUES (4, 'AB', 'a b')", "AB  ".encode("cp037"), "a b".encode("cp037")),
            5: ((b"\x00\x0a\x0d\xff", b"\x80\x00\x7f"), b"\x00\x0a\x0d\xff", b"\x80\x00\x7f"),
        }
        for key, (stored, _, _) in cases.items():
            if isinstance(stored, str):
                self.assertEqual(immediate(self.e, self.conn, stored), (0, "00000"), stored)
            else:
                self.insert_by_markers(key, *stored)
        self.assertEqual(self.e.query("SELECT typeof(C), typeof(V) FROM B WHERE K = 5"), [["blob", "blob"]])
        cols, rows = sqlexec.cursor_rows(self.e, "SELECT K, C, V FROM B ORDER BY K")
        self.assertEqual([(c["type"], c["length"], c["ccsid"]) for c in cols[1:]], [(452, 4, 65535), (448, 8, 65535)])
        sent = blocks.encode_rows(cols, rows)
        for row, (key, (_, char_field, varchar_bytes)) in zip(sent, sorted(cases.items())):
            self.assertEqual(row[1:], [char_field, struct.pack(">H", len(varchar_bytes)) + varchar_bytes], key)
        # A value longer than its column is refused as any other.
        self.assertEqual(immediate(self.e, self.conn, "INSERT INTO B (C) VALUES (X'0102030405')"), (-404, "22001"))


if __name__ == "__main__":
    unittest.main()
