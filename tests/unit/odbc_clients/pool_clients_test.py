#!/usr/bin/env python3
"""A connection handed from one borrower to the next by a connection pool:
unixODBC's (Pooling = Yes) under an ODBC 3.80 application (pool_client.c)
and pyodbc's. What the first borrower left undone or changed must not reach
the second: its INSERT is not in the table after the second one commits
(read on a connection of its own, outside the pool), and the second reads
the attributes of a fresh connect. A host stopped and started again between
two checkouts costs the pool its connection, not the application a call."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

CLIENT = os.environ["TQZ_POOL_CLIENT"]

PYODBC_BORROWERS = r"""
import json, pyodbc, sys
pyodbc.pooling = True
cs = sys.argv[1]
a = pyodbc.connect(cs, autocommit=True)
a.autocommit = False
a.set_attr(pyodbc.SQL_ATTR_TXN_ISOLATION, pyodbc.SQL_TXN_SERIALIZABLE)
a.execute("INSERT INTO T VALUES (1)")
a.close()
b = pyodbc.connect(cs, autocommit=True)
seen = [r[0] for r in b.execute("SELECT A FROM T ORDER BY A").fetchall()]
b.autocommit = False
b.execute("INSERT INTO T VALUES (2)")
b.commit()
b.close()
print(json.dumps({"seen": seen}))
"""


def succeeded(rcs, *steps):
    """Whether every step returned SQL_SUCCESS or SQL_SUCCESS_WITH_INFO
    (a connect of an ODBC 3.80 application warns that the driver speaks
    ODBC 3.0)."""
    return all(rcs.get(step) in (0, 1) for step in steps)


def parse(stdout):
    rcs, diags, values = {}, {}, {}
    for line in stdout.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "rc":
            rcs[words[1]] = int(words[2])
        elif words[0] == "diag":
            diags.setdefault(words[1], []).append(words[2])
        else:
            values.setdefault(words[0], []).append(line.split(None, 1)[1] if len(words) > 1 else "")
    return rcs, diags, values


class PoolClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)"], lock_wait_ms=3000)
        # The pool: on for the driver manager, connections kept a minute.
        with open(os.path.join(self.dir, "odbcinst.ini"), "a", encoding="utf-8") as f:
            f.write("CPTimeout = 60\n\n[ODBC]\nPooling = Yes\n")

    def run_c(self, *args, stdin=None):
        out = self.run_client([CLIENT] + list(args), stdin=stdin)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return parse(out.stdout)

    def rows_outside_the_pool(self):
        rcs, diags, values = self.run_c("count", self.conn_string())
        self.assertTrue(succeeded(rcs, "connect", "row_select"), diags)
        return [int(v) for v in values.get("row", [])]

    def test_the_next_borrower_gets_a_fresh_connection_and_none_of_the_last_ones_work(self):
        # A data source whose commit mode is not the default, so its
        # isolation (read committed) is told apart from a left-over one.
        rcs, diags, values = self.run_c("reset", self.conn_string(CMT="1"))
        self.assertTrue(succeeded(rcs, *[step for step in rcs if step != "b_sees_fetch"]), (rcs, diags))
        self.assertEqual(rcs["b_sees_fetch"], 100)
        # The same pooled connection: one host job for both borrowers.
        self.assertEqual(values["a_job"], values["b_job"])
        self.assertEqual(values["a_autocommit"], ["1"])
        self.assertEqual(values["a_isolation"], ["2"])
        self.assertEqual(values["b_autocommit"], values["a_autocommit"])
        self.assertEqual(values["b_isolation"], values["a_isolation"])
        # B does not find A's row in its own transaction, and its commit
        # leaves only its own row (read outside the pool).
        self.assertEqual(values["b_sees_count"], ["0"])
        self.assertEqual(self.rows_outside_the_pool(), [2])
        # The host heard the reset between A's INSERT and B's: A's open work
        # rolled back, then autocommit on again (commit level *NONE).
        runs = {e["sql"]: e["seq"] for e in self.host.events("sql_run")}
        a_insert, b_insert = runs["INSERT INTO T VALUES (1)"], runs["INSERT INTO T VALUES (2)"]
        between = [e for e in self.host.entries() if a_insert < e["seq"] < b_insert]
        ends = [(e["kind"], e["open"]) for e in between if e["event"] == "transaction"]
        self.assertEqual(ends, [("rollback", True)])
        modes = [(e["on"], e["level_name"]) for e in between if e["event"] == "host_autocommit"]
        self.assertIn((True, "*NONE"), modes)

    def test_pyodbc_pooling_hands_over_no_work(self):
        out = self.run_client([clients_test.PYTHON, "-c", PYODBC_BORROWERS, self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(json.loads(out.stdout.splitlines()[-1]), {"seen": []})
        self.assertEqual(self.rows_outside_the_pool(), [2])
        # One host job served both. pyodbc is an ODBC 3.0 application, for
        # which the driver manager asks no reset: what the driver can keep
        # apart is the work, not an isolation A chose (see the C client).
        runs = {e["sql"]: e for e in self.host.events("sql_run")}
        a_insert, b_insert = runs["INSERT INTO T VALUES (1)"], runs["INSERT INTO T VALUES (2)"]
        self.assertEqual(a_insert["conn"], b_insert["conn"])

    def test_a_host_restarted_between_checkouts_gives_a_new_connection(self):
        self.host.command(cmd="database", sql=["INSERT INTO T VALUES (5)"])
        client, lines = self.start_client_until_ready([CLIENT, "dead", self.conn_string()])
        # The host comes back at its address with other data: a row from the
        # old one would be wrong.
        self.restart_host(["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (9)"], self.host.address)
        rest, err = client.communicate("go\n", timeout=120)
        self.assertEqual(client.returncode, 0, "".join(lines) + rest + err)
        rcs, diags, values = parse("".join(lines) + rest)
        self.assertEqual(values["first"], ["5"])
        self.assertTrue(succeeded(rcs, "second_connect", "second_select"), (rcs, diags))
        self.assertEqual(rcs["second_fetch"], 100, (rcs, diags))
        self.assertEqual(values["second"], ["9"])
        self.assertEqual(rcs["second_disconnect"], 0, diags)


if __name__ == "__main__":
    unittest.main()
