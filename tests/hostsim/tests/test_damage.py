"""Checks of the damage the simulated database server does to a reply on
request: the bytes land where the test said, in the parameter it named,
once, and a reply without that parameter passes untouched."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import dbserver, framing, launcher, services
from .test_dbserver import request


class DamageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])
        self.host.database.configure({"echo": True})

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def events(self, event, at_least=1):
        for _ in range(200):
            with open(self.log_path, encoding="utf-8") as f:
                found = [e for e in map(json.loads, f) if e["event"] == event]
            if len(found) >= at_least:
                return found
            time.sleep(0.01)
        return found

    def exchange(self, raw):
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            s.sendall(raw)
            return framing.read_stream(s)

    def test_a_parameter_is_damaged_at_its_offset_once(self):
        params = dbserver.item(0x3801, b"\x01\x02") + dbserver.item(0x3807, bytes(8))
        self.host.database.configure({"damage": {"request_id": 0x1805, "cp": 0x3807, "offset": 4,
                                                 "bytes": "3F"}})
        # Another request's reply is left alone.
        reply = self.exchange(request(0x1803, params))
        self.assertEqual([cp for cp, _ in dbserver.items(reply.data)], [0x3801, 0x3807])
        reply = self.exchange(request(0x1805, params))
        self.assertEqual([cp for cp, _ in dbserver.items(reply.data)], [0x3801, 0x3F07])
        logged = self.events("damaged")[0]
        self.assertEqual((logged["request_id"], logged["before"], logged["after"]), (0x1805, "38", "3f"))
        reply = self.exchange(request(0x1805, params))
        self.assertEqual([cp for cp, _ in dbserver.items(reply.data)], [0x3801, 0x3807], "once")

    def test_a_run_is_written_and_a_reply_without_the_parameter_passes(self):
        self.host.database.configure({"damage": {"cp": 0x380E, "offset": 8, "bytes": "CF00", "repeat": 3,
                                                 "count": 1}})
        reply = self.exchange(request(0x1803, dbserver.item(0x3801, b"\x00\x00")))
        self.assertEqual(dbserver.items(reply.data), [(0x3801, b"\x00\x00")])
        self.assertEqual(self.events("damage_missed")[0]["cp"], 0x380E)
        reply = self.exchange(request(0x180B, dbserver.item(0x380E, bytes(12))))
        (cp, body), = dbserver.items(reply.data)
        self.assertEqual(body, bytes(2) + bytes.fromhex("CF00") * 3 + bytes(4))

    def test_without_a_code_point_the_offset_counts_in_the_reply_as_sent(self):
        self.host.database.configure({"damage": {"request_id": 0x1805, "offset": 34, "bytes": "0007"}})
        reply = self.exchange(request(0x1805))
        self.assertEqual(struct.unpack_from(">H", reply.template, 14)[0], 7)
        self.host.database.configure({"damage": {"offset": 34, "bytes": "0007"}, "clear": True})
        reply = self.exchange(request(0x1805))
        self.assertEqual(struct.unpack_from(">H", reply.template, 14)[0], 0, "cleared")

    def test_appended_bytes_grow_the_parameter_or_the_reply_that_holds_them(self):
        params = dbserver.item(0x3807, bytes(4)) + dbserver.item(0x3801, b"\x01")
        self.host.database.configure({"damage": {"request_id": 0x1805, "cp": 0x3807, "bytes": "4041",
                                                 "append": True}})
        reply = self.exchange(request(0x1805, params))
        self.assertEqual(dbserver.items(reply.data), [(0x3807, bytes(4) + b"\x40\x41"), (0x3801, b"\x01")])
        self.host.database.configure({"damage": {"request_id": 0x1805, "bytes": "4042", "append": True}})
        reply = self.exchange(request(0x1805, params))
        self.assertEqual(reply.header.length, len(reply.raw))
        self.assertEqual(reply.data[-2:], b"\x40\x42")
        self.assertEqual(len(reply.data), len(params) + 2)
        with self.assertRaises(ValueError):
            self.host.database.configure({"damage": {"bytes": "40", "append": True, "offset": 3}})


if __name__ == "__main__":
    unittest.main()
