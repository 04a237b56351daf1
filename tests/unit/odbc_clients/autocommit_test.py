#!/usr/bin/env python3
"""pyodbc with autocommit off, as its default connect leaves a connection:
what the simulated host is told (autocommit 'N' and the commit level, 'Y'
when turned on, the isolation levels), that rollback undoes and commit keeps
a row as a second connection reads it, that close works, and that a
connection attribute the host refuses keeps its old value."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

SCRIPT = r"""
import pyodbc, sys
c = pyodbc.connect(sys.argv[1])
reader = pyodbc.connect(sys.argv[1], autocommit=True)
print("autocommit", c.autocommit)
c.execute("INSERT INTO T VALUES (1)")
c.rollback()
print("rows after rollback", reader.execute("SELECT COUNT(*) FROM T").fetchone()[0])
c.execute("INSERT INTO T VALUES (2)")
c.commit()
print("rows after commit", reader.execute("SELECT COUNT(*) FROM T").fetchone()[0])
reader.close()
for level in (2, 4, 8, 1, 1):
    c.set_attr(pyodbc.SQL_ATTR_TXN_ISOLATION, level)
c.autocommit = True
c.autocommit = True
print("autocommit", c.autocommit)
c.close()
print("closed")
"""


class PyodbcAutocommit(clients_test.ClientsFixture):
    def dsn(self):
        return "DSN=TQZDSN;UID=%s;PWD=%s" % (clients_test.USER, clients_test.PASSWORD)

    def test_pyodbc_with_autocommit_off_tells_the_host_and_ends_its_transactions(self):
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)"])
        out = self.run_client([clients_test.PYTHON, "-c", SCRIPT, self.dsn()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        # What a second connection reads: the rolled-back row is gone, the
        # committed one is there.
        self.assertEqual(out.stdout.splitlines(), ["autocommit False", "rows after rollback 0",
                                                   "rows after commit 1", "autocommit True", "closed"],
                         out.stdout + out.stderr)
        attrs = [e for e in self.host.events("connection_attribute") if e["kept"]]
        # off at connect, then on; the unchanged second 'on' sends nothing
        self.assertEqual([e["value"] for e in attrs if e["cp"] == "3824"], [0xD5, 0xE8], attrs)
        # the commit level with each: the default commit mode's (CMT 2,
        # isolation 1: 512) -- autocommit's CMT of 0 at the connect is no
        # choice of running without commitment control --, then the host's
        # level of each isolation (2, 4, 8, 1; a second 1 changes nothing),
        # none again with autocommit on
        self.assertEqual([e["value"] for e in attrs if e["cp"] == "380E"], [512, 256, 768, 1024, 512, 0], attrs)
        kinds = [e["kind"] for e in self.host.events("transaction")]
        self.assertEqual(kinds[:2], ["rollback", "commit"])
        ends = [e for e in self.host.events("end_template") if e["request_id"] == 0x1FFF]
        self.assertEqual(len(ends), 2)

    def test_a_refused_autocommit_change_keeps_the_old_value(self):
        self.host.command(cmd="connattrs", refuse={"3824": -1})
        out = self.run_client([clients_test.PYTHON, "-c",
                               "import pyodbc, sys\n"
                               "try:\n"
                               "    pyodbc.connect(sys.argv[1])\n"
                               "    print('connected')\n"
                               "except pyodbc.Error as e:\n"
                               "    print('failed')\n"
                               "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
                               "try:\n"
                               "    c.autocommit = False\n"
                               "except pyodbc.Error as e:\n"
                               "    print('refused')\n"
                               "print('autocommit', c.autocommit)\n",
                               self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        # pyodbc's default connect turns autocommit off: the refusal fails it.
        self.assertEqual(out.stdout.splitlines(), ["failed", "refused", "autocommit True"], out.stdout + out.stderr)
        refused = [e for e in self.host.events("connection_attribute") if not e["kept"] and e["cp"] == "3824"]
        self.assertEqual(len(refused), 2)


if __name__ == "__main__":
    unittest.main()
