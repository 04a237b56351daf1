"""Checks of the procedures behind CALL and the LOB locators of the simulated
database server: the client's format and value row read back, output rows
laid out as the driver reads them, SIGNAL, 0x1817 writes (CP 0x3819 the
length, 0x381A the offset), and what a close leaves of a CALL's result
sets."""

import decimal
import json
import os
import socket
import struct
import subprocess
import tempfile
import unittest

from hostsim import dbserver, framing, launcher, params, procs, services, sqlexec


class FakeConn:
    def __init__(self):
        self.state = {}
        self.events = []

    def log(self, event, **members):
        self.events.append((event, members))


def pm_format(entries):
    """A client's parameter-marker format: (type, length, scale, precision, ccsid, direction)."""
    body = bytearray(16)
    struct.pack_into(">I", body, 4, len(entries))
    struct.pack_into(">I", body, 12, sum(e[1] for e in entries))
    for t, length, scale, precision, ccsid, direction in entries:
        e = bytearray(64)
        struct.pack_into(">HHIHHH", e, 0, 64, t, length, scale, precision, ccsid)
        e[14] = direction
        body += e
    return bytes(body)


def value_buffer(entries, indicators, fields):
    row = b"".join(fields)
    head = struct.pack(">IIHHII", 0, 1, len(entries), 2, 0, len(row))
    return head + b"".join(struct.pack(">h", i) for i in indicators) + row


def param(cp, body):
    return struct.pack(">IH", 6 + len(body), cp) + body


class CodecTest(unittest.TestCase):
    def test_output_values_read_back_through_the_shared_decoder(self):
        cases = [({"type": 496, "length": 4}, -7, struct.pack(">i", -7)),
                 ({"type": 500, "length": 2}, 300, struct.pack(">h", 300)),
                 ({"type": 492, "length": 8}, 2 ** 40, struct.pack(">q", 2 ** 40)),
                 ({"type": 480, "length": 8}, 0.5, struct.pack(">d", 0.5)),
                 ({"type": 484, "length": 4, "precision": 7, "scale": 2}, "-123.45", bytes.fromhex("0012345D")),
                 ({"type": 488, "length": 5, "scale": 1}, "12.3", bytes.fromhex("F0F0F1F2F3")),
                 # 31 digits, beyond the 28 of Python's default context.
                 ({"type": 484, "length": 16, "precision": 31, "scale": 5}, "-12345678901234567890123456.12345",
                  bytes.fromhex("1234567890123456789012345612345D")),
                 ({"type": 484, "length": 16, "precision": 31, "scale": 0}, "1234567890123456789012345678901",
                  bytes.fromhex("1234567890123456789012345678901F")),
                 ({"type": 488, "length": 31, "scale": 0}, "-1234567890123456789012345678901",
                  bytes(0xF0 | int(c) for c in "123456789012345678901234567890") + b"\xD1"),
                 ({"type": 448, "length": 12, "ccsid": 37}, "é x", struct.pack(">H", 3) + "é x".encode("cp037")),
                 ({"type": 464, "length": 10, "ccsid": 1200}, "中\U0001F600",
                  struct.pack(">H", 3) + "中\U0001F600".encode("utf-16-be")),
                 ({"type": 404, "length": 20, "ccsid": 65535}, b"\x00\xff", struct.pack(">I", 2) + b"\x00\xff"),
                 # Text FOR BIT DATA: the bytes themselves.
                 ({"type": 448, "length": 8, "ccsid": 65535}, b"\x00\xc1\xff", struct.pack(">H", 3) + b"\x00\xc1\xff")]
        for entry, value, wire in cases:
            entry = dict({"scale": 0, "precision": 0, "ccsid": 0}, **entry)
            self.assertEqual(procs.encode_value(entry, value), wire, entry)
            self.assertEqual(params.decode_value(entry, wire.ljust(entry["length"], b"\0")), value, entry)


