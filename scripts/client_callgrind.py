#!/usr/bin/env python3
"""Instructions per row as an application's process pays them.

Runs bench/client/odbc_client_rows through unixODBC's driver manager against
the simulated host, the whole client process under callgrind (driver
manager, driver, libc, start-up and connect included), a fetch at 1,000
and at 100,000 rows, an insert at 1,000 and at 10,000 (the host inserts
row by row in Python); per row = (instructions at the larger count - at
1,000) / the difference, so what a process pays once cancels out. The host (a separate Python process) is
not counted. Each mode runs in the C locale (the program never calls
setlocale) and with the connection keyword CCSID=1208.

  python3 scripts/client_callgrind.py [BUILD_DIR] [--modes bound,arrays,...] [--variants c,1208]

BUILD_DIR (default build-bench-client) is a release tree configured with
TQZ_INSTALL_DIR=BUILD_DIR/install-root, where the driver finds its message
files and tables (scripts/bench.sh's tree is not): the script configures it
when it is new, builds the driver, the tools and the client, and installs
them there before it counts.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
USER, PASSWORD = "BENCHUSR", "Bench1234"
MODES = ["bound", "arrays", "getdata", "insert", "insert-arrays"]
SMALL = 1000
LARGE = {"bound": 100000, "arrays": 100000, "getdata": 100000, "insert": 10000, "insert-arrays": 10000}


def build(tree):
    """Builds and installs what the runs load, configuring the tree first
    when it is new; an up-to-date tree costs a moment."""
    if not os.path.exists(os.path.join(tree, "build.ninja")):
        subprocess.check_call(["cmake", "-S", TOP, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                               "-DTQZ_BUILD_TESTS=OFF", "-DTQZ_INSTALL_DIR=" + os.path.join(tree, "install-root")],
                              stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", tree, "--target", "tqzodbc", "tqzcopwr", "tqzping", "tqztrc",
                           "tqz_message_files", "tqzodbc_message_files", "odbc_client_rows"],
                          stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--install", tree, "--prefix", os.path.join(tree, "install-root")],
                          stdout=subprocess.DEVNULL)
    return (os.path.join(tree, "install-root", "lib", "libtqzodbc.so"), os.path.join(tree, "bench", "odbc_client_rows"))


class Host:
    def __init__(self, work):
        env = dict(os.environ, PYTHONPATH=os.path.join(TOP, "tests", "hostsim"))
        self.proc = subprocess.Popen(["/usr/bin/python3", "-m", "hostsim", "--log", os.path.join(work, "host.log")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        ready = self.proc.stdout.readline().split()
        if len(ready) < 2 or ready[0] != "READY":
            sys.exit("the simulated host did not start: %r" % ready)
        self.address = ready[1]

    def command(self, **request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        if not answer.get("ok"):
            sys.exit("host command %r failed: %r" % (request, answer))
        return answer

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def count(client, mode, rows, connect, env, work):
    out = os.path.join(work, "cg.%s.%d" % (mode, rows))
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, client, mode, str(rows),
                          connect], env=env, capture_output=True, text=True)
    if run.returncode != 0 or ("rows %d " % rows) not in run.stdout:
        sys.exit("%s %d rows failed:\n%s\n%s" % (mode, rows, run.stdout, run.stderr[-3000:]))
    with open(out) as f:
        for line in f:
            m = re.match(r"^(summary|totals):\s+(\d+)", line)
            if m:
                return int(m.group(2))
    sys.exit("no total in " + out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree", nargs="?", default=os.path.join(TOP, "build-bench-client"))
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--variants", default="c,1208")
    parser.add_argument("--keep", metavar="DIR", help="leave the callgrind files in DIR (callgrind_annotate reads them)")
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is not installed (scripts/setup.sh installs it)")
    lib, client = build(os.path.abspath(args.tree))
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="tqzclient.")
    os.makedirs(work, exist_ok=True)
    try:
        with open(os.path.join(work, "odbcinst.ini"), "w") as f:
            f.write("[TQZBENCH]\nDriver = %s\n" % lib)
        open(os.path.join(work, "odbc.ini"), "w").close()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "ODBCSYSINI": work,
               "ODBCINI": os.path.join(work, "odbc.ini")}
        host = Host(work)
        host.command(cmd="security", level=2, users={USER: PASSWORD})
        fill = ("INSERT INTO T SELECT x, CASE WHEN x % 50 = 0 THEN NULL ELSE 'customer name ' || x END, x * 1.25, "
                "printf('2024-%02d-%02d-10.11.%02d.%06d', x % 12 + 1, x % 28 + 1, x % 60, x * 7 % 1000000) "
                "FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
                "SELECT x FROM c)")
        base = "DRIVER={TQZBENCH};SYSTEM=%s;UID=%s;PWD=%s;TIMEOUT=60;LOGINTIMEOUT=20" % (host.address, USER, PASSWORD)
        print("%-14s %-6s %14s %14s %10s" % ("mode", "ccsid", "instr@1000", "instr@larger", "instr/row"))
        for mode in args.modes.split(","):
            for variant in args.variants.split(","):
                connect = base + ("" if variant == "c" else ";CCSID=" + variant)
                totals = []
                for rows in (SMALL, LARGE[mode]):
                    host.command(cmd="database", sql=["DROP TABLE IF EXISTS T",
                                                      "CREATE TABLE T (ID INTEGER, NAME VARCHAR(30), "
                                                      "AMOUNT DECIMAL(15,2), TS TIMESTAMP)", fill],
                                 blocks={"canned_rows": rows})
                    totals.append(count(client, mode, rows, connect, env, work))
                print("%-14s %-6s %14d %14d %10d" % (mode, "C" if variant == "c" else variant, totals[0], totals[1],
                                                     (totals[1] - totals[0]) // (LARGE[mode] - SMALL)), flush=True)
        host.stop()
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
