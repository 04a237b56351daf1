#!/usr/bin/env python3
"""Scrolling through unixODBC (Threading = 0), called with ctypes: runs of
(orientation, offset) on a static cursor of the simulated host give the rows
a Python model of the result list gives, with rowsets of 1, 3 and 7, offsets
beyond 32 bits among them; ABSOLUTE on a static cursor is one request; PRIOR
on a forward-only cursor is HY106."""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clients_test import CTYPES_CONNECT, DRIVER, DRIVER_NAME, PASSWORD, PRELOAD, PYTHON, TEMPLATE, USER, Host  # noqa: E402

ROWS = 37
NEXT, FIRST, LAST, PRIOR, ABSOLUTE, RELATIVE = 1, 2, 3, 4, 5, 6
NAMES = {1: "NEXT", 2: "FIRST", 3: "LAST", 4: "PRIOR", 5: "ABSOLUTE", 6: "RELATIVE"}
BIG, NEG_BIG = 2 ** 32 + 5, -(2 ** 40)

# Runs in a client process: connects, opens the cursor, and prints for each
# (orientation, offset) the return code, the rows fetched and their values.
SCROLL = CTYPES_CONNECT + r'''
args = json.loads(sys.argv[2])
R = args["rowset"]
odbc.SQLSetStmtAttr.argtypes = [H, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
odbc.SQLSetStmtAttr(stmt, 6, ctypes.c_void_p(args["cursor_type"]), 0)   # SQL_ATTR_CURSOR_TYPE
odbc.SQLSetStmtAttr(stmt, 27, ctypes.c_void_p(R), 0)                    # SQL_ATTR_ROW_ARRAY_SIZE
status = (ctypes.c_ushort * R)()
fetched = ctypes.c_ulong(0)
odbc.SQLSetStmtAttr(stmt, 25, ctypes.cast(status, ctypes.c_void_p), 0)  # SQL_ATTR_ROW_STATUS_PTR
odbc.SQLSetStmtAttr(stmt, 26, ctypes.cast(ctypes.byref(fetched), ctypes.c_void_p), 0)  # ROWS_FETCHED_PTR
sql = args["sql"].encode()
rc = odbc.SQLExecDirect(stmt, sql, len(sql))
assert rc in (0, 1), rc
values = (ctypes.c_int * R)()
ind = (ctypes.c_long * R)()
odbc.SQLBindCol(stmt, 1, 4, values, 4, ind)                              # SQL_C_SLONG
odbc.SQLFetchScroll.argtypes = [H, ctypes.c_short, ctypes.c_long]
def state():
    s = ctypes.create_string_buffer(6)
    native = ctypes.c_int(0)
    n = ctypes.c_short(0)
    if odbc.SQLGetDiagRec(3, stmt, 1, s, ctypes.byref(native), None, 0, ctypes.byref(n)) not in (0, 1):
        return ""
    return s.value.decode()
out = []
for orientation, offset in args["ops"]:
    for i in range(R):
        values[i] = -1
    fetched.value = 0
    rc = odbc.SQLFetchScroll(stmt, orientation, offset)
    got = [values[i] for i in range(fetched.value)] if rc in (0, 1) else []
    out.append([rc, got, state() if rc != 0 else ""])
print(json.dumps(out))
'''


def model(n, rowset, ops):
    """What each fetch gives on a result of rows 1..n: (return code, rows,
    SQLSTATE of a warning). The cursor is "before", "after" or the start row
    of its rowset (with the rows that rowset had)."""
    at, held = "before", 0
    out = []
    for o, k in ops:
        start, state = None, ""
        if o == NEXT:
            start = 1 if at == "before" else None if at == "after" else at + held
        elif o == FIRST:
            start = 1
        elif o == LAST:
            start = max(1, n - rowset + 1) if n else None
        elif o == PRIOR:
            if at == "after":
                start = max(1, n - rowset + 1) if n else None
            elif at == "before" or at == 1:
                start = 0
            elif at - rowset < 1:
                start, state = 1, "01S06"
            else:
                start = at - rowset
        elif o == ABSOLUTE:
            start = k if k > 0 else (n + k + 1 if k < 0 else 0)
        elif o == RELATIVE:
            if at == "before":
                start = k if k >= 1 else 0
            elif at == "after":
                start = None if k >= 0 else n + 1 + k
            elif k < 0 and at == 1:
                start = 0
            elif k < 0 and at + k < 1:
                start, state = (0, "") if rowset < -k else (1, "01S06")
            else:
                start = at + k
        forward = o == NEXT or (o in (ABSOLUTE, RELATIVE) and k > 0) or (o == RELATIVE and k == 0 and at == "after")
        if start is None or start > n:
            at, held = "after", 0
            out.append((100, [], ""))
        elif start < 1:
            at, held = ("after" if forward else "before"), 0
            out.append((100, [], ""))
        else:
            rows = list(range(start, min(n, start + rowset - 1) + 1))
            at, held = start, len(rows)
            out.append((1 if state else 0, rows, state))
    return out


