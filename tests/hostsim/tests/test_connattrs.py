"""Checks of what one-code-point set-server-attributes requests change on
the simulated host: autocommit and commit level drive the connection's own
SQLite connection, the one its statements and its commit and rollback use;
a refusal per code point keeps nothing."""

import json
import os
import socket
import sqlite3
import struct
import tempfile
import time
import unittest

from hostsim import dbserver, framing, launcher, services

Y, N = 0xE8, 0xD5


def request(request_id, params=b"", bitmap=0x80000000):
    template = struct.pack(">I", bitmap) + bytes(14) + struct.pack(">H", 0)
    return framing.build(dbserver.SERVER_ID, request_id, template, params, correlation=b"\1\0\0\0")


def autocommit(flag, level=None):
    body = dbserver.item(0x3824, bytes([flag]))
    if level is not None:
        body += dbserver.item(0x380E, struct.pack(">H", level))
    return request(0x1F80, body)


def run(sql):
    raw = sql.encode("cp037")
    return request(0x1806, dbserver.item(0x3831, struct.pack(">HI", 37, len(raw)) + raw))


def committed_rows(path):
    """What any other connection reads of T: the committed rows."""
    check = sqlite3.connect(path)
    try:
        return [r[0] for r in check.execute("SELECT A FROM T ORDER BY A")]
    finally:
        check.close()


def result(reply):
    return struct.unpack_from(">Hi", reply.raw, 34)


class ConnAttrsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])
        self.host.database.configure({"sql": ["CREATE TABLE T (A INTEGER)"]})

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def log(self, event, count=1):
        found = []
        for _ in range(200):
            with open(self.log_path, encoding="utf-8") as f:
                found = [e for e in map(json.loads, f) if e["event"] == event]
            if len(found) >= count:
                break
            time.sleep(0.01)
        return found

    def committed(self):
        return committed_rows(self.host.database.engine.path)

    def test_autocommit_and_level_decide_what_commit_and_rollback_see(self):
        # (requests on one connection, rows committed after them)
        cases = [
            ([run("INSERT INTO T VALUES (1)")], [1]),  # nothing said: each statement commits
            ([autocommit(N, 512), run("INSERT INTO T VALUES (1)")], []),
            ([autocommit(N, 512), run("INSERT INTO T VALUES (1)"), request(0x1808, dbserver.item(0x380F, b"\0")),
              run("INSERT INTO T VALUES (2)"), request(0x1807, dbserver.item(0x380F, b"\0"))], [2]),
            ([autocommit(N, 0), run("INSERT INTO T VALUES (1)")], [1]),  # *NONE: no commitment control
            ([autocommit(N, 512), run("INSERT INTO T VALUES (1)"), autocommit(Y)], [1]),  # on: pending committed
            ([autocommit(Y, 512), run("INSERT INTO T VALUES (3)")], [3]),
        ]
        for requests, want in cases:
            with self.subTest(want=want, n=len(requests)):
                self.host.database.configure({"sql": ["DELETE FROM T"]})
                with socket.create_connection((self.host.address, 8471), timeout=5) as s:
                    for raw in requests:
                        s.sendall(raw)
                        self.assertEqual(result(framing.read_stream(s)), (0, 0))
                    self.assertEqual(self.committed(), want)

    def test_a_refused_code_point_keeps_nothing(self):
        self.host.controls["connattrs"]({"refuse": {"3824": 1, "3839": 1}})
        user = "USERX".encode("cp037")
        client_user = request(0x1F80, dbserver.item(0x3839, struct.pack(">HH", 37, len(user)) + user))
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            for raw, want in ((autocommit(N, 512), (1, -7008)), (client_user, (1, -7008)),
                              (run("INSERT INTO T VALUES (5)"), (0, 0)), (client_user, (0, 0))):
                s.sendall(raw)
                self.assertEqual(result(framing.read_stream(s)), want)
            # autocommit stayed as it was: the insert is committed
            self.assertEqual(self.committed(), [5])
        # every code point of a refused request is logged as not kept
        kept = [(e["cp"], e["kept"]) for e in self.log("connection_attribute", 4)]
        self.assertEqual(kept, [("3824", False), ("380E", False), ("3839", False), ("3839", True)])
        self.assertEqual(self.log("connection_attribute", 4)[3]["value"], "USERX")


if __name__ == "__main__":
    unittest.main()
