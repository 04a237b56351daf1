#!/usr/bin/env python3
"""SQLCancel through unixODBC's driver manager (cancel_client.c) against the
simulated host: a cancelled data-at-execution dialogue, a cancelled open
cursor (alone, and beside another thread's short calls on the statement)
and a freed handle. The driver manager keeps its own record of each
statement's state, so these show whether the driver moved along with it.
What the table holds afterwards is read from the host's SQLite."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test as base  # noqa: E402  (the Host driver and the settings)

CLIENT = os.environ["TQZ_CANCEL_CLIENT"]


class CancelClients(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cancelclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = base.Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={base.USER: base.PASSWORD})
        self.host.command(cmd="database", sql=["CREATE TABLE C (V VARCHAR(20))"])
        with open(base.TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", base.DRIVER))
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("[TQZDSN]\nDriver = %s\nSystem = %s\nTimeout = 20\nLoginTimeout = 20\n"
                    % (base.DRIVER_NAME, self.host.address))

    def run_client(self):
        env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if base.PRELOAD:
            env["LD_PRELOAD"] = base.PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        cs = "DSN=TQZDSN;UID=%s;PWD=%s;" % (base.USER, base.PASSWORD)
        out = subprocess.run([CLIENT, cs], capture_output=True, text=True, env=env, timeout=180)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        lines = out.stdout.splitlines()
        rcs = {line.split()[1]: int(line.split()[2]) for line in lines if line.startswith("rc ")}
        diags = {}
        for line in lines:
            if line.startswith("diag "):
                diags.setdefault(line.split()[1], []).append(line.split()[2])
        return lines, rcs, diags

    def test_cancel_ends_data_at_execution_closes_an_idle_cursor_and_refuses_a_freed_handle(self):
        lines, rc, diags = self.run_client()
        text = "\n".join(lines)
        self.assertEqual(rc["connect"], 0, text)
        # In need data: the sequence ends; SQLParamData is out of sequence; SQLExecute runs.
        self.assertEqual(rc["dae.execute"], 99, text)
        self.assertEqual(rc["dae.paramdata"], 99, text)
        self.assertEqual(rc["dae.putdata"], 0, text)
        self.assertEqual(rc["dae.cancel"], 0, text)
        self.assertEqual(rc["dae.paramdata_after"], -1, text)
        self.assertEqual(diags.get("dae.paramdata_after"), ["HY010"], text)
        self.assertEqual(rc["dae.execute_again"], 0, text)
        # Idle with a cursor open: closed, so the statement runs again.
        self.assertEqual(rc["cursor.exec"], 0, text)
        self.assertEqual(rc["cursor.fetch"], 0, text)
        self.assertEqual(rc["cursor.cancel"], 0, text)
        self.assertEqual(rc["cursor.exec_again"], 0, text)
        self.assertEqual(rc["cursor.fetch_again"], 0, text)
        self.assertIn("value whole", lines, text)
        # Beside another thread's SQLNumResultCols: every cancel succeeds, the
        # statement runs again each time, and so does the other statement.
        busy = [line.split()[1:] for line in lines if line.startswith("busy ")]
        self.assertEqual(busy, [["30", "0", "0", "0"]], text)
        # A freed handle.
        self.assertEqual(rc["freed.free"], 0, text)
        self.assertEqual(rc["freed.cancel"], -2, text)
        # Only the whole value reached the table; nothing asked the host to cancel.
        self.host.command(cmd="sqlquery", sql="SELECT V FROM C", tag="c")
        rows = [e for e in self.host.events("sql_query") if e["tag"] == "c"][-1]["rows"]
        self.assertEqual(rows, [["whole"]])
        self.assertEqual(self.host.events("cancel"), [])


if __name__ == "__main__":
    unittest.main()
