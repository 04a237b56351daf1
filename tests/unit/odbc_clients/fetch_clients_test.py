#!/usr/bin/env python3
"""Rows fetched by pyodbc through unixODBC (Threading = 0) from the
simulated host: the values equal what Python's sqlite3 reads from the same
rows, one fetch request per block and none after the block that ends the
result, and the client's peak memory does not grow with the number of rows
it walks through."""
import datetime
import decimal
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clients_test import DRIVER, DRIVER_NAME, PASSWORD, PRELOAD, PYTHON, TEMPLATE, USER, Host  # noqa: E402

TABLE = "CREATE TABLE T (A INTEGER, B VARCHAR(30), C DECIMAL(15,2), D TIMESTAMP)"
FILL = ("INSERT INTO T SELECT x, CASE WHEN x % 97 = 0 THEN NULL ELSE 'name' || x END, x * 1.25, "
        "printf('2024-%02d-%02d-10.11.%02d.%06d', x % 12 + 1, x % 28 + 1, x % 60, x * 7 % 1000000) "
        "FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {n}) SELECT x FROM c)")
QUERY = "SELECT A, B, C, D FROM T ORDER BY A"

FETCHALL = (
    "import json, pyodbc, sys\n"
    "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
    "cur = c.cursor()\n"
    "cur.execute(sys.argv[2])\n"
    "rows = cur.fetchall()\n"
    "out = [[r[0], r[1], None if r[2] is None else str(r[2]), None if r[3] is None else r[3].isoformat()]"
    " for r in rows]\n"
    "print(json.dumps({'columns': [d[0] for d in cur.description], 'rows': out}))\n"
)

WALK = (
    "import pyodbc, resource, sys\n"
    "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
    "cur = c.cursor()\n"
    "cur.execute(sys.argv[2])\n"
    "n = 0\n"
    "for row in cur:\n"
    "    n += 1\n"
    "print(n, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n"
)


def expected(n):
    """The rows as Python's sqlite3 reads them, in pyodbc's types."""
    db = sqlite3.connect(":memory:")
    db.execute(TABLE)
    db.execute(FILL.format(n=n))
    out = []
    for a, b, c, d in db.execute(QUERY):
        ts = datetime.datetime.strptime(d, "%Y-%m-%d-%H.%M.%S.%f")
        out.append([a, b, str(decimal.Decimal(repr(c)).quantize(decimal.Decimal("0.01"))), ts.isoformat()])
    return out


class FetchClients(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fetchclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={USER: PASSWORD})
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", DRIVER))
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("")

    def conn_string(self):
        return ("DRIVER={%s};SYSTEM=%s;UID=%s;PWD=%s;TIMEOUT=60;LOGINTIMEOUT=20;"
                % (DRIVER_NAME, self.host.address, USER, PASSWORD))

    def run_python(self, script, *args):
        env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if PRELOAD:
            # No quarantine: freed memory is given back as it would be without the sanitizer.
            env.update(LD_PRELOAD=PRELOAD, ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=0")
        out = subprocess.run([PYTHON, "-c", script, self.conn_string()] + list(args), capture_output=True, text=True,
                             env=env, timeout=900)
        self.assertEqual(out.returncode, 0, out.stderr[-3000:])
        return out.stdout

    def fill(self, n):
        self.host.command(cmd="database", sql=[TABLE, FILL.format(n=n)])

    def fetch_requests(self):
        return [e for e in self.host.events("sql_request") if e.get("name") == "fetch"]

    def test_fetchall_of_100000_rows_equals_sqlite(self):
        n = 100000
        self.fill(n)
        got = json.loads(self.run_python(FETCHALL, QUERY))
        self.assertEqual(got["columns"], ["A", "B", "C", "D"])
        want = expected(n)
        self.assertEqual(len(got["rows"]), n)
        for i, (g, w) in enumerate(zip(got["rows"], want)):
            if g != w:
                self.fail("row %d: %r != %r" % (i + 1, g, w))
        # One request per block; the block with the last row ends the result.
        blocks = self.host.events("block")
        per_block = blocks[0]["rows"]
        self.assertGreater(per_block, 1)
        self.assertEqual(len(self.fetch_requests()), -(-n // per_block))
        self.assertTrue(blocks[-1]["last"])
        self.assertEqual(sum(b["rows"] for b in blocks), n)
        last_block_seq = blocks[-1]["seq"]
        self.assertFalse([e for e in self.fetch_requests() if e["seq"] > last_block_seq],
                         "no fetch after the block that ended the result")

    def test_peak_memory_does_not_grow_with_the_rows(self):
        self.fill(100000)
        small = self.run_python(WALK, "SELECT A, B, C, D FROM T WHERE A <= 10000 ORDER BY A").split()
        large = self.run_python(WALK, QUERY).split()
        self.assertEqual(int(small[0]), 10000)
        self.assertEqual(int(large[0]), 100000)
        grown_kb = int(large[1]) - int(small[1])
        self.assertLess(grown_kb, 16 * 1024, "peak RSS %s KB for 10,000 rows, %s KB for 100,000" % (small[1], large[1]))


if __name__ == "__main__":
    unittest.main()
