#!/usr/bin/env python3
"""Transactions as applications meet them, through pyodbc and a small C
application on unixODBC (txn_client.c), against the simulated host: the
commit level the host runs an INSERT under, and whether a rollback or a
commit (or closing without either) leaves the row -- read on a SECOND
connection, over autocommit turned off before or after the connect, the
commit mode CMT left out or 0 to 4, and an isolation named before the
connect or not. Then a disconnect with work not ended, and a host stopped
in the middle of a fetch."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

CLIENT = os.environ["TQZ_TXN_CLIENT"]
# Read committed: a level of its own (1, *CS), not the default commit mode's
# (2, *CHG), so the table shows which of the two won.
ISOLATION = 2
CMTS = (None, 0, 1, 2, 3, 4)


def expected_level(cmt, isolation_set):
    """The host's commit level: CMT on the connection string wins over an
    isolation named before the connect; without CMT the isolation counts,
    and without either the default commit mode 2."""
    if cmt is not None:
        return cmt
    return 1 if isolation_set else 2


PYODBC_TABLE = r"""
import json, pyodbc, sys
reader = pyodbc.connect(sys.argv[1], autocommit=True)
for case in json.loads(sys.argv[2]):
    reader.execute("DELETE FROM T")
    before = {108: case["isolation"]} if case["isolation"] else {}
    if case["when"] == "connect":
        before[102] = 0
        c = pyodbc.connect(case["cs"], attrs_before=before)
    else:
        c = pyodbc.connect(case["cs"], autocommit=True, attrs_before=before or None)
        c.autocommit = False
    c.execute("INSERT INTO T VALUES (%d)" % case["value"])
    own = c.execute("SELECT COUNT(*) FROM T").fetchone()[0]
    seen_before = reader.execute("SELECT COUNT(*) FROM T").fetchone()[0]
    if case["end"] == "commit":
        c.commit()
    elif case["end"] == "rollback":
        c.rollback()
    c.close()
    seen_after = reader.execute("SELECT COUNT(*) FROM T").fetchone()[0]
    print(json.dumps({"value": case["value"], "own": own, "before": seen_before, "after": seen_after}))