class LocatorTest(unittest.TestCase):
    def write(self, conn, locator, length, offset, ccsid, data):
        return procs.write_lob(conn, [(0x3818, struct.pack(">I", locator)), (0x3819, struct.pack(">I", length)),
                                      (0x381A, struct.pack(">I", offset)),
                                      (0x381D, struct.pack(">H", ccsid) + data)])

    def test_parts_land_at_their_offsets_and_a_wrong_length_is_refused(self):
        conn = FakeConn()
        blob = procs.new_locator(conn, "BLOB", 65535)
        clob = procs.new_locator(conn, "CLOB", 37)
        self.assertEqual(self.write(conn, blob, 3, 0, 65535, b"abc"), (0, 0))
        self.assertEqual(self.write(conn, blob, 2, 3, 65535, b"de"), (0, 0))
        self.assertEqual(procs.locator_value(conn, blob), b"abcde")
        # A new value from the start replaces the old one whole.
        self.assertEqual(self.write(conn, blob, 2, 0, 65535, b"xy"), (0, 0))
        self.assertEqual(procs.locator_value(conn, blob), b"xy")
        self.assertEqual(self.write(conn, blob, 3, 2, 65535, b"cde"), (0, 0))
        self.assertEqual(self.write(conn, clob, 2, 0, 1200, "中é".encode("utf-16-be")), (0, 0))
        self.assertEqual(procs.locator_value(conn, clob), "中é")
        # Length and offset read the other way round do not fit.
        self.assertEqual(self.write(conn, blob, 5, 2, 65535, b"xy"), (1, -423))
        self.assertEqual(self.write(conn, blob, 1, 99, 65535, b"x"), (1, -423))
        self.assertEqual(self.write(conn, 12345, 1, 0, 65535, b"x"), (1, -423))
        self.assertEqual(procs.locator_value(conn, blob), b"xycde")


    def test_mixed_text_written_in_parts_is_read_in_the_lobs_own_ccsid(self):
        # Each CCSID's text of single-byte and double-byte runs, as glibc's
        # iconv program writes it, sent in two writes that cut a double-byte
        # run (the shift-out in the first, the shift-in in the second).
        texts = {930: "ab\u65e5\u672cxy", 939: "ab\u65e5\u672cxy", 1390: "ab\u65e5\u672cxy",
                 1399: "ab\u65e5\u672c\u304b\u309axy", 933: "ab\ud55c\uad6dxy", 1364: "ab\ud55c\uad6dxy",
                 935: "ab\u4e2d\u6587xy", 1388: "ab\u4e2d\u6587xy", 937: "ab\u4e2d\u6587xy",
                 1371: "ab\u4e2d\u6587xy", 37: "ab\u00e9xy"}
        for ccsid, text in texts.items():
            with self.subTest(ccsid=ccsid):
                conn = FakeConn()
                clob = procs.new_locator(conn, "CLOB", ccsid)
                raw = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP%03d" % ccsid], input=text.encode("utf-8"),
                                     capture_output=True, check=True).stdout
                cut = 4 if ccsid != 37 else 3
                self.assertEqual(self.write(conn, clob, cut, 0, ccsid, raw[:cut]), (0, 0))
                self.assertEqual(self.write(conn, clob, len(raw) - cut, cut, ccsid, raw[cut:]), (0, 0))
                self.assertEqual(procs.locator_value(conn, clob), text)


