"""Checks of the central server's table request and of the XA requests on
the database server, with requests built here from their byte layouts."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import central_tables, framing, launcher, services


def table_request(source, target, listed, correlation=b"\0\0\0\1"):
    template = struct.pack(">HIIHH", 0, source, target, 1, 1)
    item = struct.pack(">IH", len(listed) + 6, 4) + listed
    return framing.build(0xE000, 0x1201, template, item, correlation=correlation)


def xa_request(request_id, params, server_id=0xE00A):
    template = struct.pack(">IIHH", 0x80000000, 0, 1, 1) + bytes(6) + struct.pack(">H", len(params))
    data = b"".join(struct.pack(">IH", len(body) + 6, cp) + body for cp, body in params)
    return framing.build(server_id, request_id, template, data, correlation=b"\1\2\3\4")


def xid(gtrid, bqual, fmt=1):
    return struct.pack(">III", fmt, len(gtrid), len(bqual)) + (gtrid + bqual).ljust(128, b"\0")


def xa_params(rmid, flags, x):
    return [(0x38A0, struct.pack(">I", rmid)), (0x38A5, struct.pack(">I", flags)), (0x38A2, x)]


def code_of(reply):
    return struct.unpack(">h", reply.template[18:20])[0]


class CentralAndXATest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8470, 8471])
        self.host.xa.configure({"db": os.path.join(self.dir.name, "xa.sqlite3")})

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def log(self, event):
        for _ in range(200):
            with open(self.log_path, encoding="utf-8") as f:
                found = [e for e in map(json.loads, f) if e["event"] == event]
            if found:
                return found
            time.sleep(0.01)
        return []

    def exchange(self, port, request):
        with socket.create_connection((self.host.address, port), timeout=5) as s:
            s.sendall(request)
            return framing.read_stream(s)

    def test_single_byte_table_comes_from_the_generator_and_the_list_is_checked(self):
        reply = self.exchange(8470, table_request(37, 13488, bytes(range(256))))
        self.assertEqual(reply.header.request_id, 0x1201)
        self.assertEqual(struct.unpack(">HHHH", reply.template), (0, 0, 0, 0))
        self.assertEqual(reply.data, central_tables.mct.wire_item(37, 13488))
        logged = self.log("table_request")[0]
        self.assertTrue(logged["ok"] and logged["list_exact"])

    def test_double_byte_component_names_the_mixed_code_page_and_a_short_list_is_refused(self):
        listed = central_tables.expected_list(835)
        reply = self.exchange(8470, table_request(835, 13488, listed))
        self.assertEqual(reply.data, central_tables.mct.wire_item(937, 13488))
        refused = self.exchange(8470, table_request(835, 13488, listed[:-2]))
        self.assertEqual(struct.unpack(">HHHH", refused.template)[1:3], (2, 0x0101))
        self.assertEqual(refused.data, b"")

    def test_lists_of_300_and_834_as_long_as_their_records_and_no_longer(self):
        def listed(leads):
            return b"".join(struct.pack(">BB", lead, trail) for lo, hi in leads for lead in range(lo, hi + 1)
                            for trail in range(0x40, 0xFF))
        records = {300: [(0x40, 0x72)], 834: [(0x40, 0x4B), (0x50, 0x6C), (0x84, 0xDA)]}
        # The lead bytes of the user-defined characters too: longer lists.
        wider = {300: [(0x40, 0x7F)], 834: [(0x40, 0x4B), (0x50, 0x6C), (0x84, 0xDD)]}
        for ccsid, length in ((300, 19482), (834, 48896)):
            with self.subTest(ccsid=ccsid):
                self.assertEqual(len(listed(records[ccsid])), length)
                reply = self.exchange(8470, table_request(ccsid, 13488, listed(records[ccsid])))
                self.assertEqual(struct.unpack(">HHHH", reply.template)[1:3], (0, 0))
                self.assertEqual(len(reply.data), 6 + length)
                refused = self.exchange(8470, table_request(ccsid, 13488, listed(wider[ccsid])))
                self.assertEqual(struct.unpack(">HHHH", refused.template)[1:3], (2, 0x0101))
                self.assertEqual(refused.data, b"")

    def test_refusal_and_broken_items_on_command(self):
        central_tables.SETTINGS.configure({"refuse": [4, 9]})
        try:
            reply = self.exchange(8470, table_request(37, 500, bytes(range(256))))
            self.assertEqual(struct.unpack(">HHHH", reply.template)[1:3], (4, 9))
            central_tables.SETTINGS.configure({"clear": True, "item_length": 3})
            reply = self.exchange(8470, table_request(37, 500, bytes(range(256))))
            self.assertEqual(struct.unpack(">I", reply.data[:4])[0], 3)
        finally:
            central_tables.SETTINGS.clear()

    def test_prepared_branches_are_recovered_on_another_connection(self):
        x = xid(b"global", b"b1")
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            for request_id, flags in ((0x18A9, 0), (0x18A3, 0x04000000), (0x18A6, 0)):
                s.sendall(xa_request(request_id, xa_params(5, flags, x)))
                self.assertEqual(code_of(framing.read_stream(s)), 0)
            s.sendall(xa_request(0x18A9, xa_params(5, 0, x)))
            self.assertEqual(code_of(framing.read_stream(s)), -8)  # a prepared branch is no new one
        recover = [(0x38A0, struct.pack(">I", 5)), (0x38A5, struct.pack(">I", 0x01800000)),
                   (0x38A6, struct.pack(">I", 4))]
        reply = self.exchange(8471, xa_request(0x18A7, recover))
        ll, cp, count = struct.unpack(">IHI", reply.data[:10])
        self.assertEqual((cp, count, ll), (0x38A1, 1, 10 + 140))
        self.assertEqual(reply.data[10:], x)
        logged = self.log("xa_request")
        self.assertTrue(all(e["layout_ok"] for e in logged), logged)

    def test_requests_off_their_layout_are_answered_with_xaer_inval(self):
        x = xid(b"g", b"b")
        bad = xa_params(5, 0, x)[:2]  # no XID
        self.assertEqual(code_of(self.exchange(8471, xa_request(0x18A9, bad))), -5)
        self.assertEqual(code_of(self.exchange(8471, xa_request(0x18A1, xa_params(5, 0, x)))), -4)
        level = bytes([0, 0x24]) + "V5R1M01   ".encode("cp037")
        ok = self.exchange(8471, xa_request(0x1F80, [(0x383A, level)], server_id=0xE004))
        self.assertEqual(code_of(ok), 0)
        wrong = self.exchange(8471, xa_request(0x1F80, [(0x383A, level[:-1])], server_id=0xE004))
        self.assertEqual(code_of(wrong), -5)


if __name__ == "__main__":
    unittest.main()
