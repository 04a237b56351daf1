"""The declared types that stand for host columns of a given CCSID or type
code, as the statement engine describes them."""
import unittest

from hostsim import params, sqlexec, typecols


class TypeColumns(unittest.TestCase):
    def test_each_declared_type_describes_its_host_column(self):
        cases = {"CHARUTF8(10)": (452, 10, 1208), "varcharbits(20)": (448, 22, 65535),
                 "LONGVARCHAR(100)": (456, 102, 37), "CLOBBITS(50)": (408, 54, 65535)}
        for declared, (kind, length, ccsid) in cases.items():
            for describe in (typecols.column_type, params.column_type, sqlexec._column_type):
                col = describe(declared)
                self.assertEqual((col["type"], col["length"], col["ccsid"]), (kind, length, ccsid), declared)

    def test_other_declared_types_are_left_to_the_engine(self):
        for declared in ("CHAR(10)", "VARCHAR(5)", "INTEGER", "", None):
            self.assertIsNone(typecols.column_type(declared))


if __name__ == "__main__":
    unittest.main()