class LobMarkerTest(unittest.TestCase):
    def test_lob_columns_are_described_as_locators_or_inline_values(self):
        engine = sqlexec.SqlEngine()
        engine.setup(["CREATE TABLE L (ID INTEGER, B BLOB(2097152), C CLOB(1048576))"])
        conn = FakeConn()
        sql = "INSERT INTO L (ID, B, C) VALUES (?, ?, ?)"
        cols = procs._lob_markers(engine, conn, sql, "locator")
        self.assertEqual([c["type"] for c in cols], [496, 960, 964])
        self.assertEqual([c.get("lob_max") for c in cols], [None, 2 * 1048576, 1048576])
        self.assertNotEqual(cols[1]["locator"], cols[2]["locator"])
        self.assertEqual(procs.locator_value(conn, cols[1]["locator"]), b"")
        cols = procs._lob_markers(engine, conn, sql, "inline")
        self.assertEqual([(c["type"], c["length"]) for c in cols], [(496, 4), (404, 2 * 1048576 + 4),
                                                                   (408, 1048576 + 4)])
        self.assertIsNone(procs._lob_markers(engine, conn, "INSERT INTO L (ID) VALUES (?)", "locator"))
        engine.setup(["INSERT INTO L VALUES (1, x'00ff', 'abc')"])
        rows = procs.query(engine, {"sql": "SELECT ID, B, C FROM L"})["rows"]
        self.assertEqual(rows, [[1, {"hex": "00ff"}, "abc"]])

    def test_lob_markers_are_described_from_the_table_the_statement_names(self):
        engine = sqlexec.SqlEngine()
        # N and O, made first, have columns of the names L and P have, of
        # other types.
        engine.setup(["CREATE TABLE N (C INTEGER, K BLOB(1M))", "CREATE TABLE O (X BLOB(1M))",
                      "CREATE TABLE L (K INTEGER, C BLOB(2M), D CLOB(1K))",
                      "CREATE TABLE P (K INTEGER, X VARCHAR(8))"])
        conn = FakeConn()
        # The types under locators and inline; None: no LOB among the markers.
        cases = [
            ("UPDATE L SET C = ? WHERE K = ?", [960, 496], [404, 496]),
            ("INSERT INTO L VALUES (?, ?, ?)", [496, 960, 964], [496, 404, 408]),
            ("INSERT INTO MYLIB/L (D, C) VALUES (?, ?)", [964, 960], [408, 404]),
            ("UPDATE L SET D = ?, K = ? WHERE C IS NOT NULL", [964, 496], [408, 496]),
            ("UPDATE P SET X = ? WHERE K = ?", None, None),
            ("UPDATE P SET K = 1 WHERE X = ?", None, None),
            ("DELETE FROM P WHERE X = ?", None, None),
            ("INSERT INTO P VALUES (?, ?)", None, None),
            ("UPDATE N SET K = ? WHERE C = ?", [960, 496], [404, 496]),
        ]
        for sql, locators, inline in cases:
            for mode, want in (("locator", locators), ("inline", inline)):
                cols = procs._lob_markers(engine, conn, sql, mode)
                self.assertEqual(cols and [c["type"] for c in cols], want, (sql, mode))


