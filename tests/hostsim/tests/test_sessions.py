"""Checks that every statement of a host connection, the cursors it opens
included, runs in that connection's own transaction: its uncommitted rows
are visible to itself and to no other connection and are gone after a
rollback; a commit level of 0 commits each statement at once; a job that
starts without autocommit is in a transaction from its first statement; a
writer waiting on another connection's transaction fails as a host's lock
wait does, within the wait it was given; an open cursor holds nobody up."""

import contextlib
import os
import socket
import struct
import tempfile
import unittest

from hostsim import dbserver, framing, launcher, services
from tests.test_connattrs import committed_rows

Y, N = 0xE8, 0xD5
OPEN_FETCH, FETCH, PREPARE = 0x180E, 0x180B, 0x1803


def request(request_id, params=b"", bitmap=0x80000000, rpb=0):
    template = struct.pack(">I", bitmap) + bytes(10) + struct.pack(">HHH", rpb, 0, 0)
    return framing.build(dbserver.SERVER_ID, request_id, template, params, correlation=b"\1\0\0\0")


def text(sql):
    raw = sql.encode("cp037")
    return dbserver.item(0x3831, struct.pack(">HI", 37, len(raw)) + raw)


def attributes(flag=None, level=None):
    body = b""
    if flag is not None:
        body += dbserver.item(0x3824, bytes([flag]))
    if level is not None:
        body += dbserver.item(0x380E, struct.pack(">H", level))
    return request(0x1F80, body)


def first_exchange(level):
    """What a client that starts with autocommit off sends: the level as a
    plain number among other settings, and no autocommit code point."""
    return request(0x1F80, dbserver.item(0x380E, struct.pack(">H", level)) +
                   dbserver.item(0x3807, struct.pack(">H", 5)) + dbserver.item(0x3821, b"\xF2"))


def run(sql):
    return request(0x1806, text(sql))


def end(kind):
    return request(0x1807 if kind == "commit" else 0x1808, dbserver.item(0x380F, b"\1"))


class Connection:
    """One host connection spoken to byte by byte."""

    def __init__(self, address):
        self.sock = socket.create_connection((address, 8471), timeout=15)

    def send(self, raw):
        self.sock.sendall(raw)
        reply = framing.read_stream(self.sock)
        return struct.unpack_from(">Hi", reply.raw, 34), reply.raw

    def ok(self, raw):
        (cls, rc), reply = self.send(raw)
        assert (cls, rc) == (0, 0), (cls, rc)
        return reply

    def rows(self, sql, rpb=3, block=100):
        """The first column of every row a cursor on this connection reads."""
        self.ok(request(PREPARE, text(sql), rpb=rpb))
        (cls, rc), reply = self.send(request(OPEN_FETCH, dbserver.item(0x380C, struct.pack(">I", block)),
                                             bitmap=0x84000000, rpb=rpb))
        return (cls, rc), result_rows(reply)

    def close(self):
        self.sock.close()


def param_at(reply, wanted):
    """The offset of a reply's parameter with that code point, or None."""
    at = 40
    while at + 6 <= len(reply):
        ll, cp = struct.unpack_from(">IH", reply, at)
        if cp == wanted:
            return at
        at += max(ll, 6)
    return None


def result_rows(reply):
    """The INTEGER values of a one-column 0x380E parameter of a reply."""
    at = param_at(reply, 0x380E)
    if at is None:
        return []
    n = struct.unpack_from(">I", reply, at + 10)[0]
    data = at + 26 + 2 * n
    return [struct.unpack_from(">i", reply, data + 4 * i)[0] for i in range(n)]


class SessionsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.host = launcher.start(os.path.join(self.dir.name, "requests.log"),
                                   ports=[services.MAPPER_PORT, 8471])
        self.host.database.configure({"sql": ["CREATE TABLE T (A INTEGER)"], "lock_wait_ms": 300})

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    @contextlib.contextmanager
    def connections(self, n):
        conns = [Connection(self.host.address) for _ in range(n)]
        try:
            yield conns
        finally:
            for c in conns:
                c.close()

    def committed(self):
        return committed_rows(self.host.database.engine.path)

    def test_uncommitted_rows_are_the_connections_own_until_it_ends_its_transaction(self):
        # (how the transaction ends, what every connection reads afterwards)
        for kind, after in (("rollback", []), ("commit", [1])):
            with self.subTest(kind=kind), self.connections(2) as (a, b):
                self.host.database.configure({"sql": ["DELETE FROM T"]})
                a.ok(attributes(N, 512))
                a.ok(run("INSERT INTO T VALUES (1)"))
                self.assertEqual(a.rows("SELECT A FROM T"), ((2, 701), [1]))
                self.assertEqual(b.rows("SELECT A FROM T"), ((1, 100), []))
                self.assertEqual(self.committed(), [])
                a.ok(end(kind))
                self.assertEqual(a.rows("SELECT A FROM T", rpb=4)[1], after)
                self.assertEqual(b.rows("SELECT A FROM T", rpb=4)[1], after)
                self.assertEqual(self.committed(), after)

    def test_the_commit_level_decides_whether_a_statement_waits_for_the_commit(self):
        # (requests before the insert, rows other connections see before any commit)
        cases = [
            ([attributes(N, 0)], [1]),        # *NONE: committed at once
            ([attributes(N, 256)], []),       # *CS
            ([attributes(N, 1024)], []),      # *RR
            ([first_exchange(2)], []),        # started without autocommit, at *CHG
            ([first_exchange(0)], [1]),       # started without commitment control
            ([attributes(Y, 512)], [1]),      # autocommit
        ]
        for before, seen in cases:
            with self.subTest(before=[r.hex()[-24:] for r in before]), self.connections(1) as (a,):
                self.host.database.configure({"sql": ["DELETE FROM T"]})
                for raw in before:
                    a.ok(raw)
                a.ok(run("INSERT INTO T VALUES (1)"))
                self.assertEqual(self.committed(), seen)
                a.ok(end("rollback"))
                self.assertEqual(self.committed(), seen)

    def test_a_writer_waiting_on_another_transaction_fails_after_the_lock_wait(self):
        with self.connections(2) as (a, b):
            a.ok(attributes(N, 512))
            b.ok(attributes(N, 512))
            a.ok(run("INSERT INTO T VALUES (1)"))
            (cls, rc), _ = b.send(run("INSERT INTO T VALUES (2)"))
            self.assertEqual((cls, rc), (1, -913))
            a.ok(end("commit"))
            b.ok(run("INSERT INTO T VALUES (2)"))
            b.ok(end("commit"))
        self.assertEqual(self.committed(), [1, 2])

    def test_an_open_cursor_holds_up_neither_its_own_rollback_nor_another_writer(self):
        self.host.database.configure({"sql": ["INSERT INTO T VALUES (%d)" % i for i in range(1, 6)]})
        with self.connections(2) as (a, b):
            a.ok(attributes(N, 512))
            self.assertEqual(a.rows("SELECT A FROM T ORDER BY A", block=2), ((0, 0), [1, 2]))
            b.ok(attributes(Y, 0))
            b.ok(run("INSERT INTO T VALUES (9)"))
            self.assertEqual(self.committed(), [1, 2, 3, 4, 5, 9])
            a.ok(run("DELETE FROM T WHERE A = 1"))
            a.ok(end("rollback"))
            # The cursor still reads on from where it stood.
            (cls, rc), reply = a.send(request(FETCH, dbserver.item(0x380C, struct.pack(">I", 10)),
                                              bitmap=0x84000000, rpb=3))
            self.assertEqual(((cls, rc), result_rows(reply)), ((2, 701), [3, 4, 5]))
        self.assertEqual(self.committed(), [1, 2, 3, 4, 5, 9])


if __name__ == "__main__":
    unittest.main()