"""


class TxnClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)"], lock_wait_ms=3000)

    def level_of_insert(self, value):
        """(each statement committed at once, commit level) the host held for
        the connection that ran the INSERT of `value`, as it stood when the
        INSERT ran."""
        runs = [e for e in self.host.events("sql_run") if e.get("sql") == "INSERT INTO T VALUES (%d)" % value]
        self.assertTrue(runs, "no INSERT of %d reached the host" % value)
        run = runs[-1]
        modes = [e for e in self.host.events("host_autocommit") if e["conn"] == run["conn"] and e["seq"] < run["seq"]]
        self.assertTrue(modes, run)
        return modes[-1]["on"], modes[-1]["level"]

    def run_c(self, *args, stdin=None):
        out = self.run_client([CLIENT] + list(args), stdin=stdin)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return self.parse(out.stdout)

    @staticmethod
    def parse(stdout):
        rcs, diags, numbers = {}, {}, {}
        for line in stdout.splitlines():
            words = line.split()
            if words[0] == "rc":
                rcs[words[1]] = int(words[2])
            elif words[0] == "diag":
                diags.setdefault(words[1], []).append(words[2])
            elif len(words) == 2:
                numbers[words[0]] = int(words[1])
        return rcs, diags, numbers

    def cs(self, cmt):
        return self.conn_string() if cmt is None else self.conn_string(CMT=str(cmt))

    def test_c_client_rollback_undoes_and_commit_keeps_under_every_commit_mode(self):
        for when in ("connect", "after"):
            for cmt in CMTS:
                for isolation in (None, ISOLATION):
                    for end in ("rollback", "commit"):
                        case = "%s CMT=%s isolation=%s %s" % (when, cmt, isolation, end)
                        with self.subTest(case):
                            self.host.command(cmd="database", sql=["DELETE FROM T"])
                            rcs, diags, numbers = self.run_c("table", self.cs(cmt), when,
                                                             str(isolation if isolation else -1), end)
                            level = expected_level(cmt, isolation is not None)
                            self.assertEqual(self.level_of_insert(1), (level == 0, level), case)
                            self.assertEqual(rcs["insert"], 0, case)
                            self.assertEqual(rcs["end"], 0, case)
                            self.assertEqual(numbers["own_before"], 1, case)
                            # Without commitment control (level 0) the row is
                            # committed as it is inserted; otherwise only the
                            # commit lets the second connection see it.
                            self.assertEqual(numbers["seen_before"], 1 if level == 0 else 0, case)
                            self.assertEqual(numbers["seen_after"], 1 if level == 0 or end == "commit" else 0, case)
                            # The user's own CMT=0 is said once, when autocommit goes off.
                            if when == "after":
                                warned = cmt == 0
                                self.assertEqual(rcs["autocommit_off"], 1 if warned else 0, case)
                                self.assertEqual(diags.get("autocommit_off"), ["01000"] if warned else None, case)
                            # The isolation in force: none reads as read uncommitted (1).
                            self.assertEqual(numbers["isolation"], {0: 1, 1: 2, 2: 1, 3: 4, 4: 8}[level], case)
                            self.assertEqual(rcs["disconnect"], 0, case)

    def test_pyodbc_rollback_commit_and_close_read_back_on_a_second_connection(self):
        cases = []
        for when in ("connect", "after"):
            for cmt in CMTS:
                for isolation in (0, ISOLATION):
                    for end in ("rollback", "commit", "close"):
                        cases.append({"when": when, "cmt": cmt, "isolation": isolation, "end": end,
                                      "cs": self.cs(cmt), "value": len(cases) + 1})
        out = self.run_client([clients_test.PYTHON, "-c", PYODBC_TABLE, self.conn_string(), json.dumps(cases)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        results = {r["value"]: r for r in map(json.loads, out.stdout.splitlines())}
        self.assertEqual(len(results), len(cases), out.stdout + out.stderr)
        for case in cases:
            name = "%(when)s CMT=%(cmt)s isolation=%(isolation)s %(end)s" % case
            with self.subTest(name):
                level = expected_level(case["cmt"], bool(case["isolation"]))
                self.assertEqual(self.level_of_insert(case["value"]), (level == 0, level), name)
                r = results[case["value"]]
                self.assertEqual(r["own"], 1, name)
                self.assertEqual(r["before"], 1 if level == 0 else 0, name)
                self.assertEqual(r["after"], 1 if level == 0 or case["end"] == "commit" else 0, name)

    def test_commit_mode_0_from_the_data_source_is_the_users_choice_too(self):
        self.write_ini(clients_test.DRIVER, CommitMode="0")
        dsn = "DSN=TQZDSN;UID=%s;PWD=%s" % (clients_test.USER, clients_test.PASSWORD)
        rcs, diags, numbers = self.run_c("table", dsn, "after", "-1", "rollback")
        self.assertEqual(diags.get("autocommit_off"), ["01000"])
        self.assertEqual(self.level_of_insert(1), (True, 0))
        self.assertEqual((numbers["seen_before"], numbers["seen_after"]), (1, 1))
        self.host.command(cmd="database", sql=["DELETE FROM T"])
        self.write_ini(clients_test.DRIVER, CommitMode="3")
        rcs, diags, numbers = self.run_c("table", dsn, "after", "-1", "rollback")
        self.assertIsNone(diags.get("autocommit_off"))
        self.assertEqual(self.level_of_insert(1), (False, 3))
        self.assertEqual((numbers["seen_before"], numbers["seen_after"]), (0, 0))

    def test_disconnect_with_work_not_ended_is_25000_and_the_connection_stays_usable(self):
        rcs, diags, numbers = self.run_c("disconnect", self.conn_string())
        self.assertEqual(rcs["insert"], 0)
        self.assertEqual(rcs["disconnect_refused"], -1)
        self.assertEqual(diags["disconnect_refused"], ["25000"])
        self.assertEqual(numbers["own_count"], 1)
        self.assertEqual(rcs["commit"], 0)
        self.assertEqual(rcs["disconnect"], 0)
        self.assertEqual((rcs["free_dbc"], rcs["free_env"]), (0, 0))
        self.assertEqual(self.host.command(cmd="database", query="SELECT A FROM T")["rows"], [[7]])

    def test_a_host_stopped_mid_fetch_lets_every_handle_go_and_a_new_host_is_reached(self):
        self.host.command(cmd="database", sql=["INSERT INTO T VALUES (%d)" % i for i in range(1, 51)],
                          blocks={"max_rows": 1})
        client, lines = self.start_client_until_ready([CLIENT, "broken", self.conn_string()])
        restarted = self.restart_host(["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (5)"])
        keys = {"SYSTEM": restarted.address}
        rest, err = client.communicate(self.conn_string(**keys) + "\n", timeout=180)
        self.assertEqual(client.returncode, 0, "".join(lines) + rest + err)
        rcs, diags, numbers = self.parse("".join(lines) + rest)
        self.assertEqual(rcs["fetch"], 0)
        self.assertEqual(rcs["fetch_lost"], -1)
        self.assertEqual(diags["fetch_lost"], ["08S01"])
        self.assertEqual(rcs["close_cursor"], 0)
        self.assertEqual(rcs["free_stmt"], 0)
        self.assertEqual(rcs["disconnect"], 1)
        self.assertEqual(diags["disconnect"], ["01002"])
        self.assertEqual((rcs["free_dbc"], rcs["free_env"]), (0, 0))
        self.assertEqual(rcs["reconnect"], 0)
        self.assertEqual(numbers["rows_again"], 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