class CallTest(unittest.TestCase):
    def setUp(self):
        self.engine = sqlexec.SqlEngine()
        self.procs = procs.Procedures()
        self.engine.call_procedures = self.procs
        self.conn = FakeConn()

    def prepare_and_run(self, sql, entries, indicators, fields):
        self.conn.state["prepared"] = {1: sql}
        fmt = pm_format(entries)
        params.keep_format(self.conn, {"pm_handle": 1}, [(0x381E, fmt)])
        data = value_buffer(entries, indicators, fields)
        template = bytes([0x82, 0, 0, 0]) + bytes(16)
        return procs.handle(self.engine, self.conn, 0x1805, template,
                            {"rpb_handle": 1, "pm_handle": 1, "parameter_data": data.hex()}, [])

    def test_inout_and_out_come_back_in_the_row_with_the_return_value(self):
        self.procs.configure({"name": "P", "params": [["IN", "INTEGER"], ["INOUT", "INTEGER"],
                                                      ["OUT", "VARCHAR(20)"], ["OUT", "INTEGER"]],
                              "body": "inc"})
        cols = procs.describe_call(self.procs, "CALL LIB.P(?, ?, ?, 5)")
        self.assertEqual([(c["type"], c["direction"]) for c in cols], [(496, "I"), (496, "B"), (448, "O")])
        entries = [(497, 4, 0, 0, 0, 0xF0), (497, 4, 0, 0, 0, 0xF2), (449, 22, 0, 0, 37, 0xF1)]
        cls, rc, body = self.prepare_and_run("CALL LIB.P(?, ?, ?, 5)", entries, [0, 0, 0],
                                             [struct.pack(">i", 3), struct.pack(">i", 10), bytes(22)])
        self.assertEqual((cls, rc), (0, 0))
        ll, cp = struct.unpack_from(">IH", body)
        self.assertEqual(cp, 0x380E)
        result = body[:ll]
        self.assertEqual(struct.unpack_from(">IHH", result, 10), (1, 2, 3))
        self.assertEqual(struct.unpack_from(">hhh", result, 26), (0, 0, 0))
        row = result[32:]
        self.assertEqual(struct.unpack_from(">i", row, 4)[0], 13)
        n = struct.unpack_from(">H", row, 8)[0]
        self.assertEqual(row[10:10 + n].decode("cp037"), "sum=3")
        sqlca = body[ll:]
        self.assertEqual(struct.unpack_from(">IH", sqlca), (142, 0x3807))
        self.assertEqual(struct.unpack_from(">ii", sqlca, 102), (3, 0))

    def test_a_body_adds_31_digit_decimals_exactly(self):
        self.procs.configure({"name": "D", "params": [["IN", "DECIMAL(31,0)"], ["INOUT", "DECIMAL(31,0)"]],
                              "body": "inc"})
        entries = [(485, 16, 0, 31, 0, 0xF0), (485, 16, 0, 31, 0, 0xF2)]
        cls, rc, body = self.prepare_and_run("CALL D(?, ?)", entries, [0, 0],
                                             [bytes.fromhex("0000000000000000000000000000001F"),
                                              bytes.fromhex("1234567890123456789012345678901D")])
        self.assertEqual((cls, rc), (0, 0))
        ll = struct.unpack_from(">I", body)[0]
        row = body[26 + 2 * 2:ll]  # behind the header and two indicators
        self.assertEqual(row, bytes(16) + bytes.fromhex("1234567890123456789012345678900D"))

    def test_signal_answers_minus_438_with_the_state_in_the_sqlca(self):
        self.procs.configure({"name": "S", "params": [], "body": "signal", "state": "75001", "text": "NO"})
        cls, rc, body = self.prepare_and_run("CALL S", [], [], [])
        self.assertEqual((cls, rc), (1, -438))
        self.assertEqual(struct.unpack_from(">i", body, 18)[0], -438)
        self.assertEqual(body[137:142].decode("cp037"), "75001")

    def test_result_sets_are_counted_and_opened_in_turn(self):
        self.engine.setup(["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"])
        self.procs.configure({"name": "R", "params": [], "body": "results",
                              "sql": ["SELECT A FROM T", "SELECT A FROM T WHERE A > 5"]})
        cls, rc, body = self.prepare_and_run("CALL R()", [], [], [])
        self.assertEqual(struct.unpack_from(">i", body, 106)[0], 2)
        template = bytes([0x86, 0, 0, 0]) + bytes(16)
        first = procs.handle(self.engine, self.conn, 0x180E, template, {"rpb_handle": 1, "prefetch": True}, [])
        # Every row in the first block, which ends the cursor.
        self.assertEqual(first[:2], (2, 701))
        second = procs.handle(self.engine, self.conn, 0x180E, template, {"rpb_handle": 1, "prefetch": True}, [])
        self.assertEqual(second[:2], (1, 100))
        self.assertIsNone(procs.handle(self.engine, self.conn, 0x180E, template, {"rpb_handle": 1}, []))


