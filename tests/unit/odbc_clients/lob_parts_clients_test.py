#!/usr/bin/env python3
"""Long values read in parts with SQLGetData, as clients read them, under a
UTF-8 locale where each U+00E9 of the host's single-byte text takes two
bytes: a CLOB above the 15 MiB the driver keeps whole (read from the host a
part at a time), a CLOB and a VARCHAR below it, and a DBCLOB above it with
characters beyond the BMP (four bytes in UTF-8, a surrogate pair in UTF-16).

pyodbc counts a cut part as full (its buffer less the terminator) and sizes
its next buffer from the length told, so it reads every value whole and byte
for byte only when every cut part is full and every length is the client's
(or SQL_NO_TOTAL). A small C application (lob_parts_client.c) reads the same
values with buffers of every awkward size: a byte and its terminator, one
that ends inside a character, one too small for any byte; every call must
either take something or have had no room, tell the exact length still to
come or SQL_NO_TOTAL, and the parts must join to the value Python's codecs
make. Bounded in time, so that a driver that reads the same part for ever
fails instead of stalling.

Mixed host text (CCSID 930: single-byte runs, and double-byte runs each
between a shift-out and a shift-in byte) read the same way: a CLOB above
what is kept, whose pieces read from the host end anywhere (inside a
double-byte run whose shift-out an earlier piece held, inside a double-byte
character), and a VARCHAR, against the text glibc's iconv gives back."""
import hashlib
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test as base  # noqa: E402

CLIENT = os.environ["TQZ_LOB_PARTS_CLIENT"]
SQL_NO_TOTAL = -4
SUCCESS, WITH_INFO, NO_DATA = 0, 1, 100

# Above 16 MiB on the host (one byte a character there), 19.8 MB in UTF-8.
BIG_PATTERN, BIG_COUNT = "abcdefg\u00e9", 2200000
# Below what is kept, and not a whole number of patterns in pyodbc's first
# 4096-byte buffer: its first part ends inside a U+00E9.
SMALL_PATTERN, SMALL_CLOB_COUNT, SMALL_VARCHAR_COUNT = "abcdef\u00e9", 1000, 700
# 17 MB of UTF-16 on the host.
GRAPHIC_PATTERN, GRAPHIC_COUNT = "ab\U0001F600\u00e9", 1700000


def filled(pattern, count):
    return "replace(hex(zeroblob(%d)), '00', '%s')" % (count, pattern)


SETUP = [
    "CREATE TABLE B (C CLOB(30000000))",
    "INSERT INTO B VALUES (%s)" % filled(BIG_PATTERN, BIG_COUNT),
    "CREATE TABLE S (C CLOB(100000), V VARCHAR(8000))",
    "INSERT INTO S VALUES (%s, %s)" % (filled(SMALL_PATTERN, SMALL_CLOB_COUNT),
                                       filled(SMALL_PATTERN, SMALL_VARCHAR_COUNT)),
    "CREATE TABLE D (G DBCLOB(15000000))",
    "INSERT INTO D VALUES (%s)" % filled(GRAPHIC_PATTERN, GRAPHIC_COUNT),
]

VALUES = {
    "SELECT C FROM B": BIG_PATTERN * BIG_COUNT,
    "SELECT C FROM S": SMALL_PATTERN * SMALL_CLOB_COUNT,
    "SELECT V FROM S": SMALL_PATTERN * SMALL_VARCHAR_COUNT,
    "SELECT G FROM D": GRAPHIC_PATTERN * GRAPHIC_COUNT,
}

READ_ALL = (
    "import hashlib, json, pyodbc, sys\n"
    "queries = json.loads(sys.argv[2])\n"
    "out = {}\n"
    "for decoding in ('utf-8', 'utf-16le'):\n"
    "    c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
    "    ctype = pyodbc.SQL_CHAR if decoding == 'utf-8' else pyodbc.SQL_WCHAR\n"
    "    c.setdecoding(pyodbc.SQL_CHAR, encoding=decoding, ctype=ctype)\n"
    "    cur = c.cursor()\n"
    "    for q in queries:\n"
    "        v = cur.execute(q).fetchone()[0]\n"
    "        out[decoding + ' ' + q] = [len(v), hashlib.sha256(v.encode('utf-8', 'surrogatepass')).hexdigest()]\n"
    "    c.close()\n"
    "print(json.dumps(out))\n"
)


