#!/usr/bin/env python3
"""The driver under both driver managers of this platform: unixODBC, whose
applications' SQLWCHAR is UTF-16, and iODBC (Debian's libiodbc2), whose
SQLWCHAR is the 4-byte wchar_t and which hands the driver its applications'
narrow calls through the W functions in that unit. One small application
(wide_unit_client.c), built on each, connects by data source (SQLConnect)
and by connection string (SQLDriverConnect), narrow and wide, runs a query
whose text holds characters beyond ASCII and reads a value the host holds
as SQL_C_CHAR and as SQL_C_WCHAR, and stores a value through an SQL_C_WCHAR
parameter. What the host saw and what came back are compared with Python's
encodings of the values the host's SQLite holds. SQL_C_WCHAR buffers are
UTF-16 under every manager: under iODBC they are refused (HY003), never
filled or read in a unit the application does not use."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test as base  # noqa: E402  (the Host driver and the settings)

CLIENTS = {"unixODBC": os.environ["TQZ_WIDE_UNIT_CLIENT"], "iODBC": os.environ.get("TQZ_WIDE_UNIT_CLIENT_IODBC", "")}
# The application's SQLWCHAR under each manager.
UNITS = {"unixODBC": "utf-16-le", "iODBC": "utf-32-le"}
# N is in the host's CCSID 37 (which has 'ü' and 'ß', not '€'); G is
# UTF-16 on the host and holds a character beyond the BMP as well.
KEY = "Grüße"
VALUE = "Café € 𝄞"
TABLE = ["CREATE TABLE U (K INTEGER, N VARCHAR(20), G VARGRAPHIC(20))",
         "INSERT INTO U VALUES (1, '%s', '%s')" % (KEY, VALUE),
         "INSERT INTO U VALUES (2, 'Gruesse', 'other')"]
SQL = "SELECT G FROM U WHERE N = '%s'" % KEY
# Stored through an SQL_C_WCHAR parameter as K = 9.
STORED = "Zoë ₂ 𝄞"


class BothManagers(base.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=TABLE)

    def manager_env(self, manager):
        # iODBC finds odbcinst.ini by its full name in ODBCINSTINI; unixODBC
        # takes that variable as a name in ODBCSYSINI's folder.
        env = self.env()
        if manager == "iODBC":
            env["ODBCINSTINI"] = os.path.join(self.dir, "odbcinst.ini")
        return env

    def client(self, manager, how, form):
        path = CLIENTS[manager]
        self.assertTrue(path, "no iODBC client was built: scripts/setup.sh installs libiodbc2")
        if how == "dsn":
            target, uid, pwd = "TQZDSN", base.USER, base.PASSWORD
        else:
            target, uid, pwd = self.conn_string(), "", ""
        out = subprocess.run([path, how, form, target, uid, pwd, SQL, STORED], capture_output=True, text=True,
                             env=self.manager_env(manager), timeout=180)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        result = {"rc": {}, "diags": [], "out": out.stdout + out.stderr}
        for line in out.stdout.splitlines():
            parts = line.split(" ")
            if parts[0] == "unit":
                result["unit"] = int(parts[1])
            elif parts[0] == "rc":
                result["rc"].setdefault(parts[1], []).append(int(parts[2]))
            elif parts[0] == "diag":
                result["diags"].append((parts[1], int(parts[2]), parts[3] if len(parts) > 3 else ""))
                result.setdefault("states", []).append(parts[1])
            else:
                result.setdefault(parts[0], []).append(bytes.fromhex(parts[1]) if len(parts) > 1 else b"")
        return result

    def test_every_connect_form_reaches_the_host_and_reads_its_text_back_whole(self):
        for manager in ("unixODBC", "iODBC"):
            unit = UNITS[manager]
            for how in ("dsn", "cs"):
                for form in ("narrow", "wide"):
                    with self.subTest(manager=manager, how=how, form=form):
                        r = self.client(manager, how, form)
                        where = "%s %s %s:\n%s" % (manager, how, form, r["out"])
                        self.assertEqual(r.get("unit"), 2 if unit == "utf-16-le" else 4, where)
                        self.assertEqual(r["rc"].get("connect"), [0], where)
                        if manager == "unixODBC":
                            self.assertEqual(r["diags"], [], where)
                            self.assertEqual(r.get("wchar"), [VALUE.encode(unit)], where)
                            self.assertEqual(r["rc"]["bind"], [0], where)
                            self.assertEqual(r["rc"]["insert"], [0], where)
                        else:
                            # The SQL_C_WCHAR read and the parameter: refused.
                            self.assertEqual(r["rc"]["getdata"], [0, -1], where)
                            self.assertIsNone(r.get("wchar"), where)
                            self.assertEqual(r["rc"]["bind"], [-1], where)
                            self.assertNotIn("insert", r["rc"], where)
                            self.assertEqual(r["states"], ["HY003", "HY003"], where)
                        # Text the driver writes: in the form's unit, whole.
                        names = r.get("name", [])
                        info = r.get("info", [])
                        if form == "wide":
                            self.assertEqual(names, ["G".encode(unit)], where)
                            self.assertEqual(r.get("descname"), ["G".encode(unit)], where)
                            self.assertEqual(len(info), 1, where)
                            self.assertTrue(info[0] and info[0].decode(unit).isprintable(), where)
                        else:
                            self.assertEqual(names, [b"G"], where)
                            self.assertEqual(r.get("descname"), [b"G"], where)
                        # The statement text reached the host as written.
                        self.assertEqual(r["rc"]["exec"], [0, 0], where)
                        self.assertEqual(r.get("char"), [VALUE.encode("utf-8")], where)
        texts = [e.get("sql") or e.get("sql_text") or "" for e in self.host.events("sql_request")]
        self.assertEqual(sum(1 for t in texts if KEY in t), 16, texts)
        starts = self.host.events("start_server")
        self.assertTrue(starts and all(s["ok"] for s in starts), starts)
        # The unixODBC runs' parameters stored whole; nothing of iODBC's.
        self.host.command(cmd="sqlquery", sql="SELECT G FROM U WHERE K = 9", tag="p")
        rows = [e for e in self.host.events("sql_query") if e["tag"] == "p"][-1]["rows"]
        self.assertEqual(rows, [[STORED]] * 4, rows)

    def test_a_failed_connect_is_read_whole_in_the_managers_unit(self):
        # A user the host does not know: the diagnostic's text comes back in
        # the application's unit, and names the host's answer.
        for manager in ("unixODBC", "iODBC"):
            for form in ("narrow", "wide"):
                with self.subTest(manager=manager, form=form):
                    path = CLIENTS[manager]
                    self.assertTrue(path, "no iODBC client was built: scripts/setup.sh installs libiodbc2")
                    out = subprocess.run([path, "dsn", form, "TQZDSN", "NOSUCHU", "Wrong123", SQL, STORED],
                                         capture_output=True, text=True, env=self.manager_env(manager),
                                         timeout=180)
                    self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
                    diags = [line.split(" ") for line in out.stdout.splitlines() if line.startswith("diag ")]
                    self.assertTrue(diags, out.stdout)
                    state, native, text = diags[0][1], int(diags[0][2]), bytes.fromhex(diags[0][3])
                    decoded = text.decode(UNITS[manager] if form == "wide" else "utf-8")
                    self.assertEqual(state, "28000", out.stdout)
                    self.assertTrue(decoded.isprintable() and len(decoded) > 10, (decoded, out.stdout))


if __name__ == "__main__":
    unittest.main()
