"""Checks of the result rows the simulated database server sends: the
host's encodings of values, the layout of result data, blocks sized by rows
or bytes, the 701 block at the end and the canned replay."""

import sqlite3
import struct
import unittest

from hostsim import blocks, dbserver


class FakeConn:
    def __init__(self):
        self.state = {}
        self.logged = []

    def log(self, event, **members):
        self.logged.append((event, members))


def template(result_data=True, sqlca=False):
    t = bytearray(20)
    t[0] = 0x80 | (0x04 if result_data else 0) | (0x02 if sqlca else 0)
    return bytes(t)


class EncodingTest(unittest.TestCase):
    def test_values_in_the_hosts_forms(self):
        cases = [
            ({"type": 496, "length": 4}, -2, b"\xff\xff\xff\xfe"),
            ({"type": 500, "length": 2}, 7, b"\x00\x07"),
            ({"type": 484, "length": 5, "precision": 9, "scale": 2}, 1234.5, b"\x00\x01\x23\x45\x0c"),
            ({"type": 484, "length": 2, "precision": 3, "scale": 0}, -12, b"\x01\x2d"),
            ({"type": 488, "length": 4, "precision": 4, "scale": 1}, -3.5, b"\xf0\xf0\xf3\xd5"),
            ({"type": 452, "length": 4, "ccsid": 37}, "ab", "ab  ".encode("cp037")),
            ({"type": 448, "length": 12, "ccsid": 37}, "abc", b"\x00\x03" + "abc".encode("cp037")),
            ({"type": 392, "length": 26, "ccsid": 37}, "2024-02-29 10:11:12.5",
             "2024-02-29-10.11.12.500000".encode("cp037")),
        ]
        for col, value, want in cases:
            self.assertEqual(blocks.encode(col, value), want, (col, value))
        self.assertIsNone(blocks.encode({"type": 496, "length": 4}, None))

    def test_result_data_layout(self):
        cols = [{"type": 496, "length": 4}, {"type": 448, "length": 6, "ccsid": 37}]
        rows = [[b"\0\0\0\1", b"\0\2AB"], [None, None]]
        p = blocks.result_data(cols, rows)
        ll, cp = struct.unpack_from(">IH", p)
        self.assertEqual((ll, cp), (len(p), 0x380E))
        count, size, columns = struct.unpack_from(">IHH", p, 10)
        self.assertEqual((count, size, columns), (2, 2, 2))
        self.assertEqual(struct.unpack_from(">hhhh", p, 26), (0, 0, -1, -1))
        self.assertEqual(p[34:], b"\0\0\0\1\0\2AB\0\0" + bytes(10))
        v = blocks.result_data(cols, rows, variable=True)
        self.assertEqual(v[34:], bytes(8) + b"\0\0\0\1\0\2AB" + bytes(4) + b"\0\0")


class BlockTest(unittest.TestCase):
    def setUp(self):
        self.db = dbserver.Database()
        self.db.engine.setup(["CREATE TABLE T (A INTEGER)"] +
                             ["INSERT INTO T VALUES (%d)" % i for i in range(1, 11)])
        self.conn = FakeConn()
        self.conn.state["prepared"] = {5: "SELECT A FROM T ORDER BY A"}

    def request(self, request_id, **fields):
        fields.setdefault("rpb_handle", 5)
        return blocks.handle(self.db, self.conn, request_id, template(), fields)

    def rows_of(self, body):
        n = struct.unpack_from(">I", body, 10)[0]
        data = body[26 + 2 * n:]
        return [struct.unpack_from(">i", data, 4 * i)[0] for i in range(n)]

    def test_blocks_by_rows_then_701_then_nothing(self):
        cls, rc, body = self.request(blocks.OPEN_FETCH, block_rows=4)
        self.assertEqual((cls, rc, self.rows_of(body)), (0, 0, [1, 2, 3, 4]))
        cls, rc, body = self.request(blocks.FETCH, block_rows=4)
        self.assertEqual((cls, rc, self.rows_of(body)), (0, 0, [5, 6, 7, 8]))
        cls, rc, body = self.request(blocks.FETCH, block_rows=4)
        self.assertEqual((cls, rc, self.rows_of(body)), (2, 701, [9, 10]))
        self.assertEqual(self.request(blocks.FETCH, block_rows=4)[:2], (1, 100))

    def test_a_block_that_ends_exactly_at_the_last_row_is_the_701_block(self):
        self.request(blocks.OPEN)
        cls, rc, body = self.request(blocks.FETCH, block_rows=10)
        self.assertEqual((cls, rc, len(self.rows_of(body))), (2, 701, 10))

    def test_blocks_by_bytes_and_capped(self):
        self.request(blocks.OPEN)
        self.assertEqual(self.rows_of(self.request(blocks.FETCH, block_bytes=12)[2]), [1, 2, 3])
        self.db.block_settings = {"max_rows": 2}
        self.assertEqual(self.rows_of(self.request(blocks.FETCH, block_bytes=4096)[2]), [4, 5])

    def test_canned_block_is_sent_again_up_to_the_row_count(self):
        self.db.block_settings = {"canned_rows": 7}
        self.request(blocks.OPEN)
        got = []
        for _ in range(3):
            cls, rc, body = self.request(blocks.FETCH, block_rows=3)
            got.append((cls, rc, self.rows_of(body)))
        self.assertEqual(got, [(0, 0, [1, 2, 3]), (0, 0, [1, 2, 3]), (2, 701, [1])])

    def test_a_fetch_that_a_cancel_interrupts_is_a_952_and_ends_the_cursor(self):
        self.request(blocks.OPEN)

        def interrupted(n):
            raise sqlite3.OperationalError("interrupted")

        self.conn.state["cursors"][5].take = interrupted
        cls, rc, body = blocks.handle(self.db, self.conn, blocks.FETCH, template(sqlca=True),
                                      {"rpb_handle": 5, "block_rows": 2})
        self.assertEqual((cls, rc), (1, -952))
        self.assertEqual(struct.unpack_from(">i", body, 18)[0], -952)  # SQLCODE, offset from the LL
        self.assertEqual(body[137:142].decode("cp037"), "57014")
        self.assertEqual(self.request(blocks.FETCH, block_rows=1)[:2], (1, -501))

    def test_close_forgets_the_cursor(self):
        self.request(blocks.OPEN)
        self.assertEqual(self.request(blocks.CLOSE), (0, 0, b""))
        self.assertEqual(self.request(blocks.FETCH, block_rows=1)[:2], (1, -501))


if __name__ == "__main__":
    unittest.main()
