#!/usr/bin/env python3
"""The README's connect block, run exactly as written: extracted from
README.md and run by bash from the top of the source tree in a fresh
environment (a temporary HOME, no ODBC variables of the caller), with the
driver installed by the build's install step into the prefix the block
names. The installed driver is registered with odbcinst, the data source is
written with mode 0600, and isql and pyodbc read the rows the simulated host
holds."""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "unit", "odbc_clients"))
import docs_facts  # noqa: E402
# The build's install step, under the lock the other install tests take.
from newuser_clients_test import install  # noqa: E402

SOURCE = os.environ["TQZ_SOURCE_DIR"]
INSTALL_DIR = os.environ["TQZ_INSTALL_DIR"]
PRELOAD = os.environ.get("TQZ_ASAN_RUNTIME", "")
HEADING = "### The same against the simulated host, in one block"


class ReadmeConnectBlock(unittest.TestCase):
    def test_the_block_registers_the_installed_driver_and_queries_the_simulated_host(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            block = docs_facts.code_block_after(f.read(), HEADING)
        install()
        home = tempfile.mkdtemp(prefix="readme.")
        self.addCleanup(shutil.rmtree, home, True)
        # A fresh shell: only what a login gives, and the prefix the block
        # reads (already installed, so its build step is skipped).
        env = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "HOME": home,
               "LANG": "C.UTF-8", "TQZ": INSTALL_DIR, "PYTHONDONTWRITEBYTECODE": "1"}
        if PRELOAD:  # the sanitized driver inside programs not built here
            env["LD_PRELOAD"] = PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        out = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", block], cwd=SOURCE, env=env,
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr[-3000:])
        # The registration and the data source are where the block says.
        odbc = os.path.join(home, ".odbc-tqz")
        with open(os.path.join(odbc, "odbcinst.ini"), encoding="utf-8") as f:
            registered = f.read()
        self.assertIn("[Morvanta ODBC]", registered)
        self.assertRegex(registered, r"Driver\s*=\s*%s\n" % re.escape(os.path.join(INSTALL_DIR, "lib", "libtqzodbc.so")))
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(odbc, "odbc.ini")).st_mode), 0o600)
        # What the README says each client prints.
        self.assertIn("READY", out.stdout)
        self.assertRegex(out.stdout, r"(?m)^1,Tea\n2,Coffee$")
        self.assertIn("[('Coffee', )]", out.stdout)
        # Both clients signed on as the data source's user and ran their
        # query, as the host logged it.
        with open(os.path.join(odbc, "host.log"), encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
        signons = [(e["user"], e["ok"]) for e in events if e["event"] == "start_server"]
        self.assertGreaterEqual(len(signons), 2)
        self.assertEqual(set(signons), {("DEMO", True)})
        self.assertEqual([e["sql"] for e in events if e["event"] == "cursor_opened"],
                         ["SELECT ID, ITEM FROM ORDERS ORDER BY ID", "SELECT ITEM FROM ORDERS WHERE ID = ?"])

if __name__ == "__main__":
    unittest.main(verbosity=2)
