#!/usr/bin/env python3
"""Data at execution, LOB locators and CALL through real clients: unixODBC's
driver manager (libodbc by ctypes, dae_call_client.py) and pyodbc, against
the simulated host with its procedure table (tests/hostsim/hostsim/procs.py).
Set up as clients_test.py sets up its clients."""
import hashlib
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dae_call_client.py")


class DaeCall(clients_test.ClientsFixture):
    def run_scenario(self, name, *extra):
        """The client's steps by case name (the last of a name), and all in order."""
        result = self.run_client([clients_test.PYTHON, CLIENT, name, self.conn_string()] + list(extra))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.steps = [json.loads(line) for line in result.stdout.splitlines()]
        return {o["case"]: o for o in self.steps}

    def sql(self, *statements):
        self.host.command(cmd="database", sql=list(statements))

    def test_put_data_refusals_through_the_driver_manager(self):
        self.sql("CREATE TABLE T2 (A INTEGER, B VARCHAR(100))")
        got = self.run_scenario("put_data_table")
        # unixODBC's driver manager answers three of them itself (NULL after a
        # part as HY011, a null pointer with a length as HY009, a call outside
        # the dialogue as HY010); the driver's own answers to those are
        # checked at its entry points (tests/unit/odbc/dae_output_test.cpp).
        expect = {"null_after_part": "HY011", "fixed_second_part": "HY019", "null_pointer_length_5": "HY009",
                  "two_gigabytes": "22001", "outside_need_data": "HY010"}
        for case, state in expect.items():
            with self.subTest(case):
                self.assertEqual(got[case]["rc"], -1, got[case])
                self.assertEqual(got[case]["state"], state, got[case])
                if case != "outside_need_data":
                    self.assertEqual((got[case]["execute"], got[case]["param_data"]), (99, 99), got[case])
                    self.assertTrue(got[case]["token_ok"])
                    self.assertTrue(all(rc == 0 for rc in got[case]["before"]), got[case])
        # Nothing was run.
        self.assertEqual(self.host.command(cmd="query", sql="SELECT count(*) FROM T2")["rows"], [[0]])

    def test_call_outputs_null_outputs_signal_and_result_sets(self):
        self.sql("CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)")
        self.host.command(cmd="procedure", name="P", params=[["INOUT", "INTEGER"], ["OUT", "VARCHAR(30)"]],
                          body="set", outputs=[41, "h\u00e9llo"], **{"return": 7})
        self.host.command(cmd="procedure", name="N", params=[["INOUT", "INTEGER"], ["OUT", "VARCHAR(10)"]],
                          body="set", outputs=[None, None])
        self.host.command(cmd="procedure", name="S", params=[], body="signal", state="75001", text="REFUSED")
        self.host.command(cmd="procedure", name="R", params=[], body="results", sql=["SELECT A FROM T"])
        got = self.run_scenario("call")
        calls = [o for o in self.steps if o["case"] == "call"]
        # Independent forms of the expected values: Python's codecs and int/float.
        text = "h\u00e9llo"
        expect = [(-16, 1, 41, 4, text.encode("utf-8").hex()),
                  (8, -8, 41.0, 8, text.encode("utf-16-le").hex()),
                  (1, -2, "41", 2, text.encode("cp037").hex())]
        self.assertEqual(len(calls), 3)
        for call, (inout_type, out_type, inout, inout_ind, raw) in zip(calls, expect):
            with self.subTest(inout_type=inout_type, out_type=out_type):
                self.assertEqual(call["rc"], 0, call)
                self.assertEqual(call["ret"], 7)
                self.assertEqual(call["inout"], inout)
                self.assertEqual(call["inout_ind"], inout_ind)
                self.assertEqual(call["out"], raw)
                self.assertEqual(call["out_ind"], len(bytes.fromhex(raw)))
        self.assertEqual((got["nulls"]["rc"], got["nulls"]["a_ind"], got["nulls"]["b_ind"]), (0, -1, -1))
        self.assertEqual((got["signal"]["rc"], got["signal"]["state"], got["signal"]["native"]), (-1, "75001", -438))
        self.assertEqual(got["results"]["rc"], 0, got["results"])
        self.assertEqual(got["results"]["columns"], 1, got["results"])
        self.assertEqual(len(self.host.events("procedure_result_set")), 1)

    def test_pyodbc_megabyte_lobs_inline_and_through_locators(self):
        self.sql("CREATE TABLE L (ID INTEGER PRIMARY KEY, B BLOB(2097152), C CLOB(2097152))")
        for key, mode in ((1, "inline"), (2, "locator")):
            with self.subTest(mode):
                self.host.command(cmd="procedure", lob_markers=mode)
                got = self.run_scenario("lobs", str(key))["lobs"]
                rows = self.host.command(cmd="query", digest=True,
                                         sql="SELECT B, C FROM L WHERE ID = %d" % key)["rows"]
                self.assertEqual(rows, [[{"length": 1 << 20, "sha256": got["blob"]},
                                         {"length": 1 << 20, "sha256": got["clob"]}]])
                writes = self.host.events("lob_write")
                if mode == "locator":
                    self.assertTrue(writes and all(w["ok"] for w in writes), writes[:3])
                    self.assertEqual(sum(w["length"] for w in writes), 2 << 20)
                else:
                    self.assertEqual(writes, [])
        # The digests the client reported are Python's own of what it sent.
        blob = bytes((i * 7919 + 13) % 256 for i in range(1 << 20))
        self.assertEqual(got["blob"], hashlib.sha256(blob).hexdigest())


if __name__ == "__main__":
    unittest.main(verbosity=2)
