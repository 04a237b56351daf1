#!/usr/bin/env python3
"""Calls with wrong arguments answer ODBC's SQLSTATEs, parameter rows marked
SQL_PARAM_IGNORE are not run, and a zero-length search pattern matches only
empty names -- through a small C application (sqlstate_client.c) on
unixODBC's driver manager and linked straight to the driver, against the
simulated host; rows read back on a second connection through pyodbc."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

CLIENTS = {"manager": os.environ["TQZ_SQLSTATE_CLIENT"], "direct": os.environ["TQZ_SQLSTATE_DIRECT"]}
ERROR, SUCCESS, WITH_INFO = -1, 0, 1

# (case, SQLRETURN, SQLSTATE of the first record), by family.
BUFFER_LENGTHS = [
    ("getinfo_length_negative", ERROR, "HY090"),
    ("getinfow_odd_length", ERROR, "HY090"),
    ("getinfow_even_length", SUCCESS, "-"),
    ("getconnectattr_length_negative", ERROR, "HY090"),
    ("nativesql_length_negative", ERROR, "HY090"),
    ("getcursorname_length_negative", ERROR, "HY090"),
    ("describecol_length_negative", ERROR, "HY090"),
    ("colattribute_length_negative", ERROR, "HY090"),
    ("getdata_length_negative", ERROR, "HY090"),
]
VALUES_AND_OPTIONS = [
    ("row_array_size_zero", ERROR, "HY024"),
    ("autocommit_5", ERROR, "HY024"),
    ("endtran_type_5", ERROR, "HY012"),
    ("freestmt_option_77", ERROR, "HY092"),
    ("numresultcols_null", ERROR, "HY009"),
]
COLUMNS_AND_CURSORS = [
    ("bindcol_zero_without_bookmarks", ERROR, "07009"),
    ("fetch_prior_forward_only", ERROR, "HY106"),
    ("fetch_orientation_42", ERROR, "HY106"),
    ("fetch_next_forward_only", SUCCESS, "-"),
]
# Attributes nobody defines are refused; those ODBC or the driver define keep
# their rules (2102 and 2104 are driver switches, 101 the access mode, 30 one
# of the numbers kept for statements).
CONNECT_ATTRIBUTES = [
    ("connectattr_9999", ERROR, "HY092"),
    ("connectattr_2120", ERROR, "HY092"),
    ("connectattr_16385", ERROR, "HY092"),
    ("connectattr_2102", SUCCESS, "-"),
    ("connectattr_2104", SUCCESS, "-"),
    ("connectattr_101", SUCCESS, "-"),
    ("connectattr_30", SUCCESS, "-"),
]

READ_BACK = r"""
import json, pyodbc, sys
c = pyodbc.connect(sys.argv[1], autocommit=True)
print(json.dumps([r[0] for r in c.execute("SELECT A FROM T ORDER BY A").fetchall()]))
"""


class SqlstateClients(clients_test.ClientsFixture):
    def setUp(self):
        super().setUp()
        self.lib = os.path.join(self.dir, "lib1.db")
        self.host.command(cmd="database", sql=["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (7)",
                                               "ATTACH DATABASE '%s' AS LIB1" % self.lib,
                                               "CREATE TABLE LIB1.T1 (ID INTEGER, NAME VARCHAR(30))"])

    def run_lines(self, client, lines):
        out = self.run_client([CLIENTS[client], self.conn_string()], stdin="".join(l + "\n" for l in lines))
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("connect 0 -", out.stdout, out.stdout + out.stderr)
        return out.stdout.splitlines()

    def cases(self, table):
        for client in CLIENTS:
            lines = self.run_lines(client, ["case\t%s" % name for name, _, _ in table])
            answers = {w[1]: (int(w[2]), w[3]) for w in (l.split() for l in lines) if w[0] == "case"}
            for name, rc, state in table:
                with self.subTest(client=client, case=name):
                    self.assertEqual(answers.get(name), (rc, state))

    def test_buffer_lengths_that_name_no_buffer_are_hy090(self):
        self.cases(BUFFER_LENGTHS)

    def test_values_and_options_out_of_range(self):
        self.cases(VALUES_AND_OPTIONS)

    def test_column_numbers_and_fetch_orientations(self):
        self.cases(COLUMNS_AND_CURSORS)

    def test_connect_attributes_nobody_defines_are_hy092(self):
        self.cases(CONNECT_ATTRIBUTES)

    def test_parameter_arrays_are_told_as_they_work(self):
        # Arrays run for INSERT only, with one row count for the whole
        # array (SQL_PARC_NO_BATCH) and never for a SELECT (SQL_PAS_NO_SELECT);
        # an UPDATE with an array is refused before anything runs.
        for client in CLIENTS:
            with self.subTest(client=client):
                lines = self.run_lines(client, ["info\t153", "info\t154", "case\tupdate_with_array"])
                self.assertIn("info 153 0 2", lines)
                self.assertIn("info 154 0 3", lines)
                self.assertIn("case update_with_array -1 HYC00", lines)
                self.assertEqual(self.read_back(), [7])

    def read_back(self):
        out = self.run_client([clients_test.PYTHON, "-c", READ_BACK, self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return json.loads(out.stdout.strip().splitlines()[-1])

    def test_ignored_parameter_rows_are_not_run(self):
        # (operations, SQLRETURN, processed, statuses, rows on a second connection)
        table = [("PPPP", SUCCESS, 4, "0,0,0,0", [1, 2, 3, 4]),
                 ("PIPI", SUCCESS, 2, "0,7,0,7", [1, 3]),
                 ("IPPI", SUCCESS, 2, "7,0,0,7", [2, 3]),
                 ("IIIP", SUCCESS, 1, "7,7,7,0", [4]),
                 ("IIII", SUCCESS, 0, "7,7,7,7", [])]
        # One row count for the whole array, the rows that ran.
        for client in CLIENTS:
            for ops, rc, processed, statuses, rows in table:
                with self.subTest(client=client, operations=ops):
                    self.host.command(cmd="database", sql=["DELETE FROM T"])
                    lines = [l for l in self.run_lines(client, ["paramops\t" + ops]) if l.startswith("paramops")]
                    words = lines[0].split()
                    self.assertEqual((int(words[1]), int(words[2]), words[3], int(words[5])),
                                     (rc, processed, statuses, len(rows)), lines)
                    self.assertEqual(self.read_back(), rows)

    def catalog(self, client, calls):
        """Each call's (SQLRETURN, SQLSTATE, rows as lists, NULL as None)."""
        lines = self.run_lines(client, ["catalog\t" + "\t".join(call) for call in calls])
        results = []
        for line in lines[1:]:
            words = line.split(" ", 1)
            if words[0] == "catalog":
                rc, state = words[1].split()
                results.append((int(rc), state, []))
            elif words[0] == "row":
                results[-1][2].append([None if c == "<NULL>" else c for c in words[1].split("|")])
        self.assertEqual(len(results), len(calls), lines)
        return results

    def test_zero_length_patterns_match_no_name(self):
        calls = [("tables", "", "", "", ""), ("tables", "NULL", "NULL", "", "NULL"),
                 ("tables", "", "NULL", "NULL", "NULL"), ("tables", "NULL", "", "NULL", "NULL"),
                 ("tables", "NULL", "LIB1", "", "NULL"), ("tables", "NULL", "", "T1", "NULL"),
                 ("columns", "", "T1", "NULL"), ("columns", "LIB1", "", "NULL"), ("columns", "LIB1", "T1", ""),
                 ("procedures", "", "NULL"), ("procedures", "NULL", ""),
                 ("procedurecolumns", "LIB1", "", "NULL"), ("procedurecolumns", "LIB1", "NULL", ""),
                 ("tableprivileges", "LIB1", ""), ("columnprivileges", "LIB1", "T1", "")]
        for options in ("3", "7"):
            for client in CLIENTS:
                with self.subTest(client=client, CATALOGOPTIONS=options):
                    got = self.catalog_with(client, calls, options)
                    self.assertEqual([(c, rc, state, rows) for c, (rc, state, rows) in zip(calls, got)],
                                     [(c, SUCCESS, "-", []) for c in calls])

    def catalog_with(self, client, calls, options):
        base = self.conn_string
        self.conn_string = lambda **keys: base(CATALOGOPTIONS=options, **keys)
        try:
            return self.catalog(client, calls)
        finally:
            self.conn_string = base

    def test_null_patterns_do_not_constrain(self):
        calls = [("tables", "NULL", "LIB1", "NULL", "NULL"), ("columns", "LIB1", "T1", "NULL")]
        for options in ("3", "7"):
            for client in CLIENTS:
                with self.subTest(client=client, CATALOGOPTIONS=options):
                    tables, columns = self.catalog_with(client, calls, options)
                    self.assertEqual([r[1:4] for r in tables[2]], [["LIB1", "T1", "TABLE"]])
                    self.assertEqual([r[3] for r in columns[2]], ["ID", "NAME"])

    def test_special_enumerations_have_null_in_every_other_column(self):
        self.host.command(cmd="catviews", usrlibl=["LIB1"])
        calls = [("tables", "%", "", "", "NULL"), ("tables", "", "%", "", "NULL"), ("tables", "", "", "", "%")]
        for options in ("3", "7"):
            for client in CLIENTS:
                with self.subTest(client=client, CATALOGOPTIONS=options):
                    catalogs, schemas, types = self.catalog_with(client, calls, options)
                    self.assertEqual([r for r in catalogs[2]], [["HOSTDB", None, None, None, None]])
                    self.assertEqual([r for r in schemas[2]], [[None, "LIB1", None, None, None]])
                    self.assertTrue(types[2], types)
                    self.assertEqual({(r[0], r[1], r[2], r[4]) for r in types[2]}, {(None, None, None, None)})
                    self.assertIn("TABLE", [r[3] for r in types[2]])


if __name__ == "__main__":
    unittest.main()
