#!/usr/bin/env python3
"""The driver as real ODBC clients load it: unixODBC's odbcinst, isql and
iusql, and pyodbc, each run with a throwaway odbcinst.ini made from the
driver's template and an odbc.ini naming one data source (ODBCSYSINI and
ODBCINI point at them), connecting to the simulated host (tests/hostsim) by
data source and by connection string, in clear and over TLS."""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DRIVER = os.environ["TQZ_ODBC_SO"]
# Seconds a connect, and each wait for a reply, may take before the driver
# gives the link up: the simulated host answers a large value slowly on a
# machine other work keeps busy, and a host that stops answering still ends
# a test well within its time-out.
WAIT_LIMIT = "120"
TEMPLATE = os.environ["TQZ_ODBCINST_TEMPLATE"]
TQZTRC = os.environ["TQZ_TQZTRC"]
HOSTSIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "hostsim")
# Set when the driver is built with AddressSanitizer: the runtime must come
# first in programs that were not built with it.
PRELOAD = os.environ.get("TQZ_ASAN_RUNTIME", "")
PYTHON = "/usr/bin/python3"
DRIVER_NAME = "Morvanta ODBC"
USER = "TQZUSER"
PASSWORD = "Secret12"

PYODBC_CONNECT = (
    "import pyodbc, sys\n"
    "for cs in sys.argv[1:]:\n"
    "    try:\n"
    "        c = pyodbc.connect(cs, autocommit=True)\n"
    "        print('connected', c.getinfo(pyodbc.SQL_DBMS_NAME), c.getinfo(pyodbc.SQL_DRIVER_ODBC_VER))\n"
    "        c.close()\n"
    "    except pyodbc.Error as e:\n"
    "        print('failed', e.args[0], e.args[1].replace('\\n', ' '))\n"
)


# The opening of a client script that calls the driver manager with ctypes:
# an ODBC 3 environment, a connection made with the connection string given
# as the first argument, and one statement (env, dbc, stmt).
CTYPES_CONNECT = r'''
import ctypes, json, sys
odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
env, dbc, stmt = H(), H(), H()
odbc.SQLAllocHandle(1, None, ctypes.byref(env))
odbc.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0)
odbc.SQLAllocHandle(2, env, ctypes.byref(dbc))
cs = sys.argv[1].encode()
rc = odbc.SQLDriverConnect(dbc, None, cs, len(cs), None, 0, None, 0)
assert rc in (0, 1), rc
odbc.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
'''


def write_driver_files(directory):
    """An odbcinst.ini naming the driver under test and an empty odbc.ini,
    for clients that connect by connection string."""
    with open(TEMPLATE, encoding="utf-8") as f:
        template = f.read()
    with open(os.path.join(directory, "odbcinst.ini"), "w", encoding="utf-8") as f:
        f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", DRIVER))
    with open(os.path.join(directory, "odbc.ini"), "w", encoding="utf-8") as f:
        f.write("")


def stacks(pid):
    """Every thread's stack of a process that hangs, for the failure text."""
    if shutil.which("gdb") is None:
        return ""
    out = subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex", "thread apply all bt 30"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    return out.stdout[-20000:]


def ended_within(test, proc, name, limit):
    """A process's output and errors once it ends within `limit` seconds;
    one that overstays is shown with its threads' stacks, killed, and fails
    `test`."""
    try:
        return proc.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        where = stacks(proc.pid)
        proc.kill()
        out, err = proc.communicate()
        test.fail("%s hung past %d s\n%s\n%s\n%s" % (name, limit, out, err[-4000:], where))


