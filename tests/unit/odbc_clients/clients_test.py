#!/usr/bin/env python3
"""The driver as real ODBC clients load it: unixODBC's odbcinst, isql and
iusql, and pyodbc, each run with a throwaway odbcinst.ini made from the
driver's template and an odbc.ini naming one data source (ODBCSYSINI and
ODBCINI point at them). No connect exists yet, so every client must get as
far as the driver's missing connect function (IM001), never a driver that
cannot be found (IM002) or loaded (IM003)."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DRIVER = os.environ["TQZ_ODBC_SO"]
TEMPLATE = os.environ["TQZ_ODBCINST_TEMPLATE"]
TQZTRC = os.environ["TQZ_TQZTRC"]
# Set when the driver is built with AddressSanitizer: the runtime must come
# first in programs that were not built with it.
PRELOAD = os.environ.get("TQZ_ASAN_RUNTIME", "")
PYTHON = "/usr/bin/python3"
DRIVER_NAME = "Morvanta ODBC"


class Clients(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="odbcclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.write_ini(DRIVER)

    def write_ini(self, driver_path):
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        self.assertIn("@TQZ_ODBC_DRIVER_PATH@", template)
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", driver_path))
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("[TQZDSN]\nDriver = %s\nSystem = nowhere.invalid\n" % DRIVER_NAME)

    def env(self):
        env = dict(os.environ)
        env.update(ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if PRELOAD:
            env["LD_PRELOAD"] = PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def run_client(self, args, stdin=None):
        return subprocess.run(args, input=stdin, capture_output=True, text=True, env=self.env(), timeout=120)

    def assert_no_connect_yet(self, output, with_state=True):
        # IM001 and its text; iusql prints the text without the state.
        if with_state:
            self.assertIn("[IM001]", output)
        self.assertIn("Driver does not support this function", output)
        for other in ("IM002", "IM003", "Data source name not found", "Can't open lib", "could not be loaded"):
            self.assertNotIn(other, output)

    def test_odbcinst_lists_the_driver_of_the_template(self):
        out = self.run_client(["odbcinst", "-q", "-d"])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("[%s]" % DRIVER_NAME, out.stdout)
        out = self.run_client(["odbcinst", "-q", "-d", "-n", DRIVER_NAME])
        self.assertIn("Driver=%s" % DRIVER, out.stdout.replace(" ", ""))
        self.assertIn("Threading=0", out.stdout.replace(" ", ""))

    def test_isql_loads_the_driver_and_stops_at_the_missing_connect(self):
        out = self.run_client(["isql", "-v", "TQZDSN", "-b"])
        self.assertNotEqual(out.returncode, 0)
        self.assert_no_connect_yet(out.stdout + out.stderr)

    def test_iusql_loads_the_driver_through_the_wide_functions(self):
        out = self.run_client(["iusql", "-v", "TQZDSN", "-b"])
        self.assertNotEqual(out.returncode, 0)
        self.assert_no_connect_yet(out.stdout + out.stderr, with_state=False)

    def test_pyodbc_connect_gets_IM001_by_dsn_and_by_driver_name(self):
        script = (
            "import pyodbc, sys\n"
            "for cs in sys.argv[1:]:\n"
            "    try:\n"
            "        pyodbc.connect(cs)\n"
            "        print('connected')\n"
            "    except pyodbc.Error as e:\n"
            "        print(e.args[0])\n"
        )
        out = self.run_client([PYTHON, "-c", script, "DSN=TQZDSN", "DRIVER={%s};SYSTEM=x" % DRIVER_NAME])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["IM001", "IM001"], out.stdout + out.stderr)

    def test_the_driver_trace_shows_allocation_version_and_free_calls(self):
        trace_dir = os.path.join(self.dir, "trace")
        os.makedirs(trace_dir)
        setup = subprocess.run([TQZTRC, "/DT:1", "/DPATH:" + trace_dir], capture_output=True, text=True,
                               env=dict(os.environ, HOME=self.home), timeout=60)
        self.assertEqual(setup.returncode, 0, setup.stdout + setup.stderr)
        out = self.run_client(["isql", "-v", "TQZDSN", "-b"])
        self.assert_no_connect_yet(out.stdout + out.stderr)
        files = glob.glob(os.path.join(trace_dir, "tqzdetail64-isql-*.csv"))
        self.assertEqual(len(files), 1, os.listdir(trace_dir))
        with open(files[0], encoding="utf-8", errors="replace") as f:
            trace = f.read()
        # isql asks for ODBC 2, which the driver manager passes on.
        for line in ("odbcapi.SQLAllocHandle Entry", "odbcattr.attrSetEnvAttr Entry", "SQL_ATTR_ODBC_VERSION: 2",
                     "odbcapi.SQLGetEnvAttr Exit rc=0", "odbcapi.SQLFreeHandle Entry",
                     "odbcapi.SQLFreeHandle Exit rc=0"):
            self.assertIn(line, trace)
        # A connection and an environment were allocated and freed again.
        self.assertGreaterEqual(trace.count("odbcapi.SQLAllocHandle Exit rc=0"), 2)
        self.assertGreaterEqual(trace.count("odbcapi.SQLFreeHandle Exit rc=0"), 2)

    def test_a_missing_library_is_reported_as_such(self):
        self.write_ini(os.path.join(self.dir, "no-such-dir", "libtqzodbc.so"))
        out = self.run_client(["isql", "-v", "TQZDSN", "-b"])
        self.assertNotEqual(out.returncode, 0)
        self.assertIn("Can't open lib", out.stdout + out.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
