"""Checks of an open whose SELECT has parameter markers: the value buffer
is read under the kept marker format and bound in order; a buffer without a
format, or of two rows, is refused."""

import sqlite3
import struct
import unittest

from hostsim import blocks, openparams, params
from tests.test_blocks import FakeConn
from tests.test_params import fmt


class FakeEngine:
    def __init__(self):
        import threading
        self.lock = threading.Lock()
        self.db = sqlite3.connect(":memory:", check_same_thread=False)
        self.db.executescript("CREATE TABLE T (A INTEGER, B VARCHAR(10));"
                              "INSERT INTO T VALUES (1, 'one'); INSERT INTO T VALUES (2, 'two');")

    def describe(self, sql):
        return [{"type": 496, "length": 4}, {"type": 448, "length": 12, "ccsid": 37}]


def buffer(rows, row_length, nulls=()):
    body = bytearray(20)
    struct.pack_into(">IIHHII", body, 0, 0, len(rows), 2, 2, 0, row_length)
    for r in range(len(rows)):
        body += struct.pack(">hh", -1 if (r, 0) in nulls else 0, 0)
    for r, (a, b) in enumerate(rows):
        text = b.encode("cp037")
        field = struct.pack(">H", len(text)) + text
        body += (bytes(4) if (r, 0) in nulls else struct.pack(">i", a)) + field.ljust(12, b"\0")
    return bytes(body)


class OpenParams(unittest.TestCase):
    def setUp(self):
        self.conn = FakeConn()
        f, self.row_length = params.decode_format(fmt([(497, 4, 0, 0, 0), (449, 12, 0, 0, 37)]))
        self.conn.state["pm"] = {3: (f, self.row_length)}

    def fields(self, data):
        return {"pm_handle": 3, "parameter_data": data.hex()}

    def test_the_values_are_bound_to_the_markers_in_order(self):
        fields = self.fields(buffer([(2, "two")], self.row_length))
        got = openparams.values(self.conn, fields)
        self.assertEqual(got, [2, "two"])
        cursor = blocks.Cursor(FakeEngine(), "SELECT A, B FROM T WHERE A = ? AND B = ?", got)
        self.assertEqual(cursor.take(5), ([(2, "two")], False))
        # NULL matches nothing.
        got = openparams.values(self.conn, self.fields(buffer([(0, "one")], self.row_length, nulls={(0, 0)})))
        self.assertEqual(got, [None, "one"])
        cursor = blocks.Cursor(FakeEngine(), "SELECT A FROM T WHERE A = ? OR B = ?", got)
        self.assertEqual(cursor.take(5), ([(1,)], False))

    def test_an_open_without_values_binds_nothing_and_bad_buffers_are_refused(self):
        self.assertEqual(openparams.values(self.conn, {"pm_handle": 3}), [])
        with self.assertRaises(params.ParamError):
            openparams.values(self.conn, dict(self.fields(buffer([(1, "a")], self.row_length)), pm_handle=9))
        with self.assertRaises(params.ParamError):
            openparams.values(self.conn, self.fields(buffer([(1, "a"), (2, "b")], self.row_length)))


if __name__ == "__main__":
    unittest.main()
