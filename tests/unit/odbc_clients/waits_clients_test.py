#!/usr/bin/env python3
"""Every wait of a connect ends: pyodbc connects to a simulated host that
stops answering at one step of the connect sequence, with the time-out given
in each of the ways an application gives one, and the call must come back
within that time-out (plus a margin for a loaded machine; only the upper
bound is asserted) with a time-out or link failure. A new connection in the
same process afterwards works. Also a statement's query time-out on a host
that stops answering in the middle of a fetch."""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clients_test import DRIVER_NAME, PASSWORD, PRELOAD, PYTHON, USER, Host, write_driver_files  # noqa: E402

DATABASE_PORT = 8471
SIGNON_PORT = 8476
NEW_PASSWORD = "Newpass9"
LIMIT = 2        # seconds: every time-out of the table
MARGIN = 6       # seconds a loaded machine (and the sanitizers) may add
HUNG = 45        # a client still waiting after this long is taken as hung

# The step at which the host stops: the port, how many replies go out
# untouched first, and whether the connect changes the password.
PHASES = {
    "seed": (DATABASE_PORT, 0, False),
    "start_server": (DATABASE_PORT, 1, False),
    "set_attributes": (DATABASE_PORT, 2, False),
    "password_change": (SIGNON_PORT, 1, True),
}
FAULTS = ("silent", "no_read", "stall_after_header", "close_mid_reply")
# How the application gives the time-out.
WAYS = ("login_keyword", "no_keyword", "pyodbc_timeout", "timeout_keyword")

# One faulty connect, then a plain one (the misbehaviour is armed for one
# connection to the port only), in the same process. The faulty one is made
# with the narrow call alone: after a failed SQLDriverConnectW pyodbc always
# tries SQLDriverConnect again, a second connect with its own time-out.
CLIENT = r"""
import json, pyodbc, sys, time
faulty, login, plain = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def attempt(cs, **kw):
    start = time.monotonic()
    try:
        pyodbc.connect(cs, autocommit=True, **kw).close()
        state = "connected"
    except pyodbc.Error as e:
        state = e.args[0]
    return state, time.monotonic() - start
state, elapsed = attempt(faulty, ansi=True, **({"timeout": login} if login else {}))
after = [attempt(cs)[0] for cs in plain]
print(json.dumps({"state": state, "elapsed": elapsed, "after": after}))
"""


def conn_string(address, **keys):
    base = {"DRIVER": "{%s}" % DRIVER_NAME, "SYSTEM": address, "UID": USER, "PWD": PASSWORD}
    base.update(keys)
    return ";".join("%s=%s" % kv for kv in base.items()) + ";"


class Case:
    """One row of the table: its own host, HOME and ini files."""

    def __init__(self, phase, fault, way):
        self.phase, self.fault, self.way = phase, fault, way
        self.dir = tempfile.mkdtemp(prefix="odbcwaits.")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        if way == "no_keyword":
            # The system's configured connect time-out is the default then.
            prefs = os.path.join(self.home, ".TalvexAccess")
            os.makedirs(prefs, mode=0o700)
            with open(os.path.join(prefs, "tqz_userprefs.ini"), "w", encoding="utf-8") as f:
                f.write("[TQZ_CURRUSER\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Communication]\n"
                        "Connect Timeout=attr_dwd:0x%08x\n" % LIMIT)
        write_driver_files(self.dir)

    def env(self):
        env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if PRELOAD:
            env["LD_PRELOAD"] = PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def run(self):
        host = Host(self.dir)
        try:
            host.command(cmd="security", level=2, users={USER: PASSWORD})
            port, after, change = PHASES[self.phase]
            host.command(cmd="misbehave", port=port, action=self.fault, count=1, after=after)
            keys = {"NEWPWD": NEW_PASSWORD} if change else {}
            if self.way == "login_keyword":
                keys["LOGINTIMEOUT"] = str(LIMIT)
            elif self.way == "timeout_keyword":
                keys["TIMEOUT"] = str(LIMIT)
            login = LIMIT if self.way == "pyodbc_timeout" else 0
            # Whether the host took the new password before it stopped is the
            # host's business: the plain connect tries the old one, then the
            # new one.
            plain = [conn_string(host.address, LOGINTIMEOUT="30", TIMEOUT="30")]
            if change:
                plain.append(conn_string(host.address, PWD=NEW_PASSWORD, LOGINTIMEOUT="30", TIMEOUT="30"))
            args = [PYTHON, "-c", CLIENT, conn_string(host.address, **keys), str(login)] + plain
            try:
                out = subprocess.run(args, capture_output=True, text=True, env=self.env(), timeout=HUNG)
            except subprocess.TimeoutExpired:
                return {"state": "hung", "elapsed": HUNG, "after": []}
            try:
                return json.loads(out.stdout.strip().splitlines()[-1])
            except (IndexError, ValueError):
                return {"state": "client failed: " + out.stdout + out.stderr, "elapsed": 0, "after": []}
        finally:
            host.stop()
            shutil.rmtree(self.dir, True)