class CallCloseTest(unittest.TestCase):
    """A CALL with two result sets over a connection of its own, its first
    set opened without rows (kept for the first fetch), then closed before
    anything was fetched."""

    CALL_SETS = ["SELECT A FROM T WHERE A <= 2 ORDER BY A", "SELECT A FROM T WHERE A >= 5 ORDER BY A"]

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])
        self.host.database.engine.setup(["CREATE TABLE T (A INTEGER)"] +
                                        ["INSERT INTO T VALUES (%d)" % a for a in range(1, 7)])
        self.host.database.engine.call_procedures.configure(
            {"name": "SETS", "params": [], "body": "results", "sql": self.CALL_SETS})
        self.sock = socket.create_connection((self.host.address, 8471), timeout=5)

    def tearDown(self):
        self.sock.close()
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def send(self, request_id, params=b"", bitmap=0x80000000):
        """Sends a request of statement 1; its reply when it asks for one."""
        template = struct.pack(">I", bitmap) + bytes(10) + struct.pack(">HHH", 1, 0, 0)
        self.sock.sendall(framing.build(dbserver.SERVER_ID, request_id, template, params))
        return framing.read_stream(self.sock) if bitmap & 0x80000000 else None

    def prepare(self, sql):
        text = sql.encode("utf-16-be")
        self.send(0x1803, dbserver.item(0x3831, struct.pack(">HI", 1200, len(text)) + text))

    def fetched(self):
        """The values of the rows a fetch of the open result set answers."""
        reply = self.send(0x180B, dbserver.item(0x380C, struct.pack(">I", 100)), bitmap=0x84000000)
        found = dict(dbserver.items(reply.data))
        if 0x380E not in found:
            return None
        body = found[0x380E]
        rows = struct.unpack_from(">I", body, 4)[0]
        data = body[20 + 2 * rows:]
        return [struct.unpack_from(">i", data, 4 * n)[0] for n in range(rows)]

    def call_and_open(self):
        self.prepare("CALL SETS()")
        self.send(0x1805)
        self.send(0x1804, bitmap=0x88000000)

    def events(self, event):
        with open(self.log_path, encoding="utf-8") as f:
            return [e for e in map(json.loads, f) if e["event"] == event]

    def test_a_close_ends_the_unread_result_sets(self):
        for reply in (True, False):  # a close that asks for a reply, and a lazy one that asks for none
            with self.subTest(reply=reply):
                self.call_and_open()
                self.send(0x180A, dbserver.item(0x3810, bytes([0xF1])), bitmap=0x80000000 if reply else 0)
                # The statement is still the CALL: an open finds no set of it left.
                opened = self.send(0x1804, bitmap=0x88000000)
                self.assertEqual(struct.unpack_from(">H", opened.template, 14)[0], 1)
                self.assertEqual(self.fetched(), None)
                self.assertEqual([e["sql"] for e in self.events("procedure_result_set")][-1], self.CALL_SETS[0])
                self.assertEqual(self.events("procedure_results_ended")[-1]["left"], 1)

    def test_a_new_statement_in_the_calls_place_reads_its_own_rows(self):
        # Without a close too: a client sends none for a set it read to its
        # end, whose cursor the host closed itself.
        for close in (True, False):
            with self.subTest(close=close):
                self.call_and_open()
                if close:
                    self.send(0x180A, dbserver.item(0x3810, bytes([0xF1])))
                self.prepare("SELECT A FROM T WHERE A IN (3, 4) ORDER BY A")
                self.send(0x1804, bitmap=0x88000000)
                self.assertEqual(self.fetched(), [3, 4])
                self.send(0x180A, dbserver.item(0x3810, bytes([0xF1])))

    def test_a_close_that_moves_to_the_next_result_set_keeps_it(self):
        self.call_and_open()
        self.send(0x180A, dbserver.item(0x3810, bytes([0xF2])))
        self.send(0x1804, bitmap=0x88000000)
        self.assertEqual(self.fetched(), [5, 6])


if __name__ == "__main__":
    unittest.main()
