#!/usr/bin/env python3
"""The driver under PHP (Debian's php8.2-cli and php8.2-odbc) through
unixODBC: the odbc_* functions on a table another connection dropped and
created again with other columns, and long text read back byte for byte by
PDO_ODBC (in 256-byte parts) and by odbc_result, against the values Python
put into the host's tables. Skipped (code 77) when PHP or its ODBC
extensions are not installed."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

PHP = shutil.which("php8.2") or shutil.which("php")
DSN = "TQZDSN"

# The sequence as a PHP application ran it: a table read on one connection,
# dropped by a second, created again with other columns on a third and read.
RECREATED = r"""<?php
[$dsn, $user, $password] = array_slice($argv, 1);
$c = odbc_connect($dsn, $user, $password);
odbc_exec($c, "CREATE TABLE FOO (ID INT, CHAR_COL CHAR(200), VARCHAR_COL VARCHAR(200), TEXT_COL CLOB(1M))");
odbc_exec($c, "INSERT INTO FOO(ID, CHAR_COL, VARCHAR_COL, TEXT_COL) VALUES (2, 'abc', 'abc', 'abc')");
$r = odbc_exec($c, "SELECT * FROM FOO ORDER BY ID ASC"); odbc_fetch_row($r); odbc_close($c);
$c = odbc_connect($dsn, $user, $password); odbc_exec($c, "DROP TABLE FOO"); odbc_close($c);
$c = odbc_connect($dsn, $user, $password);
odbc_exec($c, "CREATE TABLE FOO (ID INT, VARCHAR_COL VARCHAR(100), DATE_COL DATE)");
odbc_exec($c, "INSERT INTO FOO(ID, VARCHAR_COL, DATE_COL) VALUES (1, 'hello', '2014-09-23')");
$r = odbc_exec($c, "SELECT * FROM FOO ORDER BY ID ASC");
$row = @odbc_fetch_array($r);
echo json_encode(["row" => $row, "state" => odbc_error($c), "message" => odbc_errormsg($c)]), "\n";
"""

# Every column of the first row of argv[4], as PDO_ODBC reads it, in hex.
PDO_READ = r"""<?php
[$dsn, $user, $password, $sql] = array_slice($argv, 1);
$pdo = new PDO("odbc:$dsn", $user, $password, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
$row = $pdo->query($sql)->fetch(PDO::FETCH_NUM);
echo json_encode(array_map(fn($v) => $v === null ? null : bin2hex($v), $row)), "\n";
"""

# Column argv[5] of the first row of argv[4] by odbc_result, with a long
# read length of argv[6] bytes, in hex.
ODBC_RESULT = r"""<?php
[$dsn, $user, $password, $sql, $column, $readLength] = array_slice($argv, 1);
$c = odbc_connect($dsn, $user, $password);
$r = odbc_exec($c, $sql);
odbc_longreadlen($r, (int)$readLength);
odbc_fetch_row($r);
$v = odbc_result($r, (int)$column);
echo json_encode(["value" => $v === false ? false : bin2hex($v), "state" => odbc_error($c)]), "\n";
"""


class PhpClients(clients_test.ClientsFixture):
    def env(self):
        env = super().env()
        if clients_test.PRELOAD:
            # PHP's RTLD_DEEPBIND is dropped by a library that must come
            # before the sanitizer runtime.
            env["LD_PRELOAD"] = os.environ["TQZ_NO_DEEPBIND"] + ":" + clients_test.PRELOAD
            env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0"
        return env

    def php(self, script, *args):
        path = os.path.join(self.dir, "script.php")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        out = subprocess.run([PHP, path, DSN, clients_test.USER, clients_test.PASSWORD] + [str(a) for a in args],
                             capture_output=True, text=True, env=self.env(), timeout=300)
        self.assertEqual(out.returncode, 0, "PHP ended with %d: %s %s" % (out.returncode, out.stdout, out.stderr))
        lines = out.stdout.strip().splitlines()
        self.assertTrue(lines, out.stderr)
        return json.loads(lines[-1])

    def test_a_table_created_again_with_other_columns_is_read_as_it_is_now_or_refused(self):
        got = self.php(RECREATED)
        if got["row"] is False:
            # An error the application can see, never a row it cannot trust.
            self.assertNotEqual(got["state"], "", got)
        else:
            self.assertEqual(got["row"], {"ID": "1", "VARCHAR_COL": "hello", "DATE_COL": "2014-09-23"})

    def test_long_text_comes_back_byte_for_byte(self):
        short, long_ = "é" * 200, "é" * 3000
        self.host.command(cmd="database", sql=[
            "CREATE TABLE P (ID INTEGER, V VARCHAR(300), C CLOB(1000000))",
            "INSERT INTO P VALUES (1, '%s', '%s')" % (short, long_)])
        query = "SELECT V, C FROM P"
        want = [short.encode("utf-8").hex(), long_.encode("utf-8").hex()]
        self.assertEqual(self.php(PDO_READ, query), want, "PDO_ODBC reads 256-byte parts")
        for read_length in (7000, 6001):
            with self.subTest(read_length=read_length):
                got = self.php(ODBC_RESULT, query, 2, read_length)
                self.assertEqual(got["value"], want[1], got)
        # A read length below the value's: odbc_result keeps the first part,
        # full to the byte before its terminator even where that cuts a
        # character (PHP then counts the terminator in as the last byte).
        for read_length in (1001, 1000):
            with self.subTest(read_length=read_length):
                got = self.php(ODBC_RESULT, query, 2, read_length)
                value = bytes.fromhex(got["value"])
                self.assertEqual(value[:read_length - 1], long_.encode("utf-8")[:read_length - 1], got)
                self.assertEqual(value[read_length - 1:], b"\0", got)


if __name__ == "__main__":
    if PHP is None or subprocess.run([PHP, "-r", "exit(function_exists('odbc_connect') && "
                                      "in_array('odbc', PDO::getAvailableDrivers()) ? 0 : 1);"]).returncode != 0:
        print("PHP with its ODBC and PDO_ODBC extensions is not installed")
        sys.exit(77)
    unittest.main()
