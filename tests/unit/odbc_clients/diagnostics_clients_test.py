#!/usr/bin/env python3
"""What a pyodbc user reads when a connect or a fetch fails against the
simulated host: SQLSTATE, native code and the whole message text, one row a
case. Every text names the core library's code and what it means (the
message texts are read from the message sources in the repository, not from
the driver), and none holds the password in any encoding."""
import fcntl
import filecmp
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")

# Connects with the string of argv[1]; with "fetch" it reads one row, says
# "ready" and, after a line on standard input, reads the next; with "query"
# it says "ready" once connected and, after a line on standard input, runs
# a query. Prints the error's arguments as JSON.
SCRIPT = r"""
import json, pyodbc, sys
try:
    c = pyodbc.connect(sys.argv[1], autocommit=True)
    if sys.argv[2] == "fetch":
        cur = c.cursor()
        cur.execute("SELECT A FROM T")
        cur.fetchone()
        print("ready", flush=True)
        sys.stdin.readline()
        cur.fetchall()
    elif sys.argv[2] == "query":
        cur = c.cursor()
        print("ready", flush=True)
        sys.stdin.readline()
        cur.execute("SELECT A FROM T")
        cur.fetchall()
    print(json.dumps({"ok": True}))
except pyodbc.Error as e:
    print(json.dumps({"ok": False, "args": list(e.args)}))
"""


def texts(path):
    """number -> text of a message source."""
    out = {}
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                number, text = line.rstrip("\n").split("\t", 1)
                out[int(number)] = text
    return out


