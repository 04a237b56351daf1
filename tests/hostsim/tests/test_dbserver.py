"""Checks of the simulated database server: its run-length form, the
set-server-attributes exchange and compressed requests and replies."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import dbserver, framing, launcher, rle, services


class RunLengthTest(unittest.TestCase):
    def test_records_are_those_of_the_wire_form(self):
        cases = [
            (b"AB" * 5, bytes.fromhex("1b41420005")),
            (b"AB" * 4, b"AB" * 4),
            (b"\x1b", b"\x1b\x1b"),
            (b"A\x1b", b"A\x1b\x1b"),
            (b"ABABABABABC", bytes.fromhex("1b4142000543")),
        ]
        for data, packed in cases:
            self.assertEqual(rle.compress(data), packed, data)
            self.assertEqual(rle.expand(packed), data)

    def test_long_runs_split_at_65535_units_and_broken_records_are_refused(self):
        packed = rle.compress(bytes(200000))
        self.assertTrue(packed.startswith(bytes.fromhex("1b0000ffff")))
        self.assertEqual(rle.expand(packed), bytes(200000))
        self.assertEqual(rle.expand(bytes.fromhex("1b41420000")), b"")
        for broken in (b"\x1b", b"A\x1b\x41\x42\x00"):
            with self.assertRaises(rle.RLEError):
                rle.expand(broken)


def request(request_id, params=b"", bitmap=0x80000000, flags=0, correlation=b"\1\0\0\0"):
    template = struct.pack(">I", bitmap) + bytes(16)
    template = bytearray(template)
    template[1] |= flags
    return framing.build(dbserver.SERVER_ID, request_id, bytes(template), params, correlation=correlation)


class DatabaseServerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])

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

    def exchange(self, raw):
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            s.sendall(raw)
            return framing.read_stream(s)

    def test_server_attributes_are_decoded_and_answered_with_the_job(self):
        self.host.database.configure({"ccsid": 273, "rdb": "DB1", "job": ["JOBA", "USERB", "000123"]})
        params = (dbserver.item(0x3802, struct.pack(">H", 273) + "2962".encode("cp037")) +
                  dbserver.item(0x3807, struct.pack(">H", 5)) +
                  dbserver.item(0x3827, struct.pack(">HHH", 63, 35, 0)))
        reply = self.exchange(request(0x1F80, params, bitmap=0x81000000))
        settings = self.log("server_attributes")[0]
        self.assertEqual(settings["feature_code"], "2962")
        self.assertEqual(settings["date_format"], 5)
        self.assertEqual(settings["max_decimal"], "63,35,0")
        self.assertEqual(reply.header.request_id, dbserver.REPLY_ID)
        self.assertEqual(struct.unpack_from(">Hi", reply.template, 14), (0, 0))
        (cp, body), = dbserver.items(reply.data)
        self.assertEqual(cp, 0x3804)
        item = struct.pack(">IH", len(body) + 6, cp) + body
        self.assertEqual(struct.unpack_from(">H", item, 27)[0], 273)
        self.assertEqual(item[58:68].decode("cp037"), "V7R1M00010")
        self.assertEqual(item[68:86].decode("cp273").rstrip(), "DB1")
        self.assertEqual(item[96:122].decode("cp273"), "JOBA      USERB     000123")

    def test_compressed_requests_are_expanded_and_large_replies_compressed(self):
        self.host.database.configure({"echo": True})
        params = dbserver.item(0x380E, bytes(3000))
        packed = rle.compress(params)
        raw = request(0x1803, dbserver.item(0x3832, struct.pack(">I", len(params)) + packed), flags=0x0C)
        reply = self.exchange(raw)
        self.assertEqual(self.log("db_compressed")[0]["expanded_length"], len(params))
        self.assertTrue(reply.template[4] & 0x80)
        (cp, body), = dbserver.items(reply.data)
        self.assertEqual(cp, 0x3832)
        self.assertEqual(struct.unpack_from(">I", body)[0], len(params))
        self.assertEqual(rle.expand(body[4:]), params)

    def test_a_forced_error_keeps_its_texts_for_the_message_request(self):
        self.host.database.configure({"force": {"request_id": 0x1803, "class": 1, "rc": -204,
                                                "message_id": "SQL0204", "first": "T1 not found."}})
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            s.sendall(request(0x1803))
            failed = framing.read_stream(s)
            s.sendall(request(0x1F00, bitmap=0xE0000000))
            texts = framing.read_stream(s)
        self.assertEqual(struct.unpack_from(">Hi", failed.template, 14), (1, -204))
        found = dict(dbserver.items(texts.data))
        self.assertEqual(found[0x3801][2:].decode("cp037"), "SQL0204")
        self.assertEqual(found[0x3802][4:].decode("cp037"), "T1 not found.")


if __name__ == "__main__":
    unittest.main()
