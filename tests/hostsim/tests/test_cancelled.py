"""Checks that a statement a cancel ends leaves nothing stored: whichever
step of the host's work on an INSERT the cancel meets, the answer is -952
with the row gone, or success with the row kept, never -952 with the row
kept; and under commitment control the transaction's earlier work stays
either way, as a host rolls back only the statement it cancelled."""

import sqlite3
import struct
import types
import unittest

from hostsim import cancel, jobs, params, sqlexec
from tests.test_blocks import FakeConn
from tests.test_procs import pm_format, value_buffer

EXECUTE_IMMEDIATE, EXECUTE = 0x1806, 0x1805
WITH_SQLCA = bytes([0x82]) + bytes(19)
JOB = ("QZDASOINIT", "QUSER", "424242")
INTEGER = (496, 4, 0, 0, 0, 0xF0)


class CancelledStatementTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (K INTEGER)"])
        # The host's own cancel check, made at every step SQLite takes.
        quiet = types.SimpleNamespace(write=lambda *a, **k: None)
        cancel.Cancels(types.SimpleNamespace(database=types.SimpleNamespace(engine=self.e), log=quiet))
        self.e.set_progress_handler(self.e.progress_handler[0], 1)
        self.conn = FakeConn()
        jobs.set_current(self.conn)
        jobs.job_of(self.conn, JOB)
        self.db = self.e.session(self.conn)
        for db in (self.db, self.e.db):
            db.execute("PRAGMA synchronous=OFF")  # a throwaway file: no waits for the disk
        self.arm_at = None
        self.steps = []
        # The seam: the cancel arrives just as the step numbered arm_at begins.
        self.db.set_trace_callback(self.step)

    def tearDown(self):
        self.db.set_trace_callback(None)
        jobs.release(self.conn)
        jobs.set_current(None)

    def step(self, sql):
        if self.arm_at is not None and len(self.steps) == self.arm_at:
            jobs.cancel(*JOB)
        self.steps.append(sql)

    def insert(self, kind, key):
        if kind == "immediate":
            _, rc, _ = sqlexec.handle(self.e, self.conn, EXECUTE_IMMEDIATE, WITH_SQLCA,
                                      {"rpb_handle": 1, "sql": "INSERT INTO T VALUES (%d)" % key})
            return rc
        self.conn.state["prepared"] = {1: "INSERT INTO T VALUES (?)"}
        params.keep_format(self.conn, {"pm_handle": 1}, [(0x381E, pm_format([INTEGER]))])
        data = value_buffer([INTEGER], [0], [struct.pack(">i", key)])
        _, rc, _ = sqlexec.handle(self.e, self.conn, EXECUTE, WITH_SQLCA,
                                  {"rpb_handle": 1, "pm_handle": 1, "parameter_data": data.hex()})
        return rc

    def own_keys(self):
        return {k for (k,) in self.db.execute("SELECT K FROM T").fetchall()}

    def test_a_cancel_on_any_step_of_an_insert_is_952_with_nothing_stored_or_success(self):
        # autocommit: not said (each statement committed by the host), on,
        # and off with an earlier row waiting in the transaction.
        for mode in (None, True, False):
            for kind in ("prepared", "immediate"):
                self.conn.state["host_autocommit"] = mode
                self.e.session(self.conn)
                cancelled = 0
                for at in range(100):
                    key = 1000 * at + 1
                    if mode is False:
                        self.assertEqual(self.insert(kind, -key), 0)
                    self.steps, self.arm_at = [], at
                    rc = self.insert(kind, key)
                    self.arm_at = None
                    jobs.take_cancel(self.conn)  # one that came too late ends no later round
                    what = (mode, kind, at, self.steps[at] if at < len(self.steps) else None)
                    self.assertIn(rc, (0, -952), what)
                    cancelled += rc == -952
                    own = self.own_keys()
                    self.assertEqual(key in own, rc == 0, what)
                    if mode is False:
                        self.assertIn(-key, own, what)
                        self.db.commit()
                    committed = {k for (k,) in self.e.db.execute("SELECT K FROM T").fetchall()}
                    self.assertEqual(key in committed, rc == 0, what)
                    self.e.db.execute("DELETE FROM T")
                    if at >= len(self.steps):
                        break
                else:
                    self.fail("the statement never ended")
                self.assertGreater(cancelled, 0, (mode, kind))


if __name__ == "__main__":
    unittest.main()