class ScrollClients(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="scrollclients.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.host = Host(self.dir)
        self.addCleanup(self.host.stop)
        self.host.command(cmd="security", level=2, users={USER: PASSWORD})
        self.host.command(cmd="database", sql=[
            "CREATE TABLE S (V INTEGER)",
            "INSERT INTO S SELECT x FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
            "WHERE x < %d) SELECT x FROM c)" % ROWS])
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        with open(os.path.join(self.dir, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(template.replace("@TQZ_ODBC_DRIVER_PATH@", DRIVER))
        with open(os.path.join(self.dir, "odbc.ini"), "w", encoding="utf-8") as f:
            f.write("")

    def run_ops(self, ops, rowset, cursor_type=3, sql="SELECT V FROM S ORDER BY V"):
        env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=os.path.join(self.dir, "odbc.ini"), HOME=self.home,
                   LC_ALL="C.UTF-8")
        if PRELOAD:
            env.update(LD_PRELOAD=PRELOAD, ASAN_OPTIONS="detect_leaks=0")
        conn = ("DRIVER={%s};SYSTEM=%s;UID=%s;PWD=%s;TIMEOUT=60;LOGINTIMEOUT=20;"
                % (DRIVER_NAME, self.host.address, USER, PASSWORD))
        args = json.dumps({"rowset": rowset, "cursor_type": cursor_type, "sql": sql, "ops": ops})
        out = subprocess.run([PYTHON, "-c", SCROLL, conn, args], capture_output=True, text=True, env=env,
                             timeout=600)
        self.assertEqual(out.returncode, 0, out.stderr[-3000:])
        return json.loads(out.stdout)

    def check(self, ops, rowset):
        got = self.run_ops(ops, rowset)
        want = model(ROWS, rowset, ops)
        for i, ((o, k), g, w) in enumerate(zip(ops, got, want)):
            g = (g[0], g[1], g[2] if g[0] == 1 else "")
            w = (w[0], w[1], w[2])
            if g[:2] != w[:2] or (w[2] and g[2] != w[2]):
                self.fail("step %d, %s %d, rowset %d: got %r, the model says %r (steps before: %r)"
                          % (i, NAMES[o], k, rowset, g, w, ops[max(0, i - 4):i]))

    def test_fixed_runs_equal_the_model(self):
        ops = [(NEXT, 0), (NEXT, 0), (PRIOR, 0), (PRIOR, 0), (PRIOR, 0), (LAST, 0), (PRIOR, 0), (NEXT, 0),
               (NEXT, 0), (PRIOR, 0), (FIRST, 0), (ABSOLUTE, 5), (ABSOLUTE, -3), (ABSOLUTE, 0), (NEXT, 0),
               (RELATIVE, 4), (RELATIVE, -2), (RELATIVE, 0), (RELATIVE, -40), (RELATIVE, 2), (ABSOLUTE, 36),
               (NEXT, 0), (RELATIVE, 0), (RELATIVE, -1), (ABSOLUTE, -37), (ABSOLUTE, -38), (ABSOLUTE, 38),
               (PRIOR, 0), (ABSOLUTE, BIG), (PRIOR, 0), (ABSOLUTE, NEG_BIG), (NEXT, 0), (RELATIVE, BIG),
               (RELATIVE, NEG_BIG), (LAST, 0), (RELATIVE, NEG_BIG), (FIRST, 0), (RELATIVE, BIG), (PRIOR, 0)]
        for rowset in (1, 3, 7):
            with self.subTest(rowset=rowset):
                self.check(ops, rowset)

    def test_random_runs_equal_the_model(self):
        rnd = random.Random(20261213)
        offsets = list(range(-45, 46)) + [BIG, NEG_BIG, 0, 1, -1]
        for rowset in (1, 3, 7):
            ops = []
            for _ in range(150):
                o = rnd.choice([NEXT, NEXT, FIRST, LAST, PRIOR, PRIOR, ABSOLUTE, RELATIVE, RELATIVE])
                ops.append((o, rnd.choice(offsets) if o in (ABSOLUTE, RELATIVE) else 0))
            with self.subTest(rowset=rowset):
                self.check(ops, rowset)

    def test_absolute_on_a_static_cursor_is_one_request(self):
        before = len(self.host.events("scroll"))
        got = self.run_ops([(ABSOLUTE, 20)], 3)
        self.assertEqual(got[0][1], [20, 21, 22])
        scrolls = self.host.events("scroll")[before:]
        self.assertEqual([s["kind"] for s in scrolls], ["fetch"], scrolls)
        self.assertEqual(scrolls[0]["first"], 20)

    def test_prior_on_a_forward_only_cursor_is_hy106(self):
        got = self.run_ops([(NEXT, 0), (PRIOR, 0)], 1, cursor_type=0)
        self.assertEqual(got[0][:2], [0, [1]])
        self.assertEqual(got[1][0], -1)
        self.assertEqual(got[1][2], "HY106")


if __name__ == "__main__":
    unittest.main()