# Runs of both kinds, half-width katakana (single bytes of 930) among them:
# 29 bytes on the host, 34 in UTF-8; above 15 MiB on the host.
MIXED_PATTERN = "AB\u65e5\u672c\u8a9eCD\u6f22\u5b57\uff71\uff72EF\u6771\u4eacX"
MIXED_CLOB_COUNT, MIXED_VARCHAR_COUNT = 560000, 250
MIXED_SETUP = [
    "CREATE TABLE MX (C CLOB(20000000) CCSID 930, V VARCHAR(8000) CCSID 930)",
    "INSERT INTO MX VALUES (%s, %s)" % (filled(MIXED_PATTERN, MIXED_CLOB_COUNT),
                                        filled(MIXED_PATTERN, MIXED_VARCHAR_COUNT)),
]


class LobPartsFixture(base.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=SETUP)


class PyodbcReadsLongText(LobPartsFixture):
    def test_pyodbc_reads_long_text_whole_and_byte_for_byte(self):
        # unixODBC's trace shows the C types pyodbc asked for.
        trace = os.path.join(self.dir, "dm.trace")
        with open(os.path.join(self.dir, "odbcinst.ini"), "a", encoding="utf-8") as f:
            f.write("\n[ODBC]\nTrace = Yes\nTraceFile = %s\n" % trace)
        try:
            out = subprocess.run([base.PYTHON, "-c", READ_ALL, self.conn_string(), json.dumps(list(VALUES))],
                                 capture_output=True, text=True, env=self.env(), timeout=300)
        except subprocess.TimeoutExpired:
            self.fail("pyodbc did not finish reading the values within 300 s")
        self.assertEqual(out.returncode, 0, out.stderr[-3000:])
        got = json.loads(out.stdout)
        for decoding in ("utf-8", "utf-16le"):
            for query, value in VALUES.items():
                with self.subTest(decoding=decoding, query=query):
                    want = [len(value), hashlib.sha256(value.encode("utf-8")).hexdigest()]
                    self.assertEqual(got[decoding + " " + query], want)
        # The first column's SQLGetData calls asked for SQL_C_CHAR (1) and,
        # with the second decoding, SQL_C_WCHAR (-8).
        with open(trace, encoding="utf-8", errors="replace") as f:
            calls = f.read().split("[SQLGetData.c]")[1:]
        types = set()
        for call in calls:
            fields = dict(line.strip().split(" = ", 1) for line in call.split("Exit:")[0].splitlines()
                          if " = " in line)
            if fields.get("Column Number") == "1":
                types.add(int(fields["Target Type"].split()[0]))
        self.assertEqual(types, {1, -8})