class Host:
    """One simulated host, driven over its control channel."""

    def __init__(self, directory, address=None):
        self.log_path = os.path.join(directory, "host.log")
        env = dict(os.environ, PYTHONPATH=HOSTSIM, PYTHONDONTWRITEBYTECODE="1")
        fixed = ["--address", address] if address else []
        self.proc = subprocess.Popen([PYTHON, "-m", "hostsim", "--log", self.log_path] + fixed, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, env=env)
        line = self.proc.stdout.readline().split()
        if not line or line[0] != "READY":
            raise RuntimeError("the simulated host did not start: %r" % line)
        self.address = line[1]

    def command(self, **members):
        self.proc.stdin.write(json.dumps(members) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        if not answer.get("ok"):
            raise RuntimeError("host refused %r: %r" % (members, answer))
        return answer

    def entries(self):
        """The log's whole lines (one still being written is left out)."""
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def events(self, event):
        """The entries of one event, once the host has finished with every
        connection it accepted. Tests read them after a client has exited,
        and the host may not have read that client's last request yet: the
        end of the job has no reply, so a client closes as soon as it is
        sent. Bounded by the connections' ends, with a limit for a client
        that left one open."""
        deadline = time.monotonic() + 60
        while True:
            entries = self.entries()
            accepted = {e["conn"] for e in entries if e["event"] == "accept"}
            ended = {e["conn"] for e in entries if e["event"] == "close"}
            if accepted <= ended or time.monotonic() > deadline:
                return [e for e in entries if e["event"] == event]
            time.sleep(0.02)

    def stop(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self.proc.wait(timeout=30)
        self.proc.stdout.close()


class ClientsFixture(unittest.TestCase):
    """A simulated host, a private odbcinst.ini/odbc.ini and HOME, and the
    clients run against them; the client suites build on it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="odbcclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={USER: PASSWORD})
        self.extra_env = {}
        self.write_ini(DRIVER)

    def write_ini(self, driver_path, **dsn):
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        self.assertIn("@TQZ_ODBC_DRIVER_PATH@", template)
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", driver_path))
        keys = {"Driver": DRIVER_NAME, "System": self.host.address, "Timeout": "20", "LoginTimeout": "20"}
        keys.update(dsn)
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("[TQZDSN]\n" + "".join("%s = %s\n" % kv for kv in keys.items()))

    def conn_string(self, **extra):
        keys = {"DRIVER": "{%s}" % DRIVER_NAME, "SYSTEM": self.host.address, "UID": USER, "PWD": PASSWORD,
                "TIMEOUT": WAIT_LIMIT, "LOGINTIMEOUT": WAIT_LIMIT}
        keys.update(extra)
        return ";".join("%s=%s" % kv for kv in keys.items()) + ";"

    def env(self):
        env = dict(os.environ)
        env.update(ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        env.update(self.extra_env)
        if PRELOAD:
            env["LD_PRELOAD"] = PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def restart_host(self, sql, address=None):
        """Stops the host without a word, as a host that stops does, and
        starts another (at `address` when given) with the user and what
        `sql` makes."""
        os.kill(self.host.proc.pid, signal.SIGKILL)
        self.host.proc.wait(timeout=30)
        directory = os.path.join(self.dir, "restarted")
        os.makedirs(directory)
        restarted = Host(directory, address)
        self.addCleanup(restarted.stop)
        restarted.command(cmd="security", level=2, users={USER: PASSWORD})
        restarted.command(cmd="database", sql=sql)
        return restarted

    def start_client_until_ready(self, args):
        """Starts a client that prints "ready" once it holds what the test
        wants to break, and reads its output up to that line. Returns the
        running client and the lines read; the client is ended at cleanup
        if the test leaves it running."""
        client = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=self.env())

        def end():
            if client.poll() is None:
                client.kill()
                client.wait()
            client.stdout.close()
            client.stderr.close()
            client.stdin.close()
        self.addCleanup(end)
        lines = []
        for line in client.stdout:
            lines.append(line)
            if line.strip() == "ready":
                break
        self.assertTrue(lines and lines[-1].strip() == "ready", "".join(lines))
        return client, lines

    def run_client(self, args, stdin=None):
        return subprocess.run(args, input=stdin, capture_output=True, text=True, env=self.env(), timeout=120)

    def assert_connected(self, out):
        # isql and iusql greet with "Connected!" and end at the end of input.
        self.assertIn("Connected!", out.stdout, out.stdout + out.stderr)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)

    def assert_one_job(self, attributes=(1, 2)):
        """The host saw a sign-on, the server attributes and the end of the job."""
        starts = self.host.events("start_server")
        self.assertTrue(starts and all(s["ok"] for s in starts), starts)
        self.assertIn(len(self.host.events("server_attributes")), attributes)
        ends = [e for e in self.host.events("end_template") if e["request_id"] == 0x1FFF]
        self.assertEqual(len(ends), 1)


class Clients(ClientsFixture):

    def test_odbcinst_lists_the_driver_of_the_template(self):
        out = self.run_client(["odbcinst", "-q", "-d"])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("[%s]" % DRIVER_NAME, out.stdout)
        out = self.run_client(["odbcinst", "-q", "-d", "-n", DRIVER_NAME])
        self.assertIn("Driver=%s" % DRIVER, out.stdout.replace(" ", ""))
        self.assertIn("Threading=0", out.stdout.replace(" ", ""))

    def test_isql_connects_by_data_source_and_disconnects(self):
        out = self.run_client(["isql", "-v", "TQZDSN", USER, PASSWORD], stdin="")
        self.assert_connected(out)
        self.assert_one_job()
        self.assertEqual(self.host.events("start_server")[0]["user"], USER)

    def test_iusql_connects_through_the_wide_functions(self):
        out = self.run_client(["iusql", "-v", "TQZDSN", USER, PASSWORD], stdin="")
        self.assert_connected(out)
        self.assert_one_job()

    def test_isql_k_connects_by_connection_string(self):
        out = self.run_client(["isql", "-v", "-k", self.conn_string()], stdin="")
        self.assert_connected(out)
        self.assert_one_job()

    def test_pyodbc_connects_by_data_source_and_by_connection_string(self):
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, "DSN=TQZDSN;UID=%s;PWD=%s" % (USER, PASSWORD),
                               self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.splitlines(), ["connected Strada/Velk SQL 03.51"] * 2, out.stdout + out.stderr)
        # The first connect of a process sends the server attributes twice
        # (the host's version is not known yet), the second once.
        self.assertEqual(len(self.host.events("server_attributes")), 3)
        ends = [e for e in self.host.events("end_template") if e["request_id"] == 0x1FFF]
        self.assertEqual(len(ends), 2)

    def test_pyodbc_connects_at_every_password_level(self):
        for level in range(5):
            password = "Mémoire42" if level == 4 else PASSWORD
            self.host.command(cmd="security", level=level, users={USER: password})
            out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(PWD=password)])
            self.assertTrue(out.stdout.startswith("connected"), "level %d: %s" % (level, out.stdout + out.stderr))
        levels = [s for s in self.host.events("start_server")]
        self.assertTrue(all(s["ok"] for s in levels), levels)

    def test_a_wrong_password_is_28000_with_the_hosts_code(self):
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(PWD="Wrong999")])
        self.assertTrue(out.stdout.startswith("failed 28000"), out.stdout + out.stderr)
        self.assertIn("8002", out.stdout)
        self.assertNotIn("Wrong999", out.stdout)

    def test_the_hosts_own_sqlstates_are_reported_when_asked(self):
        # The host answers a statement it cannot parse with SQLCODE -104 and
        # SQLSTATE 42601 in the SQLCA; by default the SQLCODE's class maps to
        # 42000, with StradaSQLSTATES=1 the SQLCA's own state is reported.
        script = ("import pyodbc, sys\n"
                  "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
                  "try:\n"
                  "    c.cursor().execute('SELEC * FROM T')\n"
                  "except pyodbc.Error as e:\n"
                  "    print(e.args[0])\n")
        for extra, state in (({}, "42000"), ({"StradaSQLSTATES": "1"}, "42601")):
            out = self.run_client([PYTHON, "-c", script, self.conn_string(**extra)])
            self.assertEqual(out.stdout.strip(), state, "%s: %s" % (extra, out.stdout + out.stderr))

    def test_a_closed_port_is_08001(self):
        self.host.command(cmd="refuse", port=8471)
        self.host.command(cmd="refuse", port=449)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string()])
        self.assertTrue(out.stdout.startswith("failed 08001"), out.stdout + out.stderr)

    def test_no_password_reaches_the_trace_the_history_log_or_the_dumps(self):
        trace_dir = os.path.join(self.dir, "trace")
        os.makedirs(trace_dir)
        setup = subprocess.run([TQZTRC, "/DT:1", "/DPATH:" + trace_dir, "/HL:1", "/HPATH:" + trace_dir],
                               capture_output=True, text=True, env=dict(os.environ, HOME=self.home), timeout=60)
        self.assertEqual(setup.returncode, 0, setup.stdout + setup.stderr)
        new_password = "Frisch678"
        # A connect that changes the password, one with the old (now wrong)
        # password, one with the new one: sign-on, change, refusal and the
        # comm dumps of each go to the files.
        out = self.run_client(["isql", "-v", "-k", self.conn_string(NEWPWD=new_password)], stdin="")
        self.assert_connected(out)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(), self.conn_string(PWD=new_password)])
        self.assertEqual([line.split()[0] for line in out.stdout.splitlines()], ["failed", "connected"],
                         out.stdout + out.stderr)
        files = glob.glob(os.path.join(trace_dir, "*"))
        traces = [f for f in files if os.path.basename(f).startswith("tqzdetail64-isql-")]
        self.assertEqual(len(traces), 1, os.listdir(trace_dir))
        with open(traces[0], "rb") as f:
            trace = f.read()
        for line in (b"odbcapi.SQLAllocHandle Entry", b"odbcapi.SQLDriverConnect Entry",
                     b"odbcapi.SQLDriverConnect Exit rc=0", b"odbcapi.SQLDisconnect Exit rc=0", b"PWD=***",
                     b"NEWPWD=***"):
            self.assertIn(line, trace)
        contents = b""
        for name in files:
            with open(name, "rb") as f:
                contents += f.read()
        self.assertTrue([f for f in files if "hist" in os.path.basename(f).lower()], os.listdir(trace_dir))
        for secret in (PASSWORD, new_password):
            for form in (secret.encode(), secret.encode("utf-16-le"), secret.encode("utf-16-be"),
                         secret.encode("utf-32-le"), secret.encode("cp037"), secret.upper().encode("cp037"),
                         secret.encode("cp273")):
                self.assertNotIn(form, contents, (secret, form))

    def test_a_password_in_odbc_ini_counts_only_in_a_file_private_to_the_user(self):
        self.write_ini(DRIVER, UserID=USER, Password=PASSWORD)
        ini = os.path.join(self.dir, "odbc.ini")
        os.chmod(ini, 0o644)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, "DSN=TQZDSN"])
        self.assertTrue(out.stdout.startswith("failed"), out.stdout + out.stderr)
        self.assertFalse([s for s in self.host.events("start_server") if s.get("ok")])
        os.chmod(ini, 0o600)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, "DSN=TQZDSN"])
        self.assertTrue(out.stdout.startswith("connected"), out.stdout + out.stderr)

    # ---- TLS

    def make_certificates(self):
        """A test CA, another CA, and server certificates: for the host's
        address by the test CA, for it by the other CA, and for another
        address by the test CA."""
        d = os.path.join(self.dir, "tls")
        os.makedirs(d)

        def run(*args):
            subprocess.run(["openssl"] + list(args), check=True, capture_output=True, timeout=120)

        for ca in ("ca", "other"):
            run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=tqz-test-" + ca,
                "-keyout", os.path.join(d, ca + ".key"), "-out", os.path.join(d, ca + ".pem"))
        for name, san, ca in (("good", "IP:" + self.host.address, "ca"), ("untrusted", "IP:" + self.host.address,
                                                                            "other"),
                              ("wrongname", "IP:127.0.0.1,DNS:elsewhere.invalid", "ca")):
            with open(os.path.join(d, name + ".ext"), "w") as f:
                f.write("subjectAltName=%s\n" % san)
            run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=tqz-test-server", "-keyout",
                os.path.join(d, name + ".key"), "-out", os.path.join(d, name + ".csr"))
            run("x509", "-req", "-days", "2", "-in", os.path.join(d, name + ".csr"), "-CA",
                os.path.join(d, ca + ".pem"), "-CAkey", os.path.join(d, ca + ".key"), "-CAcreateserial",
                "-extfile", os.path.join(d, name + ".ext"), "-out", os.path.join(d, name + ".pem"))
        self.extra_env["SSL_CERT_FILE"] = os.path.join(d, "ca.pem")
        return d

    def listen_tls(self, d, name):
        self.host.command(cmd="tls", port=9471, cert=os.path.join(d, name + ".pem"),
                          key=os.path.join(d, name + ".key"))

    def test_ssl_1_connects_over_tls_with_the_test_ca(self):
        d = self.make_certificates()
        self.listen_tls(d, "good")
        self.write_ini(DRIVER, SSL="1")
        out = self.run_client(["isql", "-v", "TQZDSN", USER, PASSWORD], stdin="")
        self.assert_connected(out)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(SSL="1")])
        self.assertTrue(out.stdout.startswith("connected"), out.stdout + out.stderr)
        self.assertEqual(len(self.host.events("tls")), 2)
        database = [s["port"] for s in self.host.events("start_server") if s["port"] in (8471, 9471)]
        self.assertEqual(database, [9471, 9471])
        self.assertFalse([a for a in self.host.events("accept") if a["port"] == 8471])

    def test_an_untrusted_certificate_or_another_hosts_name_is_refused_without_a_clear_retry(self):
        d = self.make_certificates()
        for name in ("untrusted", "wrongname"):
            self.listen_tls(d, name)
            out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(SSL="1")])
            self.assertTrue(out.stdout.startswith("failed"), name + ": " + out.stdout + out.stderr)
        self.assertFalse(self.host.events("start_server"))
        # Never retried in clear: nothing reached the plain database port.
        self.assertFalse([a for a in self.host.events("accept") if a["port"] == 8471])

    def test_ssl_0_and_the_default_connect_in_clear(self):
        for extra in ({"SSL": "0"}, {}):
            out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(**extra)])
            self.assertTrue(out.stdout.startswith("connected"), out.stdout + out.stderr)
        database = [s["port"] for s in self.host.events("start_server") if s["port"] in (8471, 9471)]
        self.assertEqual(database, [8471, 8471])

    # ---- options that reach the host

    def test_trace_bits_naming_and_libraries_reach_the_host(self):
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT,
                               self.conn_string(TRACE="4", NAM="1", DBQ=",LIBA *USRLIBL LIBB")])
        self.assertTrue(out.stdout.startswith("connected"), out.stdout + out.stderr)
        commands = self.host.events("command")
        self.assertEqual([(c["text"], c["separator"]) for c in commands],
                         [("STRDBG UPDPROD(*YES)", "/"), ("ENDDBG", "/")])
        lists = self.host.events("library_list")
        self.assertEqual([l["entries"] for l in lists], ["F:LIBA L:LIBB"])
        self.assertEqual(self.host.events("server_attributes")[-1]["naming"], 1)

    def test_a_new_password_is_used_from_the_next_connect_on(self):
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(NEWPWD="Newer345")])
        self.assertTrue(out.stdout.startswith("connected"), out.stdout + out.stderr)
        out = self.run_client([PYTHON, "-c", PYODBC_CONNECT, self.conn_string(), self.conn_string(PWD="Newer345")])
        self.assertEqual([line.split()[0:2] for line in out.stdout.splitlines()],
                         [["failed", "28000"], ["connected", "Strada/Velk"]], out.stdout + out.stderr)

    def test_a_missing_library_is_reported_as_such(self):
        self.write_ini(os.path.join(self.dir, "no-such-dir", "libtqzodbc.so"))
        out = self.run_client(["isql", "-v", "TQZDSN", "-b"])
        self.assertNotEqual(out.returncode, 0)
        self.assertIn("Can't open lib", out.stdout + out.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
