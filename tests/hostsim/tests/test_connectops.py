"""Checks of what a connect and an end of transaction ask of the simulated
database server: host commands through QCMDEXC, SET TRANSACTION, commit and
rollback on the connection's SQLite connection, the library list."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import connectops, dbserver, framing, launcher, services


def request(request_id, params=b"", server_id=dbserver.SERVER_ID, bitmap=0x80000000):
    template = struct.pack(">I", bitmap) + bytes(14) + struct.pack(">H", 0)
    return framing.build(server_id, request_id, template, params, correlation=b"\1\0\0\0")


def statement(text, ccsid=37):
    raw = text.encode("utf-16-be" if ccsid == 1200 else dbserver.codec(ccsid))
    return dbserver.item(0x3807, struct.pack(">HH", ccsid, len(raw)) + raw)


def qcmdexc(command, length=None, separator="/"):
    literal = command.replace("'", "''")
    n = len(command) if length is None else length
    return "CALL QSYS%sQCMDEXC('%s', %.10d.00000)" % (separator, literal, n)


class ConnectOpsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])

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

    def exchange(self, *raws):
        replies = []
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            for raw in raws:
                s.sendall(raw)
                replies.append(framing.read_stream(s))
        return replies

    @staticmethod
    def result(reply):
        return struct.unpack_from(">Hi", reply.template, 14)

    def test_qcmdexc_literals_are_read_by_the_hosts_rules(self):
        cases = [
            # text, refused return code (None: run), the command as run
            (qcmdexc("STRDBG UPDPROD(*YES)"), None, "STRDBG UPDPROD(*YES)"),
            (qcmdexc("ADDENVVAR QQEV_SQL_SERVICE VALUE('A1')"), None, "ADDENVVAR QQEV_SQL_SERVICE VALUE('A1')"),
            (qcmdexc("ENDDBG", separator="."), None, "ENDDBG"),
            (qcmdexc("X" * 400), None, "X" * 400),
            # a lone apostrophe ends the literal early: what follows is not a length
            ("CALL QSYS/QCMDEXC('CHGQRYA QRYOPTLIB(A') DLTLIB B', 0000000031.00000)", -104, None),
            (qcmdexc("ENDDBG", length=5), -443, None),
            (qcmdexc("ENDDBG", length=7), -443, None),
            ("CALL QSYS/QCMDEXC('ENDDBG', 0000000006.50000)", -443, None),
            ("CALL QSYS/QCMDEXC('ENDDBG", -104, None),
            ("CALL QSYS/QCMDEXC('', 0000000000.00000)", -443, None),
            ("DROP TABLE T", -104, None),
        ]
        raws = [request(0x1806, statement(text)) for text, _, _ in cases]
        replies = self.exchange(*raws)
        run = [c for c in cases if c[1] is None]
        commands = self.log("command", len(run))
        self.assertEqual([c["text"] for c in commands], [c[2] for c in run])
        self.assertEqual(commands[2]["separator"], ".")
        for (text, refused, _), reply in zip(cases, replies):
            self.assertEqual(self.result(reply), (0, 0) if refused is None else (1, refused), text)
        self.assertEqual(len(self.log("qcmdexc_refused", 7)), 7)

    def test_set_transaction_is_kept_and_utf16_text_is_read(self):
        replies = self.exchange(request(0x1806, statement("SET TRANSACTION ISOLATION LEVEL CHG", 1200)),
                                request(0x1806, statement("SET TRANSACTION ISOLATION LEVEL BOGUS")))
        self.assertEqual(self.log("set_transaction")[0]["level"], "CHG")
        self.assertEqual([self.result(r) for r in replies], [(0, 0), (1, -104)])

    def test_failing_commands_answer_class_1(self):
        self.host.connectops.commands.configure({"fail": ["STRDBG"]})
        reply, = self.exchange(request(0x1806, statement(qcmdexc("STRDBG UPDPROD(*YES)"))))
        self.assertEqual(self.result(reply), (1, -443))
        self.assertFalse(self.log("command")[0]["ok"])

    def test_commit_and_rollback_act_on_the_connections_sqlite(self):
        path = os.path.join(self.dir.name, "db.sqlite3")
        self.host.connectops.sqlite.configure({"db": path})
        import sqlite3
        setup = sqlite3.connect(path)
        setup.execute("CREATE TABLE T (A INTEGER)")
        setup.commit()
        setup.close()
        with socket.create_connection((self.host.address, 8471), timeout=5) as s:
            # the host connection's SQLite connection, as a later executing server uses it
            s.sendall(request(0x1807, dbserver.item(0x380F, b"\x01")))
            framing.read_stream(s)
        first = self.log("transaction")[0]
        self.assertEqual((first["kind"], first["hold"], first["open"], first["layout_ok"]), ("commit", 1, False, True))

        # A second host connection, driven directly: an insert stands for the
        # work a statement would do.
        class Conn:
            state = {}
        fake = Conn()
        db = connectops.sqlsession.session(fake, self.host.connectops.sqlite)
        db.execute("INSERT INTO T VALUES (1)")
        ops = self.host.connectops
        fake.log = lambda event, **m: self.host.log.write(event, conn=0, port=0, **m)
        ops.end_transaction(fake, framing.parse(request(0x1808, dbserver.item(0x380F, b"\x00"))))
        db.execute("INSERT INTO T VALUES (2)")
        ops.end_transaction(fake, framing.parse(request(0x1807, dbserver.item(0x380F, b"\x00"))))
        check = sqlite3.connect(path)
        self.assertEqual(check.execute("SELECT A FROM T").fetchall(), [(2,)])
        check.close()
        kinds = [(e["kind"], e["open"]) for e in self.log("transaction", 3)[1:]]
        self.assertEqual(kinds, [("rollback", True), ("commit", True)])

    def test_streams_outside_the_layout_are_echoed_as_before(self):
        for server_id, request_id in ((dbserver.SERVER_ID, 0x1807), (dbserver.SERVER_ID, 0x1808),
                                      (dbserver.SERVER_ID, 0x1806), (0xE005, 0x180C)):
            raw = framing.build(server_id, request_id, b"", b"\x01\x02\x03\x04", correlation=b"\7\0\0\0")
            reply, = self.exchange(raw)
            self.assertEqual(reply.raw, raw, hex(request_id))

    def test_library_list_entries_are_decoded(self):
        def entry(indicator, name):
            raw = name.encode("cp037")
            return indicator.encode("cp037") + struct.pack(">H", len(raw)) + raw
        good = struct.pack(">HH", 37, 3) + entry("F", "LIBA") + entry("L", "LIBB") + entry("L", "QGPL")
        bad = struct.pack(">HH", 37, 2) + entry("L", "LIBA")
        replies = self.exchange(request(0x180C, dbserver.item(0x3813, good), server_id=0xE005),
                                request(0x180C, dbserver.item(0x3813, bad), server_id=0xE005))
        lists = self.log("library_list", 2)
        self.assertEqual(lists[0]["entries"], "F:LIBA L:LIBB L:QGPL")
        self.assertTrue(lists[0]["ok"])
        self.assertFalse(lists[1]["ok"])
        self.assertEqual([self.result(r) for r in replies], [(0, 0), (1, -104)])
        self.assertEqual(replies[0].header.server_id, 0xE005)


if __name__ == "__main__":
    unittest.main()