class PartsReader:
    """The C application's reads: each a list of (size, rc, indicator, held,
    state, guard) and the bytes the parts held."""

    def read(self, reads):
        """reads: (ctype, sql, sizes); one run of the client for all."""
        lines = []
        files = []
        for i, (ctype, sql, sizes) in enumerate(reads):
            files.append(os.path.join(self.dir, "read%d.out" % i))
            lines.append("\t".join(["read", ctype, sql, files[-1]] + [str(s) for s in sizes]))
        try:
            out = subprocess.run([CLIENT, self.conn_string()], input="\n".join(lines) + "\n", capture_output=True,
                                 text=True, env=self.env(), timeout=300)
        except subprocess.TimeoutExpired:
            self.fail("the reads did not end within 300 s")
        self.assertEqual(out.returncode, 0, out.stdout[-3000:] + out.stderr[-3000:])
        results = []
        for line in out.stdout.splitlines():
            word = line.split()
            if word[0] == "exec":
                results.append({"exec": int(word[1]), "state": " ".join(word[2:]), "parts": []})
            elif word[0] == "part":
                size, rc, indicator, held = (int(w) for w in word[1:5])
                results[-1]["parts"].append((size, rc, indicator, held, word[5], word[6] == "1"))
            elif word[0] == "end":
                results[-1]["calls"] = int(word[1])
        self.assertEqual(len(results), len(reads), out.stdout[-3000:])
        for result, name in zip(results, files):
            with open(name, "rb") as f:
                result["bytes"] = f.read()
        return results

    def check(self, result, value, ctype, exact):
        """The parts of one read against the value's bytes. exact: True when
        every length told must be the exact one, False when SQL_NO_TOTAL is
        the honest answer for a cut part, None when either will do."""
        self.assertEqual(result["exec"], SUCCESS, result["state"])
        terminator, unit = {"char": (1, 1), "wchar": (2, 2), "binary": (0, 1)}[ctype]
        done = 0
        for i, (size, rc, indicator, held, state, guard) in enumerate(result["parts"]):
            where = "call %d (buffer %d, %d of %d bytes read)" % (i + 1, size, done, len(value))
            left = len(value) - done
            self.assertTrue(guard, where + ": wrote past the buffer")
            if left == 0:
                self.assertEqual((rc, state), (NO_DATA, "-"), where)
                self.assertEqual(i, len(result["parts"]) - 1, where)
                break
            room = max(size - terminator, 0)
            room -= room % unit
            if room == 0:
                # Nothing fits: the length is told and nothing is taken.
                self.assertEqual((rc, state, held), (WITH_INFO, "01004", 0), where)
                self.assertIn(indicator, (left, SQL_NO_TOTAL), where)
                continue
            if exact is None:
                self.assertIn(indicator, (left, SQL_NO_TOTAL), where)
            elif exact or left <= room:
                self.assertEqual(indicator, left, where)
            else:
                self.assertEqual(indicator, SQL_NO_TOTAL, where)
            if left > room:
                self.assertEqual((rc, state), (WITH_INFO, "01004"), where)
                self.assertEqual(held, room, where + ": a cut part is full")
            else:
                self.assertEqual((rc, state, held), (SUCCESS, "-", left), where)
            done += held
        self.assertEqual(done, len(value))
        self.assertEqual(result["calls"], len(result["parts"]))
        got = result["bytes"]
        if got != value:
            first = next((i for i, (a, b) in enumerate(zip(got, value)) if a != b), min(len(got), len(value)))
            self.fail("%d bytes read, %d wanted; first difference at byte %d" % (len(got), len(value), first))


