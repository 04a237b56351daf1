"""Counts are described as the integers they are, not as text: the
description of a SELECT's computed columns and the rows encoded by it."""
import unittest

from hostsim import sqlexec, untyped


class UntypedColumns(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.e.setup(["CREATE TABLE T (A INTEGER NOT NULL, B VARCHAR(20))",
                      "INSERT INTO T VALUES (1, 'x')", "INSERT INTO T VALUES (2, NULL)"])

    def described(self, sql):
        return [(c["name"], c["type"]) for c in self.e.describe(sql)]

    def test_a_count_is_an_integer_by_expression_or_alias(self):
        self.assertEqual(self.described("SELECT COUNT(*), COUNT(B) AS N, count ( distinct A ) AS \"m\" FROM T"),
                         [("COUNT(*)", 496), ("N", 496), ("M", 496)])

    def test_declared_and_cast_columns_keep_their_types(self):
        self.assertEqual(self.described("SELECT A, B, CAST(COUNT(*) AS SMALLINT) AS S FROM T GROUP BY A, B"),
                         [("A", 496), ("B", 448), ("S", 500)])

    def test_other_expressions_are_not_taken_for_counts(self):
        # An alias that only contains the word, or a column beside a count.
        self.assertIsNone(untyped.declared_type("SELECT B AS COUNTED, COUNT(*) AS N FROM T", "COUNTED"))
        self.assertIsNone(untyped.declared_type("SELECT MAX(A) FROM T", "MAX(A)"))
        self.assertIsNone(untyped.declared_type("SELECT COUNT(*) + 1 FROM T", "COUNT(*) + 1"))

    def test_the_engine_counts_what_sqlite_counts(self):
        _, row = self.e.run("SELECT COUNT(*), COUNT(B) FROM T")
        self.assertEqual(row, (2, 1))


if __name__ == "__main__":
    unittest.main()