def install_message_files():
    """The built message files into the install folder's language folder,
    where the driver reads them (what the install step puts there), under
    the lock the install step's users take."""
    build, target = os.environ["TQZ_BUILD_DIR"], os.environ["TQZ_INSTALL_DIR"]
    source, folder = os.path.join(build, "messages", "mri2924"), os.path.join(target, "mri2924")
    with open(os.path.join(build, ".tools-install.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        os.makedirs(folder, exist_ok=True)
        # Each file is put in place by a rename, never rewritten where it
        # stands: a driver of a test running beside this one has it mapped,
        # and a file cut short under a mapping kills its reader (SIGBUS).
        for name in os.listdir(source):
            installed = os.path.join(folder, name)
            if os.path.exists(installed) and filecmp.cmp(os.path.join(source, name), installed, shallow=False):
                continue
            shutil.copy2(os.path.join(source, name), installed + ".new")
            os.replace(installed + ".new", installed)


DRIVER = texts("odbc/messages/mri2924/tqzodmsg.txt")
CORE = texts("core/messages/mri2924/tqzcomsg.txt")


def core(number, *inserts):
    text = CORE[number]
    for i, value in enumerate(inserts, 1):
        text = text.replace("%%%d" % i, value)
    return re.sub(r"%\d(!\w!)?", "", text)


def driver(number, insert=""):
    return DRIVER[3000] + DRIVER[3001] + DRIVER[number].replace("%1", insert)


def records(message):
    """pyodbc's message: "[state] text (native) (function)", further records
    after "; "."""
    found = re.findall(r"\[(\w{5})\] (.*?) \((-?\d+)\)(?: \(\w+\))?(?:; |$)", message)
    return [(s, int(n), t) for s, t, n in found]


class DiagnosticsThroughPyodbc(clients_test.ClientsFixture):

    @classmethod
    def setUpClass(cls):
        install_message_files()

    def run_script(self, conn, mode="connect", stdin=None):
        out = self.run_client([clients_test.PYTHON, "-c", SCRIPT, conn, mode], stdin=stdin)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.splitlines()[-1])

    def password_forms(self, password):
        forms = []
        for p in (password, password.upper()):
            forms += [p.encode("utf-8"), p.encode("utf-16-le"), p.encode("utf-16-be"), p.encode("cp037")]
        return forms

    def assert_no_password(self, message, password):
        for encoded in (message.encode("utf-8"), message.encode("utf-16-le"),
                        message.encode("latin-1", errors="replace")):
            for form in self.password_forms(password):
                self.assertNotIn(form, encoded, message)

    def check(self, name, result, state, native, text, password=clients_test.PASSWORD):
        self.assertFalse(result["ok"], name)
        got = records(result["args"][1])
        self.assertTrue(got, result)
        # the table's row: SQLSTATE, native code, full text
        self.assertEqual(got[0], (state, native, text), name)
        self.assertEqual(result["args"][0], state)
        self.assert_no_password(result["args"][1], password)

    def test_each_failure_names_the_core_code_and_its_meaning_and_never_the_password(self):
        host = self.host.address
        signon = ", Prompt Mode = Never, System IP Address = %s" % host
        comm = DRIVER[3000] + DRIVER[3001] + DRIVER[30135]
        wrong = "Wrong999x"
        cases = [
            ("wrong password", {"PWD": wrong}, None, wrong,
             "28000", 8002, comm + " comm rc=8002 - " + core(1401, clients_test.USER, host) + signon),
            ("unknown user", {"UID": "NOBODY"}, None, clients_test.PASSWORD,
             "28000", 8001, comm + " comm rc=8001 - " + core(1400, "NOBODY", host) + signon),
            ("expired password", {}, {"cmd": "security", "level": 2, "users": {clients_test.USER: clients_test.PASSWORD},
                                     "force_rc": [2, 2]}, clients_test.PASSWORD,
             "28000", 8011, comm + " comm rc=8011 - " + core(1403, clients_test.USER, host) + signon),
            ("refused connect", {}, {"cmd": "refuse", "port": 8471}, clients_test.PASSWORD,
             "08001", 30100, driver(30100, " comm rc=10061 - " + core(1154, " on port 8471"))),
            # The simulated host has no TLS listener until told: the text
            # names the TLS port that was tried (the database server's).
            ("TLS asked of a host without TLS ports", {"SSL": "1"}, None, clients_test.PASSWORD,
             "08001", 30100, driver(30100, " comm rc=10061 - " + core(1154, " on port 9471 (TLS)"))),
            ("time-out", {"LOGINTIMEOUT": "2"}, {"cmd": "blackhole", "port": 8471}, clients_test.PASSWORD,
             "HYT00", 30189, driver(30189, " comm rc=8411 - " + core(1156))),
        ]
        for name, keys, command, password, state, native, text in cases:
            with self.subTest(name):
                if command is not None:
                    cmd = dict(command)
                    self.host.command(**cmd)
                result = self.run_script(self.conn_string(**keys))
                self.check(name, result, state, native, text, password)
                self.host.command(cmd="clear")
                self.host.command(cmd="restore", port=8471)
                self.host.command(cmd="security", level=2, users={clients_test.USER: clients_test.PASSWORD},
                                  force_rc=None)

    def run_query_after(self, keys, arm, disarm):
        """Connects, arms the host's misbehaviour, then runs a query; the
        client's result."""
        args = [clients_test.PYTHON, "-c", SCRIPT, self.conn_string(**keys), "query"]
        client = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=self.env())
        try:
            first = client.stdout.readline()
            self.assertEqual(first.strip(), "ready", first + client.stderr.read() if not first else first)
            self.host.command(**arm)
            rest, err = client.communicate("\n", timeout=120)
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
            self.host.command(**disarm)
        self.assertEqual(client.returncode, 0, rest + err)
        return json.loads(rest.splitlines()[-1])

    def test_a_statement_that_ends_the_link_is_08S01_with_who_closed_it(self):
        comm = DRIVER[3000] + DRIVER[3001] + DRIVER[30135]
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"])
        # No reply within TIMEOUT: the driver gives the link up (ODBC's
        # HYT00 is for a wait after which the connection still works).
        result = self.run_query_after({"TIMEOUT": "2"}, {"cmd": "database", "delay_ms": 6000},
                                      {"cmd": "database", "delay_ms": 0})
        self.check("no reply within TIMEOUT", result, "08S01", 8413, comm + " comm rc=8413 - " + core(1159))
        # A reply that breaks its layout: the driver closes the link.
        result = self.run_query_after({}, {"cmd": "database", "malformed": {"mode": "ll0"}},
                                      {"cmd": "database", "clear": True})
        self.check("malformed reply", result, "08S01", 30187, driver(30187) + " " + DRIVER[3004])

    def test_a_host_gone_mid_fetch_names_the_core_code_and_its_meaning(self):
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)"] +
                          ["INSERT INTO T VALUES (%d)" % i for i in range(1, 51)], blocks={"max_rows": 1})
        args = [clients_test.PYTHON, "-c", SCRIPT, self.conn_string(), "fetch"]
        client = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=self.env())
        try:
            first = client.stdout.readline()
            self.assertEqual(first.strip(), "ready", first + client.stderr.read() if not first else first)
            os.kill(self.host.proc.pid, signal.SIGKILL)
            self.host.proc.wait(timeout=30)
            rest, err = client.communicate("\n", timeout=120)
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
        self.assertEqual(client.returncode, 0, rest + err)
        result = json.loads(rest.splitlines()[-1])
        comm = DRIVER[3000] + DRIVER[3001] + DRIVER[30135]
        # The host's end reads as a close (8405) or, when the next request
        # met the closed socket first, a reset (10054); both are 1152.
        got = records(result["args"][1])
        native = got[0][1] if got else 0
        self.assertIn(native, (8405, 10054), result)
        self.check("host gone mid-fetch", result, "08S01", native,
                   comm + " comm rc=%d - " % native + core(1152))


if __name__ == "__main__":
    unittest.main(verbosity=2)