class ReadsInParts(LobPartsFixture, PartsReader):
    def test_text_above_what_is_kept_comes_in_parts_of_every_size(self):
        big = (BIG_PATTERN * BIG_COUNT).encode
        graphic = GRAPHIC_PATTERN * GRAPHIC_COUNT
        # "abcdefg" and U+00E9 in two parts of a byte; a part that ends inside
        # U+00E9 and one that starts inside it; a buffer with room for the
        # terminator only; 4095 bytes (454 patterns, "abcdefg" and half of
        # U+00E9); then parts of 3 MiB.
        narrow = [2] * 9 + [8, 2, 3, 9, 1, 10, 4095, (3 << 20) + 1]
        # Units of two bytes, a buffer with no room for one, odd sizes.
        wide = [4] * 9 + [3, 6, 7, 8190, (6 << 20) + 2]
        reads = [
            ("char", "SELECT C FROM B", narrow),
            ("wchar", "SELECT C FROM B", wide),
            # a, b, the surrogate pair of U+1F600 one unit a part, U+00E9
            ("wchar", "SELECT G FROM D", [4] * 5 + [6, 8, 3, 5, (4 << 20) + 2]),
            # U+1F600 is four bytes in UTF-8: one a part
            ("char", "SELECT G FROM D", [2] * 8 + [4, 1, 7, (3 << 20) + 1]),
            # raw UTF-16 bytes: a part may end inside a character
            ("binary", "SELECT G FROM D", [1, 1, 3, 0, 5, 1 << 20]),
        ]
        results = self.read(reads)
        with self.subTest("CLOB as UTF-8"):
            self.check(results[0], big("utf-8"), "char", False)
        with self.subTest("CLOB as UTF-16"):
            self.check(results[1], big("utf-16-le"), "wchar", True)
        with self.subTest("DBCLOB as UTF-16"):
            self.check(results[2], graphic.encode("utf-16-le"), "wchar", True)
        with self.subTest("DBCLOB as UTF-8"):
            self.check(results[3], graphic.encode("utf-8"), "char", False)
        with self.subTest("DBCLOB as bytes"):
            self.check(results[4], graphic.encode("utf-16-be"), "binary", True)

    def test_text_below_what_is_kept_comes_in_parts_of_every_size(self):
        narrow = [2] * 8 + [7, 2, 3, 8, 1, 9, 4095, 4096]
        reads = [
            ("char", "SELECT C FROM S", narrow),
            ("char", "SELECT V FROM S", narrow),
            ("wchar", "SELECT C FROM S", [4] * 8 + [3, 6, 4095, 4096]),
        ]
        results = self.read(reads)
        small = SMALL_PATTERN * SMALL_CLOB_COUNT
        with self.subTest("CLOB as UTF-8"):
            self.check(results[0], small.encode("utf-8"), "char", True)
        with self.subTest("VARCHAR as UTF-8"):
            self.check(results[1], (SMALL_PATTERN * SMALL_VARCHAR_COUNT).encode("utf-8"), "char", True)
        with self.subTest("CLOB as UTF-16"):
            self.check(results[2], small.encode("utf-16-le"), "wchar", True)


class ReadsMixedTextInParts(base.ClientsFixture, PartsReader):
    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=MIXED_SETUP)

    def test_mixed_text_goes_on_in_its_shift_state_from_part_to_part(self):
        # The host's bytes are glibc's, and glibc gives the same text back.
        host = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP930"], input=MIXED_PATTERN.encode("utf-8"),
                              capture_output=True, check=True).stdout
        back = subprocess.run(["iconv", "-f", "CP930", "-t", "UTF-8"], input=host, capture_output=True,
                              check=True).stdout
        self.assertEqual(back.decode("utf-8"), MIXED_PATTERN)
        self.assertGreater(len(host) * MIXED_CLOB_COUNT, 15 << 20, "read from the host piece by piece")
        # Parts of a byte, parts that end inside a character of three
        # bytes, a buffer too small for any, then parts of 3 MiB.
        narrow = [2] * 12 + [3, 4, 5, 1, 7, 9, 11, 13, 16, 4095, 4096, (3 << 20) + 1]
        wide = [4] * 12 + [6, 8, 3, 10, 14, 8190, (6 << 20) + 2]
        reads = [
            ("char", "SELECT C FROM MX", narrow),
            ("wchar", "SELECT C FROM MX", wide),
            ("char", "SELECT V FROM MX", [2] * 40 + [3, 5, 7, 11, 13]),
            ("wchar", "SELECT V FROM MX", [4] * 40 + [6, 10, 14, 22, 26]),
        ]
        results = self.read(reads)
        clob = MIXED_PATTERN * MIXED_CLOB_COUNT
        varchar = MIXED_PATTERN * MIXED_VARCHAR_COUNT
        # Parts read from the host cannot tell the length of mixed text
        # still to come without converting it; the VARCHAR's is measured.
        with self.subTest("CLOB as UTF-8"):
            self.check(results[0], clob.encode("utf-8"), "char", False)
        with self.subTest("CLOB as UTF-16"):
            self.check(results[1], clob.encode("utf-16-le"), "wchar", False)
        with self.subTest("VARCHAR as UTF-8"):
            self.check(results[2], varchar.encode("utf-8"), "char", True)
        with self.subTest("VARCHAR as UTF-16"):
            self.check(results[3], varchar.encode("utf-16-le"), "wchar", True)


if __name__ == "__main__":
    unittest.main()