class ConnectWaits(unittest.TestCase):
    def test_every_stalled_connect_step_ends_within_its_time_out(self):
        cases = [(p, f, w) for p in PHASES for f in FAULTS for w in WAYS]
        # The cases mostly wait: several at a time keep the table short.
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            results = dict(zip(cases, pool.map(lambda c: Case(*c).run(), cases)))
        for (phase, fault, way), got in sorted(results.items()):
            with self.subTest(phase=phase, fault=fault, way=way):
                self.assertLess(got["elapsed"], LIMIT + MARGIN, got)
                # A host that stops answering is a time-out; one that closes
                # the link is a link failure, unless the time-out came first.
                wanted = {"HYT00"} if fault != "close_mid_reply" else {"08S01", "08001", "HYT00"}
                self.assertIn(got["state"], wanted, got)
                self.assertIn("connected", got["after"], got)


QUERY_TIMEOUT = 2
QUERY_GRACE = 5  # what the driver gives the host beyond the query time-out
ROWS = ("SELECT x, 'row ' || x FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
        "WHERE x < 50000) SELECT x FROM c)")

# Reads the first rows of a result that takes many blocks, says so, waits
# until the host stops answering and then fetches the rest.
FETCHER = r"""
import json, pyodbc, sys, time
c = pyodbc.connect(sys.argv[1], autocommit=True)
c.timeout = int(sys.argv[2])
cur = c.cursor()
cur.execute(sys.argv[3])
first = cur.fetchmany(10)
print("fetching", len(first), flush=True)
sys.stdin.readline()
start = time.monotonic()
try:
    n = len(cur.fetchall())
    state = "fetched %d" % n
except pyodbc.Error as e:
    state = e.args[0]
print(json.dumps({"state": state, "elapsed": time.monotonic() - start}), flush=True)
"""


class QueryWaits(unittest.TestCase):
    def test_query_time_out_bounds_a_fetch_the_host_stops_answering(self):
        case = Case("seed", "silent", "login_keyword")  # its HOME and ini files only
        host = Host(case.dir)
        self.addCleanup(shutil.rmtree, case.dir, True)
        self.addCleanup(host.stop)
        host.command(cmd="security", level=2, users={USER: PASSWORD})
        # No TIMEOUT: only the query time-out can end the wait.
        args = [PYTHON, "-c", FETCHER, conn_string(host.address), str(QUERY_TIMEOUT), ROWS]
        proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, env=case.env())
        try:
            self.assertEqual(proc.stdout.readline().split(), ["fetching", "10"])
            host.command(cmd="silence", port=DATABASE_PORT)
            proc.stdin.write("go\n")
            proc.stdin.flush()
            out, err = proc.communicate(timeout=HUNG)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail("the fetch still waits after %d s" % HUNG)
        got = json.loads(out.strip().splitlines()[-1])
        self.assertLess(got["elapsed"], QUERY_TIMEOUT + QUERY_GRACE + MARGIN, got)
        self.assertIn(got["state"], {"HYT00", "08S01"}, (got, err))


if __name__ == "__main__":
    unittest.main()
